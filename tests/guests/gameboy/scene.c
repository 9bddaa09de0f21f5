/* A chessboard with a window below it, a ball that the joypad moves, and a tone of 440 Hz. It counts its frames at
 * 0xC800 and its starts in the cartridge's RAM. With BUSY it adds sprites and voices, and computes instead of waiting. */
#include <stdint.h>

#define BYTES(address) ((volatile uint8_t*)(address))
#define REGISTER(number) BYTES(0xFF00)[number]

enum { P1 = 0x00, IF = 0x0F, NR12 = 0x12, NR21 = 0x16, NR30 = 0x1A, NR42 = 0x21, NR51 = 0x25, WAVE = 0x30 };
enum { LCDC = 0x40, SCX = 0x43, BGP = 0x47, OBP0, WY = 0x4A, WX, BCPS = 0x68, BCPD, OCPS, OCPD, IE = 0xFF };
enum { BLANK, SHADED, BALL, STRIPED };

static const uint8_t ball[8] = {0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x3C};
static const uint8_t colours[8] = {0xFF, 0x7F, 0xE0, 0x03, 0x00, 0x7C, 0x1F, 0x00}; /* white, green, blue, red */

static void draw(void) {
    uint16_t i;
    REGISTER(LCDC) = 0;
    for (i = 0; i < 8; ++i) {
        BYTES(0x8000)[16 * SHADED + 2 * i] = 0xFF;
        BYTES(0x8000)[16 * BALL + 2 * i] = BYTES(0x8001)[16 * BALL + 2 * i] = ball[i];
        BYTES(0x8001)[16 * STRIPED + 2 * i] = 0xF0;
    }
    for (i = 0; i < 1024; ++i) {
        BYTES(0x9800)[i] = (i ^ i >> 5) & 1 ? SHADED : BLANK;
        BYTES(0x9C00)[i] = STRIPED;
    }
    REGISTER(BCPS) = REGISTER(OCPS) = 0x80;
    for (i = 0; i < 8; ++i) {
        REGISTER(BCPD) = colours[i];
        REGISTER(OCPD) = colours[i];
    }
    REGISTER(BGP) = REGISTER(OBP0) = 0xE4;
    REGISTER(WX) = 7;
    REGISTER(WY) = 128;
    REGISTER(LCDC) = 0xF3;
}

static void place_ball(uint8_t number, uint8_t x, uint8_t y) {
    volatile uint8_t* sprite = BYTES(0xFE00) + 4 * number;
    sprite[0] = y + 16;
    sprite[1] = x + 8;
    sprite[2] = BALL;
}

/* Sets a channel's envelope or level, then its frequency, and starts it. */
static void play(uint8_t first_register, uint8_t volume, uint16_t frequency) {
    REGISTER(first_register) = volume;
    REGISTER(first_register + 1) = (uint8_t)frequency;
    REGISTER(first_register + 2) = 0x80 | frequency >> 8;
}

#ifdef BUSY
#include "workload.h"

static void run(void) {
    uint8_t i;
    for (i = 1; i < 40; ++i) place_ball(i, i * 29 % 152, i * 3);
    for (i = 0; i < 16; ++i) REGISTER(WAVE + i) = i * 0x11;
    REGISTER(NR30) = 0x80;
    play(NR21 + 1, 0xA0, 1811);
    play(NR30 + 2, 0x20, 1750);
    play(NR42, 0x40, 0x42);
    for (;;) {
        workload(BYTES(0xC800));
        REGISTER(SCX) += 3;
    }
}
#else
static void run(void) {
    uint8_t x = 80, y = 64, pressed;
    REGISTER(IF) = 0;
    REGISTER(IE) = 1;
    for (;;) {
        place_ball(0, x, y);
        __asm__("ei\nhalt\nnop");
        ++*(volatile uint16_t*)0xC800;
        REGISTER(P1) = 0x20;
        pressed = ~REGISTER(P1);
        x += (pressed & 1) - (pressed >> 1 & 1);
        y += (pressed >> 3 & 1) - (pressed >> 2 & 1);
    }
}
#endif

void main(void) {
    BYTES(0x0000)[0x1000] = 0x0A;
    ++BYTES(0xA000)[0];
    draw();
    REGISTER(NR51) = 0xFF;
    play(NR12, 0xF0, 1750);
    run();
}
