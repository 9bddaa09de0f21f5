/* Everything in the ROM at 0xF80000; the reset vectors are copied to chip RAM at 0 when the machine starts. */
SECTIONS {
    . = 0xF80000;
    .vectors : { *(.vectors) }
    .text : { *(.text*) *(.rodata*) }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.data*) *(.bss*) }
}
