/* Firmware that reads every sector of a CPC data disk through the floppy controller, without DMA: 40 tracks of nine
 * sectors of 512 bytes, numbered 0xC1 to 0xC9. It keeps the first three tracks whole from 0x4000 and a sum of each
 * sector from 0x8000, then writes sector 0xC3 of track 5 with bytes that count down from 0xFF, and says at 0x9000
 * that it is done. */
#include <stdint.h>

__sfr __banked __at 0xFA7E motor;
__sfr __banked __at 0xFB7E fdc_status;
__sfr __banked __at 0xFB7F fdc_data;

#define TRACKS 40
#define SECTORS 9
#define FIRST_SECTOR 0xC1u
#define WHOLE_TRACKS 3

enum { REQUEST = 0x80, TO_CPU = 0x40, EXECUTION = 0x20 };

static uint8_t* const copies = (uint8_t*)0x4000;
static uint16_t* const sums = (uint16_t*)0x8000;
static volatile uint8_t* const report = (uint8_t*)0x9000; /* done, errors, then the write's result */
static uint8_t buffer[512];

static void command(uint8_t byte) {
    while ((fdc_status & (REQUEST | TO_CPU)) != REQUEST);
    fdc_data = byte;
}

static uint8_t result(void) {
    while ((fdc_status & (REQUEST | TO_CPU)) != (REQUEST | TO_CPU));
    return fdc_data;
}

/* Sense interrupt status until a seek or a recalibration has ended. */
static void wait_for_seek(void) {
    for (;;) {
        command(0x08);
        const uint8_t status0 = result();
        if (status0 == 0x80) continue; /* nothing to tell yet */
        result();
        if (status0 & 0x20) return;
    }
}

static void seek(uint8_t track) {
    command(0x0F);
    command(0);
    command(track);
    wait_for_seek();
}

/* The command's bytes after its own: drive, track, head, sector, size, last sector, gap and length. */
static void transfer(uint8_t code, uint8_t track, uint8_t sector) {
    command(code);
    command(0);
    command(track);
    command(0);
    command(sector);
    command(2);
    command(sector);
    command(0x2A);
    command(0xFF);
}

static uint8_t finish(uint8_t* results) {
    uint8_t status0 = 0;
    for (uint8_t i = 0; i < 7; ++i) {
        const uint8_t byte = result();
        if (i == 0) status0 = byte;
        if (results) results[i] = byte;
    }
    return (status0 & 0xC0) == 0x40 || (status0 & 0xC0) == 0; /* an end of cylinder ends a one-sector read */
}

static void read_sector(uint8_t track, uint8_t sector) {
    uint8_t* byte = buffer;
    transfer(0x46, track, sector);
    for (;;) {
        uint8_t status;
        while (!((status = fdc_status) & REQUEST));
        if (!(status & EXECUTION)) break;
        *byte++ = fdc_data;
    }
    if (!finish(0) || byte != buffer + 512) ++report[1];
}

static void write_sector(uint8_t track, uint8_t sector) {
    uint8_t value = 0xFF;
    transfer(0x45, track, sector);
    for (;;) {
        uint8_t status;
        while (!((status = fdc_status) & REQUEST));
        if (!(status & EXECUTION)) break;
        fdc_data = value--;
    }
    finish((uint8_t*)report + 2);
}

void main(void) {
    report[0] = report[1] = 0;
    motor = 1;
    command(0x03); /* specify: no DMA */
    command(0xAF);
    command(0x03);
    command(0x07); /* recalibrate */
    command(0);
    wait_for_seek();
    for (uint8_t track = 0; track < TRACKS; ++track) {
        seek(track);
        for (uint8_t sector = 0; sector < SECTORS; ++sector) {
            read_sector(track, FIRST_SECTOR + sector);
            uint8_t low = 0, high = 0;
            for (uint16_t i = 0; i < 512; ++i) {
                low += buffer[i];
                high += low;
            }
            sums[track * SECTORS + sector] = low | (uint16_t)high << 8;
            if (track < WHOLE_TRACKS) {
                uint8_t* copy = copies + (track * SECTORS + sector) * 512;
                for (uint16_t i = 0; i < 512; ++i) copy[i] = buffer[i];
            }
        }
    }
    seek(5);
    write_sector(5, (uint8_t)(FIRST_SECTOR + 2));
    report[0] = 1;
    for (;;);
}
