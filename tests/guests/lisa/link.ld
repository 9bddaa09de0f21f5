/* Everything in the 16 KB boot ROM, which the 68000 sees at 0. */
SECTIONS {
    . = 0;
    .vectors : { *(.vectors) }
    .text : { *(.text*) *(.rodata*) }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
