# The reset code of the firmware, and its exception handler at the boot vector, which counts the vertical blanks and
# the ends of DMA transfers in RAM and acknowledges them, as far as they are enabled.
        .set    noreorder
        .text
        .globl  __start
__start:
        lui     $sp, 0x801F
        j       main
        ori     $sp, $sp, 0xFF00

        .org    0x180
        lui     $k0, 0x1F80
        lw      $k1, 0x1070($k0)        # pending
        lw      $k0, 0x1074($k0)        # and enabled
        nop
        and     $k1, $k1, $k0
        lui     $k0, 0x1F80
        andi    $k1, $k1, 0x01
        beq     $k1, $zero, 1f
        nop
        lui     $k1, 0xFFFF
        ori     $k1, $k1, 0xFFFE
        sw      $k1, 0x1070($k0)
        lui     $k0, 0x8000
        lw      $k1, 0x100($k0)         # vertical blanks
        nop
        addiu   $k1, $k1, 1
        sw      $k1, 0x100($k0)
        lui     $k0, 0x1F80
1:      lw      $k1, 0x1070($k0)
        lw      $k0, 0x1074($k0)
        nop
        and     $k1, $k1, $k0
        lui     $k0, 0x1F80
        andi    $k1, $k1, 0x08
        beq     $k1, $zero, 2f
        nop
        lui     $k1, 0xFFFF
        ori     $k1, $k1, 0xFFF7
        sw      $k1, 0x1070($k0)
        lui     $k0, 0x8000
        lw      $k1, 0x104($k0)         # ends of DMA transfers
        nop
        addiu   $k1, $k1, 1
        sw      $k1, 0x104($k0)
2:      mfc0    $k0, $14
        nop
        jr      $k0
        rfe
