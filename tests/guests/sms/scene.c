/* A chessboard whose lower half a line interrupt shifts, a ball that the joypad moves, and a tone of 512 Hz. It counts
 * its frames at 0xC800. With BUSY it adds sprites and voices, switches pages, and computes instead of waiting. */
#include <stdint.h>

/* Reading 0xFF here is what set_colour takes to mean that no Game Gear is present. */
__sfr __at 0x00 game_gear_status;
__sfr __at 0x7F tones;
__sfr __at 0xBE vdp_data;
__sfr __at 0xBF vdp_control;
__sfr __at 0xDC joypad;

enum { TILES = 0x4000, NAMES = 0x7800, SPRITES = 0x7F00, REGISTERS = 0x8000, COLOURS = 0xC000 };
enum { BLANK, SHADED, BALL };

static const uint8_t ball[8] = {0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x3C};
static uint8_t x, y;

/* The VDP takes a command as two writes, low byte first; the top two bits of the word choose
   between a memory address, a register and a colour. The halves must not be parted by another
   access to the control port. */
static void command(uint16_t word) {
    vdp_control = (uint8_t)word;
    vdp_control = word >> 8;
}

static void set_register(uint8_t number, uint8_t value) { command(REGISTERS | number << 8 | value); }

/* Each colour is 0 or 1. An entry is one byte with two bits per colour, or on the Game Gear two
   bytes with four bits per colour, hence the doubled address. */
static void set_colour(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue) {
    if (game_gear_status == 0xFF) {
        command(COLOURS + entry);
        vdp_data = red * 0x03 | green * 0x0C | blue * 0x30;
    } else {
        command(COLOURS + 2 * entry);
        vdp_data = red * 0x0C | green * 0xC0;
        vdp_data = blue * 0x0C;
    }
}

static void place_ball(uint8_t number, uint8_t left, uint8_t top) {
    command(SPRITES + number);
    /* The VDP shows a sprite one line below its stored row. The 0xD0 in the next place ends the
       sprite list, so sprites must be placed in rising order. */
    vdp_data = top - 1;
    vdp_data = 0xD0;
    command(SPRITES + 0x80 + 2 * number);
    vdp_data = left;
    vdp_data = BALL;
}

static void draw(void) {
    uint16_t i;
    command(TILES + 32 * SHADED);
    for (i = 0; i < 32; ++i) vdp_data = i % 4 ? 0 : 0xFF;
    for (i = 0; i < 32; ++i) vdp_data = i % 4 ? 0 : ball[i / 4];
    command(NAMES);
    for (i = 0; i < 32 * 28; ++i) {
        /* Column and row parity together: cell 32 starts row 1 and gives 32 ^ 1 = 33, shaded,
           while cell 0 is blank. */
        vdp_data = (i ^ i >> 5) & 1 ? SHADED : BLANK;
        vdp_data = 0;
    }
    set_colour(0, 1, 1, 1);
    set_colour(1, 0, 1, 0);
    set_colour(16, 0, 0, 1);
    set_colour(17, 1, 0, 0);
    set_register(5, 0xFF);
    set_register(10, 99);
    set_register(0, 0x14);
    set_register(1, 0x60);
}

static void play(uint8_t voice, uint16_t period) {
    tones = 0x80 | voice << 5 | period & 15;
    tones = period >> 4;
    tones = 0x90 | voice << 5;
}

void on_interrupt(void) __critical __interrupt(0) {
    uint8_t pressed;
    /* Reading the status also acknowledges the interrupt, so it is read once. Bit 7 marks the
       vertical blank; without it this is the line interrupt. */
    if (!(vdp_control & 0x80)) {
        set_register(8, 4);
        return;
    }
    set_register(8, 0);
    ++*(volatile uint16_t*)0xC800;
    pressed = ~joypad;
    x += (pressed >> 3 & 1) - (pressed >> 2 & 1);
    y += (pressed >> 1 & 1) - (pressed & 1);
#ifdef BUSY
    *(volatile uint8_t*)0xFFFF = 0;
    *(volatile uint8_t*)0xFFFF = 1;
#else
    place_ball(0, x, y);
#endif
}

#ifdef BUSY
#include "workload.h"
#endif

void main(void) {
    x = 128;
    y = 64;
    draw();
    play(0, 256);
#ifdef BUSY
    for (uint8_t i = 0; i < 64; ++i) place_ball(i, i * 37, 1 + i * 3);
    play(1, 203);
    play(2, 171);
    play(3, 4);
    /* Interrupts start only now, because the handler writes to the same control port as the
       drawing. */
    __asm__("ei");
    for (;;) workload((volatile uint8_t*)0xC900);
#else
    for (;;) __asm__("ei\nhalt");
#endif
}
