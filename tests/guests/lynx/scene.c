/* A Lynx program loaded into RAM: two packed sprites, a product, a signed product and a quotient from the maths unit,
   a count of frame interrupts, the joypad, and a square wave on channel 0. What it finds it leaves at $0300.
   With BUSY it draws 33 sprites at every frame, sounds all four channels and computes in between. */

#ifdef BUSY
#include "workload.h"
void frame_interrupt(void);
#endif

#define REG(address) (*(volatile unsigned char *)(address))
#define WORD(address) (*(volatile unsigned int *)(address))

#define SCREEN 0xC100 /* above the C stack, which ends at $C038 */
#define COLLISIONS 0xE100

/* Suzy */
#define HOFF 0xFC04
#define VOFF 0xFC06
#define VIDBAS 0xFC08
#define COLLBAS 0xFC0A
#define SCBNEXT 0xFC10
#define MATH_B 0xFC52
#define MATH_A 0xFC54
#define DIVISOR 0xFC56
#define PRODUCT 0xFC60
#define REMAINDER 0xFC6C
#define SPRGO 0xFC91
#define SPRSYS 0xFC92
#define JOYSTICK 0xFCB0

/* Mikey */
#define TIMER2_CONTROL 0xFD09
#define AUDIO0 0xFD20
#define STEREO 0xFD50
#define INTRST 0xFD80
#define INTSET 0xFD81
#define DISPCTL 0xFD92
#define DISPADR 0xFD94
#define GREEN 0xFDA0
#define BLUERED 0xFDB0

struct results {
    unsigned long product;
    unsigned long signed_product;
    unsigned long quotient;
    unsigned int remainder;
    unsigned int frames;
    unsigned char joystick;
};
#define RESULTS (*(volatile struct results *)0x0300)

/* One source pixel, index 0, which the background's size stretches over the whole screen. */
static const unsigned char background_data[] = {2, 0x00, 0};

/* Four lines of 4 bits a pixel, each a literal packet of indexes 1, 2, 3, 4 and a repeat packet of four 5s:
   1 0011 0001 0010 0011 0100, 0 0011 0101, and two bits of padding. */
static const unsigned char block_data[] = {
    5, 0x98, 0x91, 0xA0, 0xD4,
    5, 0x98, 0x91, 0xA0, 0xD4,
    5, 0x98, 0x91, 0xA0, 0xD4,
    5, 0x98, 0x91, 0xA0, 0xD4,
    0,
};

/* Control blocks with sizes and pens: control 0, control 1, collision, next, data, x, y, width, height, pens. */
struct block {
    unsigned char control0, control1, collision;
    void *next;
    const unsigned char *data;
    int x, y;
    unsigned int width, height;
    unsigned char pens[8];
};

#ifdef BUSY
#define BLOCKS 33
#else
#define BLOCKS 2
#endif

static struct block blocks[BLOCKS] = {
    /* background, 1 bit a pixel, its index 0 in colour 6 */
    {0x00, 0x10, 0x20, 0, background_data, 0, 0, 160 * 256u, 102 * 256u, {0x60}},
    /* normal, 4 bits a pixel, each pixel twice as wide, at (20, 10); index n in colour n */
    {0xC4, 0x10, 0x20, 0, block_data, 20, 10, 0x200, 0x100, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
};

/* Colours 1 to 6: blue, red, green, white, yellow, grey. */
static const unsigned char greens[] = {0x0, 0x0, 0x0, 0xF, 0xF, 0xF, 0x8};
static const unsigned char blue_reds[] = {0x00, 0xF0, 0x0F, 0x00, 0xFF, 0x0F, 0x88};

static void set_word(unsigned address, unsigned value) {
    REG(address) = value & 0xFF;
    REG(address + 1) = value >> 8;
}

static unsigned long read_long(unsigned address) {
    return REG(address) | (unsigned long)REG(address + 1) << 8 | (unsigned long)REG(address + 2) << 16 |
           (unsigned long)REG(address + 3) << 24;
}

void main(void) {
    unsigned char n;
    asm("sei");

    for (n = 0; n < sizeof greens; ++n) {
        REG(GREEN + n) = greens[n];
        REG(BLUERED + n) = blue_reds[n];
    }
    set_word(DISPADR, SCREEN);
    REG(DISPCTL) = 0x09;

    /* The maths unit: 1234 x 5678, then -3 x 1000 signed, then 0x00010005 / 0x0010. B first: writing A's high byte
       starts the multiply. */
    REG(SPRSYS) = 0x20;
    set_word(MATH_B, 5678);
    set_word(MATH_A, 1234);
    RESULTS.product = read_long(PRODUCT);
    REG(SPRSYS) = 0xA0;
    set_word(MATH_B, 1000);
    set_word(MATH_A, 0xFFFD);
    RESULTS.signed_product = read_long(PRODUCT);
    REG(SPRSYS) = 0x20;
    set_word(DIVISOR, 0x0010);
    REG(PRODUCT) = 0x05;
    REG(PRODUCT + 1) = 0x00;
    REG(PRODUCT + 2) = 0x01;
    REG(PRODUCT + 3) = 0x00;
    RESULTS.quotient = read_long(MATH_B);
    RESULTS.remainder = REG(REMAINDER) | REG(REMAINDER + 1) << 8;

    /* The sprites. */
    blocks[0].next = &blocks[1];
    for (n = 2; n < BLOCKS; ++n) {
        blocks[n] = blocks[1];
        blocks[n].next = 0;
        blocks[n].x = 20 + n * 37 % 120;
        blocks[n].y = 10 + n * 23 % 80;
        blocks[n - 1].next = &blocks[n];
    }
    set_word(VIDBAS, SCREEN);
    set_word(COLLBAS, COLLISIONS);
    set_word(HOFF, 0);
    set_word(VOFF, 0);
    set_word(SCBNEXT, (unsigned)&blocks[0]);
    REG(SPRGO) = 0x01;
    while (REG(SPRSYS) & 0x01) {}

    /* A square wave: the only tap is bit 0, so that bit turns over on every step, each 227 microseconds. */
    REG(AUDIO0 + 0) = 0x40; /* volume */
    REG(AUDIO0 + 1) = 0x01; /* taps */
    REG(AUDIO0 + 4) = 226;  /* backup */
    REG(AUDIO0 + 5) = 0x08; /* count, 1 microsecond */
    REG(STEREO) = 0x00;     /* the start-up code leaves the Lynx II's channels switched off on both sides */

#ifdef BUSY
    for (n = 1; n < 4; ++n) {
        REG(AUDIO0 + 8 * n + 0) = 0x20;
        REG(AUDIO0 + 8 * n + 1) = 0x31 * n;
        REG(AUDIO0 + 8 * n + 4) = 40 * n;
        REG(AUDIO0 + 8 * n + 5) = 0x08 | n;
    }
    WORD(0xFFFE) = (unsigned)frame_interrupt;
    REG(TIMER2_CONTROL) = 0x80 | 0x1F;
    REG(INTRST) = 0xFF;
    asm("cli");
    for (;;) workload((volatile unsigned char *)0x0400 - WORKLOAD_RESULT_SIZE - 1);
#endif

    /* The frame timer raises its interrupt bit at the end of each frame; the processor only looks. */
    REG(TIMER2_CONTROL) = 0x80 | 0x1F;
    REG(INTRST) = 0xFF;
    for (;;) {
        RESULTS.joystick = REG(JOYSTICK);
        if (REG(INTSET) & 0x04) {
            REG(INTRST) = 0x04;
            ++RESULTS.frames;
        }
    }
}
