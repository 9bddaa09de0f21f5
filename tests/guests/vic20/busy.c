/* A program that computes without rest over a full screen of characters in both colour modes, with the three voices
 * and the noise playing. */
#include "workload.h"

#define POKE(address, value) (*(volatile uint8_t*)(address) = (value))
#define PEEK(address) (*(volatile uint8_t*)(address))

enum { VIC = 0x9000, VIA2 = 0x9120, SCREEN = 0x1E00, COLORS = 0x9600, CELLS = 22 * 23 };

void main(void) {
    static uint8_t mailbox[WORKLOAD_RESULT_SIZE + 1], input;
    uint16_t i;
    uint8_t frame = 0;

    for (i = 0; i < CELLS; ++i) {
        POKE(SCREEN + i, (uint8_t)i);
        POKE(COLORS + i, (uint8_t)(i >> 2));
    }
    for (;;) {
        POKE(VIC + 10, 0x80 | frame);
        POKE(VIC + 11, 0xC0);
        POKE(VIC + 12, 0xE0);
        POKE(VIC + 13, 0xF0);
        POKE(VIC + 14, 0x7F);
        workload(mailbox);
        ++frame;
        POKE(VIC + 15, (uint8_t)(frame << 4 | 0x08 | (frame & 7)));
        POKE(VIA2, 0x00);
        input = PEEK(VIA2 + 1) ^ PEEK(VIC + 4);
    }
}
