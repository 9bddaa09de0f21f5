/* Everything in the ROM, which the 68000 sees at 0x400000 and, until the overlay goes, at 0. */
SECTIONS {
    . = 0x400000;
    .vectors : { *(.vectors) }
    .text : { *(.text*) *(.rodata*) }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
