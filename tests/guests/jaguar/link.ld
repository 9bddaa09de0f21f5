/* Everything in the boot ROM: the program keeps no variables of its own. */
SECTIONS {
    . = 0xE00000;
    .vectors : { *(.vectors) }
    .text : { *(.text*) *(.rodata*) }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
