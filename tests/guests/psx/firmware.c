/* A firmware for the tests: it asks the CD-ROM drive for its version, clears an ordering table by DMA, shows colour
   bars above primitives that it draws twice, once through the ordering table by DMA and once through the data port,
   then lets the vertical blank interrupt and goes to the shell at 0x80030000, where a loaded program may take over. */
#include "psx.h"

static void set_status(u32 value) { __asm__ volatile("mtc0 %0, $12" : : "r"(value)); }

static void ask_cd_version(void) {
    int i;
    CD(0) = 0;
    CD(2) = 0x20;
    CD(1) = 0x19;
    MAILBOX[CD_IRQ_STATUS] = CD(3);
    MAILBOX[CD_PENDING] = I_STAT & 0x04;
    CD(0) = 1;
    for (i = 0; i < 5; ++i) MAILBOX[CD_RESULT + i] = CD(1);
    MAILBOX[CD_STATUS_DRAINED] = CD(0);
    CD(3) = 7; /* the acknowledge, after the 1 in register 0 */
    CD(2) = 7;
    I_STAT = ~0x04u;
}

static void clear_ordering_table(void) {
    DMA_BASE(6) = (u32)&ORDERING_TABLE[ORDERING_TABLE_SIZE - 1];
    DMA_BLOCK(6) = ORDERING_TABLE_SIZE;
    DMA_CHCR(6) = 0x11000002;
}

static u32 xy(int x, int y) { return (u32)y << 16 | (x & 0xFFFF); }

static void wait_for_dma(int channel) {
    while (DMA_CHCR(channel) & 0x01000000) continue;
}

/* 320 x 240 from the top left of VRAM, drawn anywhere on it. */
static void set_up_display(void) {
    GP1 = 0x00000000;
    GP1 = 0x08000001;
    GP1 = 0x05000000;
    GP1 = 0x03000000;
    GP0 = 0xE3000000;
    GP0 = 0xE4000000 | 239 << 10 | 319;
    GP0 = 0xE5000000;
}

/* White, yellow, cyan, green, magenta, red, blue and black, in the upper half. */
static void fill_colour_bars(void) {
    static const u32 colours[] = {0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFF0000, 0x000000};
    int bar;
    for (bar = 0; bar < 8; ++bar) {
        GP0 = 0x02000000 | colours[bar];
        GP0 = xy(40 * bar, 0);
        GP0 = xy(40, 120);
    }
}

/* A checkerboard of white and blue squares of 4 texels, 16 x 16 at VRAM column 640, sent by a block DMA. */
static void upload_texture(void) {
    int i;
    for (i = 0; i < 128; ++i) {
        const int x = 2 * (i % 8), y = i / 8;
        const u32 left = ((x / 4 + y / 4) % 2) ? 0x7C00 : 0x7FFF;
        TEXTURE[i] = left | left << 16;
    }
    GP0 = 0xA0000000;
    GP0 = xy(640, 0);
    GP0 = xy(16, 16);
    GP1 = 0x04000002;
    DMA_BASE(2) = (u32)TEXTURE;
    DMA_BLOCK(2) = 16 << 16 | 8;
    DMA_CHCR(2) = 0x01000201;
    wait_for_dma(2);
}

/* The primitives, each preceded by its header word, laid out one after the other. Returns how many. */
static int build_packets(volatile u32 **starts) {
    volatile u32 *at = PACKETS;
    int count = 0;
#define PACKET(words) (starts[count++] = at, at[0] = (u32)(words) << 24, at += 1 + (words))
    PACKET(4); /* a flat red triangle */
    at[-4] = 0x200000FF, at[-3] = xy(10, 130), at[-2] = xy(70, 130), at[-1] = xy(10, 190);
    PACKET(6); /* a shaded triangle from red through green to blue */
    at[-6] = 0x300000FF, at[-5] = xy(80, 130), at[-4] = 0x0000FF00, at[-3] = xy(150, 130), at[-2] = 0x00FF0000;
    at[-1] = xy(80, 200);
    PACKET(9); /* the texture, once over, on a quad */
    at[-9] = 0x2C808080, at[-8] = xy(20, 205), at[-7] = 0x0000, at[-6] = xy(36, 205), at[-5] = 0x010A0010;
    at[-4] = xy(20, 221), at[-3] = 0x1000, at[-2] = xy(36, 221), at[-1] = 0x1010;
    PACKET(3); /* a white line */
    at[-3] = 0x40FFFFFF, at[-2] = xy(50, 215), at[-1] = xy(150, 235);
    PACKET(4); /* the texture as a sprite, from the page that the quad chose */
    at[-4] = 0x64808080, at[-3] = xy(110, 200), at[-2] = 0, at[-1] = xy(16, 16);
#undef PACKET
    return count;
}

/* Links the packets into the ordering table, the first where the DMA starts, and sends the table. */
static void send_through_ordering_table(volatile u32 **packets, int count) {
    int i;
    for (i = 0; i < count; ++i) {
        volatile u32 *entry = &ORDERING_TABLE[ORDERING_TABLE_SIZE - 1 - i];
        packets[i][0] = (packets[i][0] & 0xFF000000) | (*entry & 0xFFFFFF);
        *entry = (*entry & 0xFF000000) | ((u32)packets[i] & 0xFFFFFF);
    }
    DMA_BASE(2) = (u32)&ORDERING_TABLE[ORDERING_TABLE_SIZE - 1];
    DMA_BLOCK(2) = 0;
    DMA_CHCR(2) = 0x01000401;
    wait_for_dma(2);
}

/* The same packets again, word by word, 160 pixels to the right. */
static void send_through_data_port(volatile u32 **packets, int count) {
    int i;
    u32 word;
    GP0 = 0xE5000000 | 160;
    for (i = 0; i < count; ++i)
        for (word = 1; word <= packets[i][0] >> 24; ++word) GP0 = packets[i][word];
    GP0 = 0xE5000000;
}

void main(void) {
    volatile u32 *packets[8];
    int count;

    I_MASK = 0;
    DPCR = 0x08888888;
    DICR = 0x00FF0000;
    ask_cd_version();
    MAILBOX[STAGE] = 1;

    I_MASK = 0x09;
    set_status(0x00400401); /* boot vectors, the hardware line, interrupts on */
    clear_ordering_table();
    MAILBOX[STAGE] = 2;

    set_up_display();
    fill_colour_bars();
    upload_texture();
    count = build_packets(packets);
    send_through_ordering_table(packets, count);
    send_through_data_port(packets, count);
    MAILBOX[STAGE] = 3;

    /* The shell: a jump to itself. */
    REG(SHELL) = 0x08000000 | (SHELL & 0x0FFFFFFF) >> 2;
    REG(SHELL + 4) = 0;
    ((void (*)(void))SHELL)();
}
