/* A Lisa boot ROM of our own. With the segments that start.s set up, it draws the screen through a segment that leads
   to the top of the RAM, tries the memory unit's other kinds of segment, the user's context and a parity error, talks
   to the keyboard and clock processor through VIA 0, counts vertical retraces, and hands the floppy processor the
   disk job that the test left in the ROM. What it finds goes to 0x20000, which is RAM from 0. */
typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;

/* The I/O space, through segment 0x7E. */
#define IO(offset) (*(volatile u8 *)(0xFC0000 + (offset)))
#define IO16(offset) (*(volatile u16 *)(0xFC0000 + (offset)))
#define SHARED(n) IO(0xC001 + 2 * (n))
#define VIA0(n) IO(0xDC01 + 2 * (n))
#define VIA1(n) IO(0xD801 + 8 * (n))
#define SWITCH(k) ((void)IO(0xE000 + 2 * (k)))
#define VIDEO_LATCH IO16(0xE800)
#define MEMORY_ERROR IO16(0xF000)
#define STATUS IO16(0xF800)

enum Via {
    ORB = 0,
    ORA_HANDSHAKE = 1,
    DDRB = 2,
    DDRA = 3,
    T1_LOW = 4,
    T1_HIGH = 5,
    T2_LOW = 8,
    T2_HIGH = 9,
    ACR = 11,
    PCR = 12,
    IFR = 13,
    IER = 14
};
enum Switch { PARITY_GOOD = 2, PARITY_BAD = 3, RETRACE_OFF = 12, RETRACE_ON = 13, CHECK_OFF = 14, CHECK_ON = 15 };
enum PortB { COPS_RUNS = 0x01, FDC_IRQ = 0x10, COPS_READY = 0x40 };

/* What the test leaves in the ROM. */
struct Job {
    u8 flags;
    u8 track;
    u8 sector;
    u8 parameter; /* a byte for the parameter memory */
    u16 words_per_line;
    u16 lines;
    u8 speed; /* have the floppy processor count the tachometer at two speeds */
    u8 upper_head; /* have it raise the SEL line before it selects a head, which then is the upper one */
};
#define JOB ((const volatile struct Job *)0x3000)
#define RECORD ((const volatile u8 *)0x3100)
/* LEAVE_RUNNING: the floppy processor leaves the motor on after writing, for the end of the run to find. */
/* FULL_QUEUE: the processor may not send for two seconds, while keys fill its queue, then it reads the clock. */
enum {
    READ_SECTOR = 1,
    WRITE_SECTOR = 2,
    WRITE_PARAMETER = 4,
    SET_CLOCK = 8,
    LEAVE_RUNNING = 16,
    MOUSE = 32,
    FULL_QUEUE = 64,
    TONE = 128
};

struct Results {
    u32 marker;
    u32 retraces;
    u16 read_only_word, unused_word, through_read_only;
    u16 user_word, supervisor_word;
    u16 error_address, status_in_nmi, status_after;
    u8 nmi_count, fdc_status, fdc_ready, parameter_seen;
    u8 cops_count;
    u8 cops[128];
    u8 via1_port_b; /* the floppy processor's diagnostic line in bit 6 */
    u8 video_state[56]; /* the video state ROM, a read at a time */
    u16 via_ticks;      /* how far VIA 0's timer 2 counted down in a frame */
    u32 from_ram, from_wrapped_segment; /* what a routine copied to RAM returns, run from two segments */
};
#define RESULTS ((volatile struct Results *)0x20000)

/* The floppy processor's mailbox in the shared RAM, as its own addresses number the bytes. */
enum Mailbox { COMMAND = 0x1E0, TRACK, SECTOR, FDC_STATUS, READY, ACK };
#define TAGS 0x1C0
#define DATA 0x200
#define PARAMETER 0x150

static volatile u8 *const fdc_done = (volatile u8 *)0x20100;

/* ---- Interrupts. */

void level1(void) {
    if (!(STATUS & 0x04)) { /* a vertical retrace */
        ++RESULTS->retraces;
        if (RESULTS->retraces == 10) {
            VIA0(T2_LOW) = 0xFF;
            VIA0(T2_HIGH) = 0xFF;
        } else if (RESULTS->retraces == 11) {
            const u8 low = VIA0(T2_LOW);
            RESULTS->via_ticks = (u16)(0xFFFF - (VIA0(T2_HIGH) << 8 | low));
        }
        SWITCH(RETRACE_OFF);
        SWITCH(RETRACE_ON);
    }
    if (VIA0(ORB) & FDC_IRQ) {
        SHARED(ACK) = 1;
        while (VIA0(ORB) & FDC_IRQ) {
        }
        *fdc_done = 1;
    }
}

/* CB2, which drives the speaker, high or low, and CA2 low. */
static volatile u8 *const speaker_high = (volatile u8 *)0x20101;

void level2(void) {
    if (VIA0(IFR) & 0x40) { /* timer 1: the speaker's half period */
        (void)VIA0(T1_LOW);
        *speaker_high = (u8)!*speaker_high;
        VIA0(PCR) = *speaker_high ? 0xED : 0xCD;
    }
    if (VIA0(IFR) & 0x02) {
        /* Port A turns to an input to take the byte; that also ends a command. */
        VIA0(DDRA) = 0;
        const u8 byte = VIA0(ORA_HANDSHAKE);
        if (RESULTS->cops_count < sizeof RESULTS->cops) RESULTS->cops[RESULTS->cops_count++] = byte;
    }
}

void parity_error(void) {
    RESULTS->error_address = MEMORY_ERROR;
    RESULTS->status_in_nmi = STATUS;
    ++RESULTS->nmi_count;
    SWITCH(CHECK_OFF);
}

static void interrupts_on(void) { __asm__ volatile("move.w #0x2000, %sr"); }

/* ---- The screen: 720 x 364 on the Lisa, 608 x 431 on the Macintosh XL, a bit a pixel with no gap between lines. */

static u16 screen_word(int w, int y, int words) {
    const u16 value = y < 100 ? (w < words / 2 ? 0xFFFF : 0x0000) : y < 200 ? 0xAAAA : ((y >> 3) & 1 ? 0xFFFF : 0);
    return w == words - 1 ? value | 0x0001 : value;
}

static void draw(void) {
    VIDEO_LATCH = 0x3E; /* 0x1F0000 */
    volatile u16 *screen = (volatile u16 *)0x200000;
    const int words = JOB->words_per_line;
    for (int y = 0; y < JOB->lines; ++y)
        for (int w = 0; w < words; ++w) *screen++ = screen_word(w, y, words);
    /* Through a read-only segment onto the same RAM: nothing changes. */
    *(volatile u16 *)0x080000 = 0x1234;
}

/* ---- The memory unit. */

extern void user_mode_write(void);

static void segments(void) {
    RESULTS->read_only_word = *(volatile u16 *)0x080000; /* the marker, through segment 4 */
    *(volatile u16 *)0x080000 = 0x4444;
    RESULTS->through_read_only = *(volatile u16 *)0x020000;
    *(volatile u16 *)0x0A0000 = 0x5555;
    RESULTS->unused_word = *(volatile u16 *)0x0A0000;
    *(volatile u16 *)0x060000 = 0x5355; /* the supervisor's segment 3 */
    user_mode_write();
    interrupts_on();
    RESULTS->supervisor_word = *(volatile u16 *)0x060000;
    RESULTS->user_word = *(volatile u16 *)0x050000; /* RAM 0x30000, through segment 2 */
}

/* The video state ROM lies above the boot ROM in segment 0, which is of the special kind. */
static void video_state(void) {
    for (int i = 0; i < 56; ++i) RESULTS->video_state[i] = (u8)(*(volatile u16 *)0x008000 >> 8);
}

/* A routine of start.s copied to RAM 0x8000, which segment 1 shows at 0x28000 and segment 7, from RAM 0x1F0000 on,
   at 0xF8000, where its addresses have gone past the end of the RAM. */
extern const u8 ram_routine[], ram_routine_end[];

static void run_from_ram(void) {
    volatile u8 *copy = (volatile u8 *)0x028000;
    for (const u8 *p = ram_routine; p < ram_routine_end; ++p) *copy++ = *p;
    RESULTS->from_ram = ((u32(*)(void))0x028000)();
    RESULTS->from_wrapped_segment = ((u32(*)(void))0x0F8000)();
}

static void parity(void) {
    volatile u16 *word = (volatile u16 *)0x045000; /* RAM 0x25000 */
    SWITCH(PARITY_BAD);
    *word = 0x7777;
    SWITCH(PARITY_GOOD);
    SWITCH(CHECK_ON);
    (void)*word;
    for (volatile int i = 0; i < 20000 && !RESULTS->nmi_count; ++i) {
    }
    RESULTS->status_after = STATUS;
    (void)*word; /* the check is off: no second error */
    for (volatile int i = 0; i < 20000; ++i) {
    }
    *word = 0; /* a good word again */
}

/* ---- The keyboard and clock processor. */

static void wait_cops(int count) {
    for (volatile int i = 0; i < 400000 && RESULTS->cops_count < count; ++i) {
    }
}

/* A command is taken at the processor's next poll, which it spends 20 microseconds on: port A is an output until then. */
static void cops_command(u8 command) {
    VIA0(ORA_HANDSHAKE) = command;
    VIA0(DDRA) = 0xFF;
    while (VIA0(ORB) & COPS_READY) {
    }
    while (!(VIA0(ORB) & COPS_READY)) {
    }
    VIA0(DDRA) = 0;
}

static void cops(void) {
    VIA0(ORB) = COPS_RUNS;
    VIA0(DDRB) = COPS_RUNS;
    VIA0(PCR) = 0x0D; /* CA1 on its rising edge, CA2 low: the processor may send */
    VIA0(IER) = 0x82; /* CA1 */
    VIA0(ORA_HANDSHAKE) = 0x80;
    VIA0(DDRA) = 0xFF; /* port A's bit 0 an output, so that port B's bit 0 works the reset line */
    VIA0(ORB) = 0;     /* the processor's reset line held, */
    wait_cops(1);
    VIA0(ORB) = COPS_RUNS; /* and let go */
    wait_cops(4);
    cops_command(0x02); /* read the clock */
    wait_cops(11);
}

static void wait_retraces(u32 count) {
    const u32 start = RESULTS->retraces;
    while (RESULTS->retraces - start < count) {
    }
}

/* Day 123 of year 5, 23:59:58.0, with the timer at 2 seconds; three seconds later the clock is read again. */
static const u8 clock_digits[16] = {0, 0, 0, 0, 2, 5, 1, 2, 3, 2, 3, 5, 9, 5, 8, 0};

static void set_clock(void) {
    cops_command(0x28);
    for (int i = 0; i < 16; ++i) cops_command((u8)(0x10 | clock_digits[i]));
    cops_command(0x23); /* the clock and the timer run */
    wait_retraces(180);
    cops_command(0x02);
}

/* ---- The floppy processor. */

static void disk_job(void) {
    for (volatile int i = 0; i < 100000 && SHARED(READY) != 0x5A; ++i) {
    }
    RESULTS->fdc_ready = SHARED(READY);
    RESULTS->via1_port_b = VIA1(ORB);
    SHARED(TRACK) = JOB->track;
    SHARED(SECTOR) = JOB->sector;
    if (JOB->flags & WRITE_SECTOR) {
        for (int i = 0; i < 12; ++i) SHARED(TAGS + i) = RECORD[i];
        for (int i = 0; i < 512; ++i) SHARED(DATA + i) = RECORD[12 + i];
    }
    *fdc_done = 0;
    SHARED(COMMAND) = JOB->speed ? 3
                                 : (u8)((JOB->flags & WRITE_SECTOR ? 2 : 1) | (JOB->flags & LEAVE_RUNNING ? 0x80 : 0) |
                                        (JOB->upper_head ? 0x40 : 0));
    while (!*fdc_done) {
    }
    RESULTS->fdc_status = SHARED(FDC_STATUS);
}

int main(void) {
    volatile u8 *clear = (volatile u8 *)RESULTS;
    for (unsigned i = 0; i < sizeof(struct Results); ++i) clear[i] = 0;
    RESULTS->marker = 0x4C495341;
    RESULTS->parameter_seen = SHARED(PARAMETER);
    if (JOB->flags & WRITE_PARAMETER) SHARED(PARAMETER) = JOB->parameter;
    draw();
    segments();
    video_state();
    run_from_ram();
    parity();
    cops();
    SWITCH(RETRACE_ON);
    if (JOB->flags & SET_CLOCK) set_clock();
    if (JOB->flags & FULL_QUEUE) {
        VIA0(PCR) = 0x0F; /* CA2 high */
        wait_retraces(120);
        cops_command(0x02);
        VIA0(PCR) = 0x0D;
    }
    if (JOB->flags & MOUSE) cops_command(0x7C);
    if (JOB->flags & TONE) { /* timer 1 running free with a period of 497 + 3 cycles: 1,000 half periods a second at 500 kHz */
        VIA0(ACR) = 0x40;
        VIA0(T1_LOW) = 497 & 0xFF;
        VIA0(T1_HIGH) = 497 >> 8;
        VIA0(IER) = 0xC0;
    } /* a mouse report every 16 ms while it moves */
    if (JOB->flags & (READ_SECTOR | WRITE_SECTOR) || JOB->speed) disk_job();
    /* The keyboard's bytes keep coming in through the interrupt. */
    for (;;) {
    }
}
