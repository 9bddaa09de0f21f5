/* A program that computes without rest over a full 80-column screen of text with attributes, a voice playing. It
 * leaves the VDC as the firmware set it up, and fills its screen, attributes and glyphs. */
#include "workload.h"

#define POKE(address, value) (*(volatile uint8_t*)(address) = (value))

enum { SID = 0xD400, VDC = 0xD600, VDC_DATA = 0xD601, CELLS = 2000, GLYPH_BYTES = 8192 };

static void vdc(uint8_t reg, uint8_t value) {
    POKE(VDC, reg);
    POKE(VDC_DATA, value);
}

static void vdc_at(uint16_t address) {
    vdc(18, (uint8_t)(address >> 8));
    vdc(19, (uint8_t)address);
}

void main(void) {
    static uint8_t mailbox[WORKLOAD_RESULT_SIZE + 1];
    uint16_t i;
    uint8_t frame = 0;

    vdc_at(0x0000);
    for (i = 0; i < CELLS; ++i) vdc(31, (uint8_t)i);
    vdc_at(0x0800);
    for (i = 0; i < CELLS; ++i) vdc(31, (uint8_t)((i >> 3) | (i << 7)));
    vdc_at(0x2000);
    for (i = 0; i < GLYPH_BYTES; ++i) vdc(31, (uint8_t)(i * 37));
    POKE(SID + 24, 15);
    POKE(SID + 5, 0x09);
    POKE(SID + 6, 0xF0);
    POKE(SID + 4, 0x21);
    for (;;) {
        POKE(SID + 1, frame);
        workload(mailbox);
        ++frame;
        vdc(26, frame);
    }
}
