/* A cartridge that computes without rest over a full text screen, eight moving sprites and three voices through the
 * filter. */
#include "workload.h"

#define POKE(address, value) (*(volatile uint8_t*)(address) = (value))
#define PEEK(address) (*(volatile uint8_t*)(address))

enum { VIC = 0xD000, SID = 0xD400, CIA1 = 0xDC00, SCREEN = 0x0400, COLORS = 0xD800, SPRITES = 0x0340 };

static const uint8_t voices[] = {
    0x00, 0x1D, 0x00, 0x08, 0x21, 0x09, 0xF0, /* a sawtooth at 440 Hz */
    0x00, 0x0E, 0x00, 0x04, 0x41, 0x09, 0xF0, /* a pulse an octave lower */
    0x00, 0x40, 0x00, 0x00, 0x81, 0x09, 0xF0, /* noise */
    0x00, 0x40, 0xF7, 0x1F,                   /* all three through a low-pass filter at full volume */
};

void main(void) {
    static uint8_t mailbox[WORKLOAD_RESULT_SIZE + 1], input;
    uint16_t i;
    uint8_t frame = 0, sprite;

    POKE(VIC + 0x11, 0x1B);
    POKE(VIC + 0x16, 0x08);
    POKE(VIC + 0x18, 0x14);
    POKE(VIC + 0x20, 14);
    POKE(VIC + 0x21, 6);
    for (i = 0; i < 1000; ++i) {
        POKE(SCREEN + i, (uint8_t)i);
        POKE(COLORS + i, (uint8_t)(i >> 3));
    }
    for (i = 0; i < 64; ++i) POKE(SPRITES + i, 0xAA);
    for (sprite = 0; sprite < 8; ++sprite) {
        POKE(SCREEN + 0x3F8 + sprite, SPRITES / 64);
        POKE(VIC + 0x27 + sprite, sprite + 1);
    }
    POKE(VIC + 0x15, 0xFF);
    POKE(VIC + 0x1C, 0x0F);
    POKE(VIC + 0x1D, 0x33);
    for (i = 0; i < sizeof voices; ++i) POKE(SID + i, voices[i]);

    for (;;) {
        workload(mailbox);
        ++frame;
        for (sprite = 0; sprite < 8; ++sprite) {
            POKE(VIC + 2 * sprite, (uint8_t)(frame + sprite * 28));
            POKE(VIC + 2 * sprite + 1, (uint8_t)(60 + sprite * 20));
        }
        POKE(CIA1, 0x00);
        input = PEEK(CIA1 + 1) ^ PEEK(VIC + 0x1E) ^ PEEK(VIC + 0x1F);
        POKE(SID + 1, frame);
    }
}
