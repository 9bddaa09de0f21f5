/* Firmware that computes without rest over a GRAPHIC 2 screen and three voices, while each interrupt switches slots,
 * reads the keyboard and moves 32 sprites. */
#include "workload.h"

__sfr __at 0x98 vdp_data;
__sfr __at 0x99 vdp_control;
__sfr __at 0xA0 psg_select;
__sfr __at 0xA1 psg_data;
__sfr __at 0xA8 slots;
__sfr __at 0xA9 key_columns;
__sfr __at 0xAA key_row;

static const uint8_t vdp_registers[] = {0x02, 0xE2, 0x06, 0xFF, 0x03, 0x36, 0x07, 0x04};
static const uint8_t psg_registers[] = {254, 0, 202, 0, 170, 0, 8, 0xB0, 12, 12, 12};
static uint8_t mailbox[WORKLOAD_RESULT_SIZE + 1], frame, input;

/* The chip takes its control bytes in pairs, so nothing may come between the two writes; main
   calls this only before "ei", where on_interrupt cannot split a pair. */
static void vdp_command(uint8_t low, uint8_t high) {
    vdp_control = low;
    vdp_control = high;
}

void on_interrupt(void) __critical __interrupt(0) {
    /* Reading the status drops the chip's interrupt request; left raised, it would interrupt again
       on return. */
    input = vdp_control;
    ++frame;
    for (uint8_t row = 0; row < 11; ++row) {
        /* Only bits 2 and 3 change: page 1 goes to slot 1, then back to slot 0. */
        slots = 0xF4;
        key_row = 0x50 | row;
        input = key_columns;
        slots = 0xF0;
    }
    vdp_command(0x00, 0x5B);
    for (uint8_t sprite = 0; sprite < 32; ++sprite) {
        vdp_data = sprite * 5;
        /* Kept to 8 bits, so sprites wrap round: sprite 31 in frame 0 gets 744 - 512 = 232. */
        vdp_data = frame + sprite * 24;
        /* A 16 by 16 sprite takes four patterns. */
        vdp_data = sprite * 4;
        vdp_data = 1 + (sprite & 7);
    }
}

void main(void) {
    vdp_command(0x00, 0x40);
    for (uint16_t i = 0; i < 0x4000; ++i) vdp_data = i;
    for (uint8_t i = 0; i < sizeof vdp_registers; ++i) vdp_command(vdp_registers[i], 0x80 | i);
    for (uint8_t i = 0; i < sizeof psg_registers; ++i) {
        psg_select = i;
        psg_data = psg_registers[i];
    }
    __asm__("ei");
    for (;;) workload(mailbox);
}
