/* A program that computes without rest, writing the screen and its colours in bank 15 as it goes and scanning the
 * keyboard. */
#include <cbm510.h>

#include "workload.h"

enum { SCREEN_RAM = 0xD000, COLOUR_RAM = 0xD400, VIDEO_CHIP = 0xD800, KEYBOARD_TPI = 0xDF00, CELLS = 1000 };

void main(void) {
    static uint8_t mailbox[WORKLOAD_RESULT_SIZE + 1], input;
    uint16_t i;
    uint8_t frame = 0;

    pokebsys(VIDEO_CHIP + 0x18, 0x40); /* the screen in video RAM, the characters from ROM */
    for (i = 0; i < CELLS; ++i) {
        pokebsys(SCREEN_RAM + i, (uint8_t)i);
        pokebsys(COLOUR_RAM + i, (uint8_t)(i & 15));
    }
    for (;;) {
        workload(mailbox);
        ++frame;
        pokebsys(SCREEN_RAM, frame);
        pokebsys(KEYBOARD_TPI + 2, frame & 7);
        input = peekbsys(KEYBOARD_TPI);
    }
}
