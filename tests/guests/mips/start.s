# The reset code of the workload.
        .text
        .globl  __start
__start:
        li      $sp,0x10000
        j       main
