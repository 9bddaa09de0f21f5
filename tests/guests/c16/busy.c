/* A program that computes without rest over a full screen of multicolour and high-resolution text, with both
 * channels playing. */
#include "workload.h"

#define POKE(address, value) (*(volatile uint8_t*)(address) = (value))
#define PEEK(address) (*(volatile uint8_t*)(address))

enum { TED = 0xFF00, ATTRIBUTES = 0x0800, SCREEN = 0x0C00, CELLS = 1000 };

void main(void) {
    static uint8_t mailbox[WORKLOAD_RESULT_SIZE + 1], input;
    uint16_t i;
    uint8_t frame = 0;

    POKE(TED + 0x14, 0x08); /* the screen at 0x0C00, its attributes at 0x0800 */
    for (i = 0; i < CELLS; ++i) {
        POKE(SCREEN + i, (uint8_t)i);
        POKE(ATTRIBUTES + i, (uint8_t)(i >> 2));
    }
    for (;;) {
        POKE(TED + 0x0E, frame);
        POKE(TED + 0x0F, (uint8_t)(frame << 1));
        POKE(TED + 0x11, 0x38);
        workload(mailbox);
        ++frame;
        POKE(TED + 0x19, frame);
        POKE(0xFD30, 0x00);
        POKE(TED + 0x08, 0xFF);
        input = PEEK(TED + 0x08) ^ PEEK(TED + 0x1D);
    }
}
