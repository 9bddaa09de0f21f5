| The CPS Changer's 68000 program of our own. It places the windows of the graphics RAM, sets six colours, puts a
| tile on each of the three scroll layers where they overlap and four sprites over them, the first two overlapping,
| the third partly under the front pen of scroll 1 and the fourth a block of two tiles flipped; the layers are
| drawn scroll 3, 2, 1, then the sprites. It keeps the multiplier's product at 0xFF0000, sends 1 to the sound CPU,
| counts frames at 0xFF0004 and copies player 1 to 0xFF0006 for ever.
        .text
        .globl  _start
        .long   0x1000000, _start
        .org    0x68
        .long   vblank                  | level 2

        .org    0x100
_start: move.w  #0x2700,%sr
        lea     0x800100,%a0            | the board's registers
        move.w  #0x90C0,0x00(%a0)       | sprites at 0xC000 of the graphics RAM
        move.w  #0x9000,0x02(%a0)       | scroll 1 at 0x0000
        move.w  #0x9040,0x04(%a0)       | scroll 2 at 0x4000
        move.w  #0x9080,0x06(%a0)       | scroll 3 at 0x8000
        move.w  #0x90E8,0x08(%a0)       | the row scroll table at 0xE800
        move.w  #0x90C8,0x0A(%a0)       | the palette at 0xC800
        move.w  #0x06CE,0x66(%a0)       | scroll 3, 2, 1 and the sprites; the three scroll layers on
        move.w  #0x0002,0x68(%a0)       | pen 1 of priority group 0 is in front

        lea     0x90C800,%a1            | colours: brightness 15, then red, green and blue
        move.w  #0xFF00,2*1(%a1)        | sprites, group 0 pen 1: red
        move.w  #0xF0FF,2*2(%a1)        | group 0 pen 2: cyan
        move.w  #0xFFF0,2*17(%a1)       | group 1 pen 1: yellow
        move.w  #0xF0F0,2*513(%a1)      | scroll 1, group 32 pen 1: green
        move.w  #0xF00F,2*1025(%a1)     | scroll 2, group 64 pen 1: blue
        move.w  #0xFFFF,2*1537(%a1)     | scroll 3, group 96 pen 1: white
        move.w  #0xF888,2*4095(%a1)     | the backdrop: grey

        move.w  #0x0100,0x908000+4*26   | scroll 3, column 3, row 2: x 96-127, y 64-95
        move.w  #0x0300,0x904000+4*117  | scroll 2, column 7, row 5: x 112-127, y 80-95
        move.w  #0x0400,0x900000+4*491  | scroll 1, column 15, row 11: x 120-127, y 88-95

        lea     0x90C000,%a1            | sprites: x, y, code, attribute
        move.l  #(100 << 16) + 70,(%a1)+
        move.l  #0x01000000,(%a1)+      | red
        move.l  #(108 << 16) + 74,(%a1)+
        move.l  #0x01000001,(%a1)+      | yellow, under the first
        move.l  #(116 << 16) + 86,(%a1)+
        move.l  #0x01000000,(%a1)+      | red, under scroll 1's pen 1
        move.l  #(200 << 16) + 150,(%a1)+
        move.l  #0x01020120,(%a1)+      | two tiles wide, flipped: 0x103 then 0x102
        move.l  #0,(%a1)+
        move.l  #0x0000FF00,(%a1)+      | the end of the list

        move.w  #0x1234,0x40(%a0)
        move.w  #0x5678,0x42(%a0)
        move.w  0x44(%a0),0xFF0000
        move.w  0x46(%a0),0xFF0002
        clr.w   0xFF0004
        move.w  #0x0001,0x800180        | to the sound CPU
        move.w  #0x2000,%sr

loop:   move.w  0x800000,%d0
        move.w  %d0,0xFF0006
        addq.l  #1,%d1
        bra.s   loop

vblank: addq.w  #1,0xFF0004
        rte
