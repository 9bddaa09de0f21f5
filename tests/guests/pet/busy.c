/* A program that computes without rest over a full 80-column screen, scanning the keyboard as it goes. */
#include "workload.h"

#define POKE(address, value) (*(volatile uint8_t*)(address) = (value))
#define PEEK(address) (*(volatile uint8_t*)(address))

enum { PIA1 = 0xE810, SCREEN = 0x8000, CELLS = 2000 };

void main(void) {
    static uint8_t mailbox[WORKLOAD_RESULT_SIZE + 1], input;
    uint16_t i;
    uint8_t frame = 0;

    for (i = 0; i < CELLS; ++i) POKE(SCREEN + i, (uint8_t)i);
    for (;;) {
        workload(mailbox);
        ++frame;
        POKE(SCREEN, frame);
        POKE(PIA1, frame & 7);
        input = PEEK(PIA1 + 2);
    }
}
