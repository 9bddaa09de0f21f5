/* An Amiga program in the system ROM. It draws two bitplanes through a copper list that points them and a sprite at
   the top of every frame and turns the background blue at line 128, counts the frames, the CIA-A timer's underflows
   and both time-of-day counters, and keeps the processor busy in between. The job byte at 0xFFF000 chooses the dual
   playfield, the job byte's bit 1 the blits, and its higher bits a disk job (disk.c). What it finds goes to 0x200. */
typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;

#define CUSTOM(offset) (*(volatile u16*)(0xDFF000 + (offset)))
#define CIA_A(n) (*(volatile u8*)(0xBFE001 + (n)*0x100))
#define CIA_B(n) (*(volatile u8*)(0xBFD000 + (n)*0x100))
enum { TALO = 4, TAHI = 5, TODLO = 8, TODMID = 9, TODHI = 10, ICR = 13, CRA = 14 };

#define JOB (*(const volatile u8*)0xFFF000)
enum { DUAL_PLAYFIELD = 1, BLIT = 2 };

struct Results {
    u32 marker;
    u32 frames;
    u32 timer_ticks;
    u32 cia_a_tod;
    u32 cia_b_tod;
    u32 busy;
    /* At frames 60 and 180: the timer's underflows and the two time-of-day counters. */
    u32 ticks_at[2], cia_a_tod_at[2], cia_b_tod_at[2];
    /* The blits' interrupts, and DMACONR after a copy and after a clear. */
    u32 blits;
    u16 dmacon_after_copy, dmacon_after_clear;
};
#define RESULTS ((volatile struct Results*)0x200)
#define VECTORS ((void (*volatile*)(void))0)

#define PLANE_1 0x10000
#define PLANE_2 0x14000
#define SPRITE 0x18000
#define COPPER_LIST ((volatile u16*)0x3000)
#define BYTES_PER_LINE 40
#define LINES 218
/* The latch: one underflow every 7159 E-clock ticks, 100 a second at 715,909 ticks a second. */
#define TIMER_LATCH 7158

void disk_init(void);
void cia_one_shot(void);
void disk_index(u8 icr);
void disk_job(u32 frames);
void ports_interrupt(void);
void vertb_interrupt(void);
void exter_interrupt(void);

void ports_event(void) {
    if (CIA_A(ICR) & 1) RESULTS->timer_ticks++;
    CUSTOM(0x09C) = 0x0008;
}

static u32 tod(volatile u8* low) {
    const u32 high = low[0x200], middle = low[0x100];
    return high << 16 | middle << 8 | low[0];
}

void vertb_event(void) {
    const u16 active = CUSTOM(0x01C) & CUSTOM(0x01E);
    if (active & 0x0040) {
        RESULTS->blits++;
        CUSTOM(0x09C) = 0x0040;
    }
    if (!(active & 0x0020)) return;
    const u32 frames = ++RESULTS->frames;
    if (frames == 60 || frames == 180) {
        const int mark = frames == 180;
        RESULTS->ticks_at[mark] = RESULTS->timer_ticks;
        RESULTS->cia_a_tod_at[mark] = tod(&CIA_A(TODLO));
        RESULTS->cia_b_tod_at[mark] = tod(&CIA_B(TODLO));
    }
    CUSTOM(0x09C) = 0x0020;
}

void exter_event(void) {
    disk_index(CIA_B(ICR));
    CUSTOM(0x09C) = 0x2000;
}

static void copper(int* at, u16 first, u16 second) {
    COPPER_LIST[(*at)++] = first;
    COPPER_LIST[(*at)++] = second;
}

static void fill(void) {
    volatile u16 *one = (volatile u16*)PLANE_1, *two = (volatile u16*)PLANE_2;
    for (int line = 0; line < LINES; ++line)
        for (int word = 0; word < BYTES_PER_LINE / 2; ++word) {
            *one++ = 0xFF00;
            *two++ = line < 100 ? 0xFFFF : 0x0000;
        }
    /* Sprite 0: lines 80 to 95, from x = 200; then the end of its list. */
    volatile u16* sprite = (volatile u16*)SPRITE;
    *sprite++ = 0x5064;
    *sprite++ = 0x6000;
    for (int line = 0; line < 16; ++line) {
        *sprite++ = 0xFF00;
        *sprite++ = 0x0FF0;
    }
    *sprite++ = 0;
    *sprite++ = 0;
}

#define SHAPE 0x1C000
#define SCRATCH ((volatile u16 *)0x1E000)

static void blit(u16 con0, u16 con1, u16 last_mask, u32 a, u32 d, u16 a_modulo, u16 d_modulo, u16 size) {
    CUSTOM(0x040) = con0;
    CUSTOM(0x042) = con1;
    CUSTOM(0x044) = 0xFFFF;
    CUSTOM(0x046) = last_mask;
    CUSTOM(0x050) = a >> 16;
    CUSTOM(0x052) = a & 0xFFFF;
    CUSTOM(0x054) = d >> 16;
    CUSTOM(0x056) = d & 0xFFFF;
    CUSTOM(0x064) = a_modulo;
    CUSTOM(0x066) = d_modulo;
    CUSTOM(0x058) = size;
    while (CUSTOM(0x002) & 0x4000) {
    }
}

/* A line straight down plane 1 from line 120, pixel 11 of word 2, for 20 rows: the sign always set, so there is
   never a minor step, and each major step moves a row down; D = A OR C. */
static void line(void) {
    const u32 at = PLANE_1 + 120 * BYTES_PER_LINE + 4;
    CUSTOM(0x040) = 0xBBFA;
    CUSTOM(0x042) = 0x0041;
    CUSTOM(0x044) = 0xFFFF;
    CUSTOM(0x046) = 0xFFFF;
    CUSTOM(0x074) = 0x8000;
    CUSTOM(0x072) = 0xFFFF;
    CUSTOM(0x050) = 0;
    CUSTOM(0x052) = 0x8000;
    CUSTOM(0x062) = 0;
    CUSTOM(0x064) = 0;
    CUSTOM(0x048) = at >> 16;
    CUSTOM(0x04A) = at & 0xFFFF;
    CUSTOM(0x054) = at >> 16;
    CUSTOM(0x056) = at & 0xFFFF;
    CUSTOM(0x060) = BYTES_PER_LINE;
    CUSTOM(0x058) = 20 << 6 | 2;
    while (CUSTOM(0x002) & 0x4000) {
    }
}

/* A block of 2 words by 16 rows copied into plane 1 at line 150, word 10, shifted right by 4 with the last word's
   low 4 bits masked; a clear of 4 words; and the word 0x8001 filled exclusively and inclusively. */
static void blits(void) {
    volatile u16 *shape = (volatile u16 *)SHAPE;
    for (int n = 0; n < 32; ++n) shape[n] = 0xFFFF;
    for (int n = 0; n < 4; ++n) SCRATCH[n] = 0x5555;
    SCRATCH[0x80] = 0x8001;
    CUSTOM(0x096) = 0x8240;
    blit(0x49F0, 0, 0xFFF0, SHAPE, PLANE_1 + 150 * BYTES_PER_LINE + 20, 0, BYTES_PER_LINE - 4, 16 << 6 | 2);
    RESULTS->dmacon_after_copy = CUSTOM(0x002);
    blit(0x0100, 0, 0xFFFF, 0, 0x1E000, 0, 0, 1 << 6 | 4);
    RESULTS->dmacon_after_clear = CUSTOM(0x002);
    blit(0x09F0, 0x0012, 0xFFFF, 0x1E100, 0x1E102, 0, 0, 1 << 6 | 1);
    blit(0x09F0, 0x000A, 0xFFFF, 0x1E100, 0x1E104, 0, 0, 1 << 6 | 1);
    line();
}

int main(void) {
    RESULTS->marker = 0x414D4721; /* "AMG!" */
    RESULTS->frames = RESULTS->timer_ticks = RESULTS->busy = RESULTS->blits = 0;
    VECTORS[26] = ports_interrupt;
    VECTORS[27] = vertb_interrupt;
    VECTORS[30] = exter_interrupt;
    fill();
    disk_init();
    cia_one_shot();

    const int dual = JOB & DUAL_PLAYFIELD;
    int at = 0;
    copper(&at, 0x180, 0x000);
    copper(&at, 0x0E0, PLANE_1 >> 16);
    copper(&at, 0x0E2, PLANE_1 & 0xFFFF);
    copper(&at, 0x0E4, PLANE_2 >> 16);
    copper(&at, 0x0E6, PLANE_2 & 0xFFFF);
    if (!dual) {
        copper(&at, 0x120, SPRITE >> 16);
        copper(&at, 0x122, SPRITE & 0xFFFF);
    }
    copper(&at, 0x8001, 0xFFFE); /* line 128 */
    copper(&at, 0x180, 0x00F);
    copper(&at, 0xFFFF, 0xFFFE);
    CUSTOM(0x080) = 0;
    CUSTOM(0x082) = 0x3000;

    CUSTOM(0x08E) = 0x2C81;
    CUSTOM(0x090) = 0x2CC1;
    CUSTOM(0x092) = 0x0038;
    CUSTOM(0x094) = 0x00D0;
    CUSTOM(0x100) = dual ? 0x2600 : 0x2200;
    CUSTOM(0x104) = 0;
    CUSTOM(0x108) = 0;
    CUSTOM(0x10A) = 0;
    static const u16 colours[] = {0x000, 0xF00, 0x0F0, 0xFFF, 0, 0, 0, 0, 0, 0xF0F};
    for (int n = 0; n < 10; ++n) CUSTOM(0x180 + 2 * n) = colours[n];
    CUSTOM(0x1A2) = 0xFF0;
    CUSTOM(0x1A4) = 0x0FF;
    CUSTOM(0x1A6) = 0xF0F;

    /* CIA-A's timer A runs on; both time-of-day counters start at 0. */
    CIA_A(TALO) = TIMER_LATCH & 0xFF;
    CIA_A(TAHI) = TIMER_LATCH >> 8;
    CIA_A(ICR) = 0x81;
    CIA_A(CRA) = 0x11;
    for (int n = TODHI; n >= TODLO; --n) {
        CIA_A(n) = 0;
        CIA_B(n) = 0;
    }

    CUSTOM(0x09A) = 0xC040; /* the blitter's interrupt */
    __asm__ volatile("move.w #0x2000, %%sr" ::: "memory");
    if (JOB & BLIT) blits();

    CUSTOM(0x096) = dual ? 0x8380 : 0x83A0; /* DMA: bitplanes, copper, and sprites without the dual playfield */
    CUSTOM(0x09C) = 0x7FFF;
    CUSTOM(0x09A) = 0xE028;
    __asm__ volatile("move.w #0x2000, %%sr" ::: "memory");

    for (;;) {
        RESULTS->cia_a_tod = tod(&CIA_A(TODLO));
        RESULTS->cia_b_tod = tod(&CIA_B(TODLO));
        RESULTS->busy++;
        disk_job(RESULTS->frames);
    }
}
