/* Shows four bands of grey, finds each bank's marker at 0x8000, runs the timer at 4096 cycles, and plays channel 0 on
 * the left only with period register 100. With BUSY it computes without rest besides, and scrolls the picture and
 * plays both channels, changing them each frame. */
#include <stdint.h>

#ifdef BUSY
#include "workload.h"
#endif

#define IO(offset) (*(volatile uint8_t*)(0x2000 + (offset)))
#define SCROLL IO(0x02)
#define TONE_0 0x10
#define TONE_1 0x14
#define JOYPAD IO(0x20)
#define TIMER_START IO(0x23)
#define BANK_SELECT IO(0x26)
#define VIDEO ((volatile uint8_t*)0x4000)
#define BANK_WINDOW (*(volatile uint8_t*)0x8000)

/* Where a test finds the results. */
#define RESULTS ((volatile uint8_t*)0x1F00)
enum { BANK_MARKS = 0, JOYPAD_READ = 3, DONE = 4 };

extern volatile uint16_t frames, timer_irqs;

#pragma rodata-name(push, "BANK0")
const uint8_t mark0 = 0xB0;
#pragma rodata-name(pop)
#pragma rodata-name(push, "BANK1")
const uint8_t mark1 = 0xB1;
#pragma rodata-name(pop)
#pragma rodata-name(push, "BANK2")
const uint8_t mark2 = 0xB2;
#pragma rodata-name(pop)

#ifdef BUSY
static uint8_t mailbox[WORKLOAD_RESULT_SIZE + 1];
#endif

void main(void) {
    uint8_t row, column, band, shade, i, bank;
    volatile uint8_t* line = VIDEO;
    /* Each band is ten bytes of four pixels. */
    for (row = 0; row < 160; ++row, line += 48) {
        column = 0;
        for (band = 0, shade = 0; band < 4; ++band, shade += 0x55) {
            for (i = 0; i < 10; ++i) line[column++] = shade;
        }
    }
    SCROLL = 0;

    for (bank = 0; bank < 3; ++bank) {
        BANK_SELECT = bank << 5;
        RESULTS[BANK_MARKS + bank] = BANK_WINDOW;
    }

    IO(TONE_0) = 100;
    IO(TONE_0 + 1) = 0;
    IO(TONE_0 + 2) = 0x4F;

    TIMER_START = 0x10;
    __asm__("cli");
    RESULTS[DONE] = 0xA5;
#ifdef BUSY
    IO(TONE_1) = 60;
    IO(TONE_1 + 2) = 0x68;
    for (;;) {
        RESULTS[JOYPAD_READ] = JOYPAD;
        SCROLL = (uint8_t)frames & 0x1C;
        IO(TONE_0) = 80 + ((uint8_t)frames & 31);
        workload(mailbox);
    }
#else
    for (;;) RESULTS[JOYPAD_READ] = JOYPAD;
#endif
}
