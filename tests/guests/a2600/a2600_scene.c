/* A 2600 program in C: a playfield band in player 0's colour at the left edge with the ball on it, whose colour
   follows the fire button, and a tone of 31400 / 60 Hz. It counts its frames and keeps the ball's collisions with the
   playfield. */
#include <atari2600.h>

#define FRAMES (*(volatile unsigned char*)0xA0)
#define BALL_HITS (*(volatile unsigned char*)0xA1)
#define PRESSES (*(volatile unsigned char*)0xA2)

static void lines(unsigned char count) {
    do TIA.wsync = 0;
    while (--count);
}

void main(void) {
    unsigned char line;
    FRAMES = BALL_HITS = PRESSES = 0;
    TIA.audc0 = 12; /* a pure tone of a third of the divided clock */
    TIA.audf0 = 9;
    TIA.audv0 = 10;
    TIA.ctrlpf = 0x32; /* a ball 8 wide, and each half of the playfield in its player's colour */
    TIA.colup0 = 0x86;
    TIA.colubk = 0;
    TIA.wsync = 0;
    TIA.resbl = 0; /* in the blank at the start of the line: pixel 2 */
    for (;;) {
        TIA.wsync = 0;
        TIA.vsync = 2;
        TIA.vblank = 2;
        lines(3);
        TIA.vsync = 0;
        ++FRAMES;
        if (TIA.inpt4 & 0x80) {
            TIA.colupf = 0x0E;
        } else {
            TIA.colupf = 0x46;
            ++PRESSES;
        }
        lines(37);
        TIA.vblank = 0;
        lines(50);
        TIA.pf0 = 0xF0; /* pixels 0-15 and 80-95 */
        TIA.enabl = 2;
        for (line = 0; line < 40; ++line) TIA.wsync = 0;
        TIA.pf0 = 0;
        TIA.enabl = 0;
        lines(102);
        TIA.vblank = 2;
        BALL_HITS = TIA.cxblpf;
        TIA.cxclr = 0;
        lines(29);
    }
}
