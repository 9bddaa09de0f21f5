/* A C program on the library's own start-up: it runs the workload into a mailbox at the top of its RAM, and then
 * shows a green screen. With BUSY it shows the background and 64 sprites from the start, their table copied at every
 * vertical blank, and runs the workload without end. */
#include <stdint.h>

#include "workload.h"

#define MAILBOX ((volatile uint8_t*)0x3C00)
/* The I/O page, mapped a second time at 0x4000: the compiler would take addresses below 0x100 for the zero page,
 * which lies elsewhere. */
#define VDC_SELECT (*(volatile uint8_t*)0x4000)
#define VDC_LOW (*(volatile uint8_t*)0x4002)
#define VDC_HIGH (*(volatile uint8_t*)0x4003)
#define VCE_ADDRESS_LOW (*(volatile uint8_t*)0x4402)
#define VCE_ADDRESS_HIGH (*(volatile uint8_t*)0x4403)
#define VCE_DATA_LOW (*(volatile uint8_t*)0x4404)
#define VCE_DATA_HIGH (*(volatile uint8_t*)0x4405)

void map_io_page(void);

static void vdc_register(uint8_t number, uint16_t value) {
    VDC_SELECT = number;
    VDC_LOW = (uint8_t)value;
    VDC_HIGH = (uint8_t)(value >> 8);
}

void main(void) {
#ifdef BUSY
    uint16_t word;
#endif
    map_io_page();
#ifdef BUSY
    vdc_register(5, 0x0000); /* an increment of 1 */
    vdc_register(0, 0x0000); /* the map, then patterns, then at 0x7F00 the sprite table */
    VDC_SELECT = 2;
    for (word = 0; word < 0x7F00; ++word) {
        VDC_LOW = (uint8_t)word;
        VDC_HIGH = (uint8_t)(word >> 5);
    }
    for (word = 0; word < 64; ++word) {
        vdc_register(2, 64 + 3 * word);
        vdc_register(2, 32 + 4 * word);
        vdc_register(2, 0x100 + 2 * word);
        vdc_register(2, (word & 15) | (word & 1 ? 0x1900 : 0x0800));
    }
    VCE_ADDRESS_LOW = 0;
    VCE_ADDRESS_HIGH = 0;
    for (word = 0; word < 512; ++word) {
        VCE_DATA_LOW = (uint8_t)(word * 37);
        VCE_DATA_HIGH = (uint8_t)(word >> 8);
    }
    vdc_register(19, 0x7F00);
    vdc_register(15, 0x0010);
    vdc_register(11, 0x001F);
    vdc_register(13, 224);
    vdc_register(5, 0x00C0);
    for (;;) workload(MAILBOX);
#endif
    vdc_register(5, 0x0000); /* the picture off until the result is in */
    workload(MAILBOX);
    VCE_ADDRESS_LOW = 0;
    VCE_ADDRESS_HIGH = 0;
    VCE_DATA_LOW = 0xC0; /* green */
    VCE_DATA_HIGH = 0x01;
    vdc_register(11, 0x001F);
    vdc_register(13, 224);
    vdc_register(5, 0x0080);
    for (;;) {
    }
}
