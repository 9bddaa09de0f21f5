@ Leaves the CRC-32 of "123456789" at 0x1000, over and over.
        mov     sp,#0x2000
start:  adr     r4,text
        mov     r5,#9
        mvn     r1,#0
        ldr     r2,=0xEDB88320
byte:   ldrb    r0,[r4],#1
        bl      update
        subs    r5,r5,#1
        bne     byte
        mvn     r1,r1
        mov     r3,#0x1000
        str     r1,[r3]
        b       start

update: stmfd   sp!,{r5,lr}
        eor     r1,r1,r0
        mov     r5,#8
1:      movs    r1,r1,lsr #1
        eorcs   r1,r1,r2
        subs    r5,r5,#1
        bne     1b
        ldmfd   sp!,{r5,pc}

text:   .ascii  "123456789"
