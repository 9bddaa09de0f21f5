/* Firmware that computes without rest, while each interrupt reads the keyboard, changes the screen, stripes the border
 * and sounds the beeper. */
#include "workload.h"

__sfr __at 0xFE ula;
static uint8_t mailbox[WORKLOAD_RESULT_SIZE + 1], frame, keys;

void on_interrupt(void) __critical __interrupt(0) {
    ++frame;
    for (uint8_t i = 0; i < 64; ++i) {
        ula = i & 0x17;
        keys = ula;
        ((uint8_t*)0x5800)[frame + i] = frame ^ i;
    }
}

void main(void) {
    for (uint16_t i = 0; i < 6912; ++i) ((uint8_t*)0x4000)[i] = i;
    __asm__("ei");
    for (;;) workload(mailbox);
}
