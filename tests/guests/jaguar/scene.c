/* A Jaguar program in the boot ROM. It fills a 32 by 40 bitmap of 16-bit pixels with the blitter, shows it through
   an object list that it builds again at every frame, starts a GPU program that whitens two pixels and leaves a mark,
   and a DSP program that counts the serial clock's interrupts. What it finds it leaves at 0x30000. */
typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;

#define REG16(address) (*(volatile u16 *)(address))
#define REG32(address) (*(volatile u32 *)(address))

/* Tom */
#define OLP_LOW 0xF00020
#define OLP_HIGH 0xF00022
#define VMODE 0xF00028
#define VDB 0xF00042
#define BG 0xF00058
#define VC 0xF00006
#define GPU_PC 0xF02110
#define GPU_CTRL 0xF02114
#define GPU_RAM 0xF03000
/* the blitter */
#define A1_BASE 0xF02200
#define A1_FLAGS 0xF02204
#define A1_PIXEL 0xF0220C
#define A1_STEP 0xF02210
#define B_CMD 0xF02238
#define B_COUNT 0xF0223C
#define B_PATD 0xF02268
/* Jerry */
#define DSP_PC 0xF1A110
#define DSP_CTRL 0xF1A114
#define SCLK 0xF1A150
#define SMODE 0xF1A154
#define DSP_RAM 0xF1B000

#define OBJECTS 0x00010000
#define BITMAP 0x00020000
#define WIDTH 32
#define HEIGHT 40
#define X 40
#define Y 20

#define RED 0xF800   /* red in bits 15-11, blue in 10-6, green in 5-0 */
#define GREEN 0x003F

/* The GPU whitens the first two pixels, leaves 0x600DC0DE at 0x30000 and stops itself. Each instruction is a word:
   its number in bits 15-10, the source register or a small number in bits 9-5, the destination in bits 4-0. */
static const u16 gpu_program[] = {
    0x9801, 0x0000, 0x0002, /* movei #BITMAP, r1 (low word first) */
    0x9802, 0xFFFF, 0xFFFF, /* movei #-1, r2 */
    0xBC22,                 /* store r2, (r1) */
    0x9803, 0x0000, 0x0003, /* movei #0x30000, r3 */
    0x9804, 0xC0DE, 0x600D, /* movei #0x600DC0DE, r4 */
    0xBC64,                 /* store r4, (r3) */
    0x9805, 0x2114, 0x00F0, /* movei #GPU_CTRL, r5 */
    0x8C06,                 /* moveq #0, r6 */
    0xBCA6,                 /* store r6, (r5): stop */
    0xE400,                 /* nop */
    0xD7E0, 0xE400,         /* jr itself; nop */
};

/* The DSP waits for the latch of its interrupt 1 in its control register, clears it through its flags and counts
   at 0x30004, with its interrupts off. */
static const u16 dsp_program[] = {
    0x9801, 0xA114, 0x00F1, /* movei #DSP_CTRL, r1 */
    0x9802, 0xA100, 0x00F1, /* movei #DSP_FLAGS, r2 */
    0x9803, 0x0400, 0x0000, /* movei #0x400 (clear latch 1), r3 */
    0x9805, 0x0004, 0x0003, /* movei #0x30004, r5 */
    0x8C04,                 /* moveq #0, r4 */
    0xA426,                 /* wait: load (r1), r6 */
    0x34E6,                 /* btst #7, r6 */
    0xD7A2, 0xE400,         /* jr eq, wait; nop */
    0xBC43,                 /* store r3, (r2) */
    0x0824,                 /* addq #1, r4 */
    0xBCA4,                 /* store r4, (r5) */
    0xD700, 0xE400,         /* jr wait; nop */
};

static void copy_program(u32 address, const u16 *words, int count) {
    int n;
    for (n = 0; n < count; ++n) REG16(address + 2 * n) = words[n];
}

/* A bitmap of 16 bits a pixel, then a stop object. The processor uses up the bitmap's height as it draws. */
static void build_objects(void) {
    const u32 link = (OBJECTS + 16) / 8, data = BITMAP / 8, phrases = WIDTH * 16 / 64;
    REG32(OBJECTS + 0) = data << 11 | link >> 8;
    REG32(OBJECTS + 4) = (link & 0xFF) << 24 | HEIGHT << 14 | (2 * Y) << 3 | 0;
    REG32(OBJECTS + 8) = phrases >> 4;
    REG32(OBJECTS + 12) = (phrases & 15) << 28 | phrases << 18 | 1 << 15 | 4 << 12 | X;
    REG32(OBJECTS + 16) = 0;
    REG32(OBJECTS + 20) = 4;
}

int main(void) {
    u16 line, last_line = 0;

    REG16(VDB) = 0;
    REG16(BG) = GREEN;
    build_objects();
    REG16(OLP_LOW) = OBJECTS & 0xFFFF;
    REG16(OLP_HIGH) = OBJECTS >> 16;
    REG16(VMODE) = 0x0007; /* 16-bit colour, shown */

    /* The blitter fills the bitmap with the pattern, a pixel at a time, stepping back to the start of each line. */
    REG32(A1_BASE) = BITMAP;
    REG32(A1_FLAGS) = 1 << 16 | 5 << 11 | 4 << 3; /* pixel mode, (4 << 5) / 4 = 32 wide, 16 bits */
    REG32(A1_PIXEL) = 0;
    REG32(A1_STEP) = 1 << 16 | (u16)-WIDTH;
    REG32(B_PATD) = RED << 16 | RED;
    REG32(B_PATD + 4) = RED << 16 | RED;
    REG32(B_COUNT) = HEIGHT << 16 | WIDTH;
    REG32(B_CMD) = 1 << 16 | 1 << 9; /* the pattern; pointer 1's outer step */

    copy_program(GPU_RAM, gpu_program, sizeof gpu_program / 2);
    REG32(GPU_PC) = GPU_RAM;
    REG32(GPU_CTRL) = 1;

    copy_program(DSP_RAM, dsp_program, sizeof dsp_program / 2);
    REG32(DSP_PC) = DSP_RAM;
    REG32(DSP_CTRL) = 1;
    REG32(SCLK) = 19;
    REG32(SMODE) = 0x15;

    for (;;) { /* a new frame: the list again */
        line = REG16(VC);
        if (line < last_line) build_objects();
        last_line = line;
    }
}
