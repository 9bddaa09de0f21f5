# The reset code of the firmware, and its exception handler at the boot vector, which counts the vertical blanks and
# the ends of DMA transfers in RAM and acknowledges them, as far as they are enabled.
        .set    noreorder
        .text
        .globl  __start
__start:
        lui     $sp, 0x801F
        j       main
        ori     $sp, $sp, 0xFF00

        # With $k0 pointing at the I/O registers: where `bit` is pending and enabled, acknowledges it and counts it in
        # the word at `counter`, else goes on at `next` with $k0 still pointing there.
        .macro  count_interrupt bit, counter, next
        lw      $k1, 0x1070($k0)        # pending
        lw      $k0, 0x1074($k0)        # and enabled
        nop
        and     $k1, $k1, $k0
        lui     $k0, 0x1F80
        andi    $k1, $k1, \bit
        beq     $k1, $zero, \next
        nop
        lui     $k1, 0xFFFF
        ori     $k1, $k1, 0xFFFF ^ \bit
        sw      $k1, 0x1070($k0)
        lui     $k0, 0x8000
        lw      $k1, \counter($k0)
        nop
        addiu   $k1, $k1, 1
        sw      $k1, \counter($k0)
        .endm

        .org    0x180
        lui     $k0, 0x1F80
        count_interrupt 0x01, 0x100, 1f  # vertical blanks
        lui     $k0, 0x1F80
1:      count_interrupt 0x08, 0x104, 2f  # ends of DMA transfers
2:      mfc0    $k0, $14
        nop
        jr      $k0
        rfe
