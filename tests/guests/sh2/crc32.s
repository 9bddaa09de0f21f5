! Leaves the CRC-32 of "123456789" at 0x1000, over and over.
        .long   start, 0x2000
start:  mova    text,r0
        mov     r0,r4
        mov     #9,r5
        mov     #-1,r1
        mov.l   polynomial,r2
byte:   bsr     update
        mov.b   @r4+,r0
        dt      r5
        bf      byte
        not     r1,r1
        mov.w   mailbox,r3
        bra     start
        mov.l   r1,@r3

update: mov.l   r5,@-r15
        extu.b  r0,r0
        xor     r0,r1
        mov     #8,r5
1:      shlr    r1
        bf/s    2f
        dt      r5
        xor     r2,r1
2:      bf      1b
        rts
        mov.l   @r15+,r5

mailbox: .word  0x1000
        .align  2
polynomial: .long 0xEDB88320
text:   .ascii  "123456789"
