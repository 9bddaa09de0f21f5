/* A cartridge that counts its frames in the non-maskable interrupt, draws one tile over a blue backdrop, reads the
 * first keypad and plays divider 254 on the first voice. With BUSY it computes without rest besides, and each frame
 * rewrites its 32 sprites and reads both controllers in either mode. */
#include <stdint.h>

#ifdef BUSY
#include "workload.h"
#endif

__sfr __at 0x80 keypad_mode;
__sfr __at 0xC0 joystick_mode;
__sfr __at 0xBE vdp_data;
__sfr __at 0xBF vdp_control;
__sfr __at 0xFF sound;
__sfr __at 0xFC controller_1;
__sfr __at 0xFE controller_2;

/* Where a test finds the results. */
volatile uint16_t __at 0x6300 frames;
volatile uint8_t __at 0x6302 keypad;
volatile uint8_t __at 0x6303 rollers;
#ifdef BUSY
static uint8_t mailbox[WORKLOAD_RESULT_SIZE + 1];
#endif

static void vdp_command(uint8_t low, uint8_t high) {
    vdp_control = low;
    vdp_control = high;
}

/* Graphic 1: names at 0x1800, colours at 0x2000, patterns at 0, sprites at 0x1B00 and 0x3800, a dark blue backdrop. */
#define TILE_NAME (0x1800 + 10 * 32 + 16)
static const uint8_t vdp_registers[] = {0x00, 0xE0, 0x06, 0x80, 0x00, 0x36, 0x07, 0x04};

void on_nmi(void) __critical __interrupt {
    (void)vdp_control;
    ++frames;
#ifdef BUSY
    vdp_command(0x00, 0x5B);
    for (uint8_t sprite = 0; sprite < 32; ++sprite) {
        vdp_data = sprite * 5;
        vdp_data = (uint8_t)frames + sprite * 8;
        vdp_data = 1;
        vdp_data = 1 + (sprite & 7);
    }
    joystick_mode = 0;
    keypad = controller_1;
    rollers = controller_2;
    keypad_mode = 0;
#endif
}

void on_roller(void) __critical __interrupt(0) { ++rollers; }

void main(void) {
    vdp_command(0x00, 0x40);
    for (uint16_t i = 0; i < 0x4000; ++i) vdp_data = 0;
    /* Pattern 1: its left half lit. */
    vdp_command(0x08, 0x40);
    for (uint8_t row = 0; row < 8; ++row) vdp_data = 0xF0;
    /* Patterns 0-7 in white on black. */
    vdp_command(0x00, 0x60);
    vdp_data = 0xF1;
    /* The tile at column 16 of row 10, so at (128, 80). */
    vdp_command((TILE_NAME & 0xFF), 0x40 | TILE_NAME >> 8);
    vdp_data = 1;
    vdp_command(0x00, 0x5B); /* no sprites */
    vdp_data = 0xD0;

    sound = 0x80 | (254 & 0x0F);
    sound = 254 >> 4;
    sound = 0x90;

    frames = 0;
    rollers = 0;
    for (uint8_t i = 0; i < sizeof vdp_registers; ++i) vdp_command(vdp_registers[i], 0x80 | i);
    keypad_mode = 0;
    __asm__("ei");
#ifdef BUSY
    for (;;) workload(mailbox);
#else
    for (;;) keypad = controller_1;
#endif
}
