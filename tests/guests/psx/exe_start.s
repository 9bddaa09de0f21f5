# The entry of the loaded program: it writes down the registers that the loader gave it.
        .set    noreorder
        .text
        .globl  __start
__start:
        lui     $t0, 0x8000
        sw      $gp, 0x140($t0)
        sw      $sp, 0x144($t0)
        j       main
        sw      $fp, 0x148($t0)
