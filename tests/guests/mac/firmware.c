/* A Macintosh program in the ROM. It takes the overlay away through the VIA, fills the screen and the sound buffer,
   reads and writes the clock, and does the disk job that the test left at 0x41F000: it reads a track's bytes as the
   IWM gives them and writes one sector's data field after its address field. What it finds goes to 0x10000. */
typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;

#define VIA(n) (*(volatile u8 *)(0xEFE1FE + (n) * 0x200))
#define ORB 0
#define ORA_HANDSHAKE 1
#define DDRB 2
#define DDRA 3
#define SR 10
#define ACR 11
#define IFR 13
#define IWM(n) (*(volatile u8 *)(0xDFE1FF + (n) * 0x200))

/* Port A: volume 7, the main sound buffer, no overlay, SEL low, the main screen. */
#define PORT_A_MAIN 0x4F
#define SEL 0x20
#define SCREEN_MAIN 0x40
/* Port B: clock data, clock, clock enable (low selects), sound off. */
#define RTC_DATA 0x01
#define RTC_CLOCK 0x02
#define RTC_OFF 0x04

struct Job {
    u8 flags;
    u8 cylinder;
    u8 head;
    u8 cylinder_byte; /* the address field's first two disk bytes, of the sector to write */
    u8 sector_byte;
    u8 clock_value;
    u16 read_length;
    u16 write_length;
    u8 split; /* switch to the alternate screen in the middle of every frame */
    u8 eject; /* with LEAVE_RUNNING: then have the drive eject the disk */
};
#define JOB ((const volatile struct Job *)0x41F000)
#define WRITE_BYTES ((const volatile u8 *)0x41F100)
/* LEAVE_RUNNING: after writing, select the other head and leave the motor on, for the end of the run to find. */
enum { READ_TRACK = 1, WRITE_SECTOR = 2, ALTERNATE_SCREEN = 4, WRITE_CLOCK = 8, LEAVE_RUNNING = 16, KEYBOARD = 32, MOUSE = 64, IWM_REGISTERS = 128 };

struct Results {
    u32 marker;
    u32 frame_pairs;
    u32 ram_size;
    u8 vectors[8];
    u8 sense[8];
    u8 seconds_first, seconds_later, parameter0, found;
};
#define RESULTS ((volatile struct Results *)0x10000)
#define TRACK_COPY ((volatile u8 *)0x20000)
/* The keyboard's answers to the model and test commands, how many key codes followed, and those codes. */
#define KEYS ((volatile u8 *)0x10040)
/* Mouse events: X, X to the right, Y, Y upwards; then words read through the repeats of RAM and ROM, and the SCSI
   controller's registers. */
#define MOUSE_COUNTS ((volatile u32 *)0x10080)
#define WINDOWS ((volatile u16 *)0x100A0)
#define SCC_READ(n) (*(volatile u8 *)(0x800000 + 2 * (n)))
#define SCC_WRITE(n) (*(volatile u8 *)(0xA00001 + 2 * (n)))
#define SCC_B_CONTROL 0
#define SCC_A_CONTROL 1

/* The program's variables, in RAM: the ROM holds no data section that it could write. */
struct Ports {
    u8 a, b;
};
#define PORTS ((volatile struct Ports *)0x10100)
#define port_a (PORTS->a)
#define port_b (PORTS->b)

static void set_a(u8 value) { VIA(ORA_HANDSHAKE) = port_a = value; }
static void set_b(u8 value) { VIA(ORB) = port_b = value; }

static void wait_frame_pair(void) {
    while (!(VIA(IFR) & 0x02)) {
    }
    VIA(IFR) = 0x02;
}

/* ---- The clock: a command byte clocked in, then a byte in or out. */

static void clock_out(u8 byte) {
    for (int bit = 7; bit >= 0; --bit) {
        const u8 data = (byte >> bit) & 1;
        set_b((port_b & ~(RTC_DATA | RTC_CLOCK)) | data | RTC_CLOCK);
        set_b(port_b & ~RTC_CLOCK);
        set_b(port_b | RTC_CLOCK);
    }
}

static u8 clock_in(void) {
    u8 byte = 0;
    VIA(DDRB) = 0x86;
    for (int bit = 0; bit < 8; ++bit) {
        set_b(port_b & ~RTC_CLOCK);
        byte = (u8)(byte << 1 | (VIA(ORB) & RTC_DATA));
        set_b(port_b | RTC_CLOCK);
    }
    VIA(DDRB) = 0x87;
    return byte;
}

static void clock_select(int on) { set_b(on ? port_b & ~RTC_OFF : port_b | RTC_OFF); }

static u8 clock_read(u8 command) {
    clock_select(1);
    clock_out(command);
    const u8 value = clock_in();
    clock_select(0);
    return value;
}

static void clock_write(u8 command, u8 value) {
    clock_select(1);
    clock_out(command);
    clock_out(value);
    clock_select(0);
}

/* ---- The drive, through the IWM: lines CA0 to CA2 and SEL choose a register, LSTRB acts on it. */

static void lines(int ca2, int ca1, int ca0, int sel) {
    (void)IWM(ca0 ? 1 : 0);
    (void)IWM(ca1 ? 3 : 2);
    (void)IWM(ca2 ? 5 : 4);
    set_a(sel ? port_a | SEL : port_a & ~SEL);
}

static void command(int ca2, int ca1, int ca0) {
    lines(ca2, ca1, ca0, 0);
    (void)IWM(7);
    (void)IWM(6);
}

static u8 sense(int ca2, int ca1, int ca0, int sel) {
    lines(ca2, ca1, ca0, sel);
    (void)IWM(13);
    const u8 status = IWM(14);
    (void)IWM(12);
    return status >> 7;
}

static u8 next_byte(void) { return IWM(12); }

static int find_address_field(void) {
    for (int tries = 0; tries < 40000; ++tries) {
        if (next_byte() != 0xD5 || next_byte() != 0xAA || next_byte() != 0x96) continue;
        if (next_byte() != JOB->cylinder_byte || next_byte() != JOB->sector_byte) continue;
        for (int i = 0; i < 3; ++i) next_byte();
        if (next_byte() == 0xDE && next_byte() == 0xAA) return 1;
    }
    return 0;
}

static void disk_job(void) {
    (void)IWM(9);  /* the motor's line on */
    (void)IWM(10); /* the first drive */
    (void)IWM(14);
    (void)IWM(12);
    volatile u8 *sense_out = RESULTS->sense;
    sense_out[0] = sense(0, 0, 0, 1); /* 0: a disk is in place */
    sense_out[1] = sense(0, 0, 1, 1); /* 0: write-protected */
    sense_out[2] = sense(1, 1, 0, 0); /* 1: two heads */
    command(0, 1, 0);                 /* motor on */
    command(0, 0, 0);                 /* towards the higher cylinders */
    for (int i = 0; i < JOB->cylinder; ++i) command(0, 0, 1);
    sense_out[3] = sense(0, 1, 0, 1); /* 0 at cylinder 0 */
    sense(1, 0, 0, JOB->head);        /* the head */
    if (JOB->flags & READ_TRACK)
        for (int i = 0; i < JOB->read_length; ++i) TRACK_COPY[i] = next_byte();
    if (JOB->flags & WRITE_SECTOR) {
        RESULTS->found = (u8)find_address_field();
        if (RESULTS->found) {
            (void)IWM(13);
            for (int i = 0; i < JOB->write_length; ++i) IWM(15) = WRITE_BYTES[i];
            (void)IWM(14);
            (void)IWM(12);
        }
    }
    if (JOB->flags & LEAVE_RUNNING) {
        /* The other head, chosen by a read of the status alone: a read of the data register would take the drive to
           that head's track and put the written one back at once. */
        lines(1, 0, 0, !JOB->head);
        (void)IWM(13);
        (void)IWM(14);
        IWM(12) = 0;
        if (JOB->eject) {
            command(1, 1, 1);
            sense_out[4] = sense(0, 0, 0, 1); /* 1: no disk now */
        }
        return;
    }
    command(1, 1, 0); /* motor off */
}

/* The IWM's status and handshake registers: what each step reads goes to 0x10060. */
#define IWM_SEEN ((volatile u8 *)0x10060)

static u8 iwm_status(void) {
    (void)IWM(13);
    const u8 value = IWM(14);
    (void)IWM(12);
    return value;
}

static void iwm_job(void) {
    lines(0, 0, 0, 0);
    (void)IWM(10);
    (void)IWM(9);
    IWM_SEEN[0] = iwm_status(); /* enabled, mode 0x1F */
    (void)IWM(8);
    IWM_SEEN[1] = iwm_status(); /* the mode's bit 2: off at once, and the drive no longer answers */
    (void)IWM(13);
    IWM(15) = 0xFB; /* the mode, since the drive is off */
    (void)IWM(14);
    IWM_SEEN[2] = iwm_status();
    (void)IWM(9);
    (void)IWM(8);
    IWM_SEEN[3] = iwm_status(); /* the line is off, the drive still turns */
    for (int i = 0; i < 35; ++i) wait_frame_pair();
    IWM_SEEN[4] = iwm_status(); /* a second later it has stopped */
    (void)IWM(9);
    (void)IWM(8);
    (void)IWM(9); /* on again before the second is out */
    for (int i = 0; i < 35; ++i) wait_frame_pair();
    IWM_SEEN[5] = iwm_status();
    /* The handshake register, with CA1 and LSTRB high, then with CA1 low. */
    (void)IWM(3);
    (void)IWM(7);
    (void)IWM(15);
    for (int i = 0; i < 10; ++i) IWM_SEEN[8 + i] = IWM(12);
    (void)IWM(2);
    (void)IWM(15);
    IWM_SEEN[18] = IWM(12);
    (void)IWM(14);
}

/* ---- The keyboard: a command byte shifted out, then the shift register turned round for the answer. */

static u8 keyboard(u8 byte) {
    VIA(ACR) = 0x1C;
    VIA(SR) = byte;
    VIA(IFR) = 0x04;
    VIA(ACR) = 0x0C;
    while (!(VIA(IFR) & 0x04)) {
    }
    VIA(IFR) = 0x04;
    return VIA(SR);
}

/* Inquiries for ever; each answer but "nothing changed" goes into the list. */
static void keyboard_job(void) {
    KEYS[0] = keyboard(0x16);
    KEYS[1] = keyboard(0x36);
    KEYS[2] = 0;
    for (;;) {
        const u8 code = keyboard(0x10);
        if (code != 0x7B && KEYS[2] < 60) {
            KEYS[3 + KEYS[2]] = code;
            KEYS[2] = (u8)(KEYS[2] + 1);
        }
    }
}

/* ---- The mouse, whose every step raises the SCC's interrupt; register 2 of channel B says which axis. */

void mouse_event(void) {
    (void)SCC_READ(SCC_B_CONTROL); /* whatever was chosen before, the next write chooses a register */
    SCC_WRITE(SCC_B_CONTROL) = 2;
    const u8 status = SCC_READ(SCC_B_CONTROL);
    const u8 port_b_now = VIA(ORB);
    if (status == 0x0A) {
        ++MOUSE_COUNTS[0];
        if (port_b_now & 0x10) ++MOUSE_COUNTS[1];
    } else {
        ++MOUSE_COUNTS[2];
        if (port_b_now & 0x20) ++MOUSE_COUNTS[3];
    }
    SCC_WRITE(SCC_A_CONTROL) = 0x10; /* reset the external and status interrupts */
}

extern void scc_interrupt(void);

static void mouse_job(void) {
    for (int i = 0; i < 4; ++i) MOUSE_COUNTS[i] = 0;
    *(volatile u32 *)0x68 = (u32)scc_interrupt;
    __asm__ volatile("move.w #0x2100, %sr");
}

static void read_windows(u32 size) {
    *(volatile u16 *)0 = 0x1357;
    WINDOWS[0] = *(volatile u16 *)0x41FFFE;
    WINDOWS[1] = *(volatile u16 *)0x43FFFE;
    WINDOWS[2] = *(volatile u16 *)0x600000;
    WINDOWS[3] = *(volatile u16 *)0x680000;
    WINDOWS[4] = *(volatile u16 *)0x080000;
    if (size == 0x400000) {
        *(volatile u8 *)0x580011 = 0x80; /* the initiator command: reset the bus */
        WINDOWS[5] = *(volatile u16 *)0x580040;
        WINDOWS[6] = *(volatile u16 *)0x580050;
    }
}

/* ---- The screen and the sound. */

static void split_job(void) {
    for (;;) {
        while (!(VIA(ORB) & 0x40)) {
        }
        set_a(port_a | SCREEN_MAIN);
        while (VIA(ORB) & 0x40) {
        }
        for (volatile int i = 0; i < 500; ++i) {
        }
        set_a(port_a & ~SCREEN_MAIN);
    }
}

static u8 screen_byte(int x, int y) {
    u8 value = y < 100 ? (x < 32 ? 0xFF : 0x00) : y < 200 ? 0xAA : ((y >> 3) & 1 ? 0xFF : 0x00);
    return x == 63 ? value | 0x01 : value;
}

static void fill_screens(u32 ram_size) {
    volatile u8 *main_screen = (volatile u8 *)(ram_size - 0x5900);
    volatile u8 *alternate = (volatile u8 *)(ram_size - 0xD900);
    for (int y = 0; y < 342; ++y)
        for (int x = 0; x < 64; ++x) {
            main_screen[y * 64 + x] = screen_byte(x, y);
            alternate[y * 64 + x] = 0x0F;
        }
}

/* No division: Debian's libgcc for this target wants a 68020. A square wave of 74 lines: 22,200 / 74 = 300 Hz. */
static void fill_sound(u32 ram_size) {
    volatile u16 *buffer = (volatile u16 *)(ram_size - 0x300);
    int phase = 0;
    for (int line = 0; line < 370; ++line) {
        buffer[line] = (u16)((phase < 37 ? 0xC0 : 0x40) << 8);
        if (++phase == 74) phase = 0;
    }
}

static u32 ram_size(void) {
    volatile u32 *low = (volatile u32 *)0, *repeat = (volatile u32 *)0x80000;
    *low = 0x12345678;
    *repeat = 0x9ABCDEF0;
    return *low == 0x9ABCDEF0 ? 0x80000 : 0x400000;
}

int main(void) {
    VIA(DDRA) = 0x7F;
    set_a(PORT_A_MAIN);
    VIA(DDRB) = 0x87;
    set_b(RTC_OFF | RTC_CLOCK);
    for (int i = 0; i < 8; ++i) RESULTS->vectors[i] = ((volatile u8 *)0)[i];
    const u32 size = ram_size();
    RESULTS->ram_size = size;
    fill_screens(size);
    fill_sound(size);
    if (JOB->flags & ALTERNATE_SCREEN) set_a(port_a & ~SCREEN_MAIN);

    RESULTS->seconds_first = clock_read(0x81);
    if (JOB->flags & WRITE_CLOCK) {
        clock_write(0x35, 0x00);
        clock_write(0x41, JOB->clock_value);
    }
    RESULTS->parameter0 = clock_read(0xC1);
    if (JOB->flags & (READ_TRACK | WRITE_SECTOR)) disk_job();
    RESULTS->marker = 0x4D414321;
    read_windows(size);
    if (JOB->flags & KEYBOARD) keyboard_job();
    if (JOB->flags & MOUSE) mouse_job();
    if (JOB->flags & IWM_REGISTERS) iwm_job();
    if (JOB->split) split_job();
    for (int i = 0; i < 70; ++i) {
        wait_frame_pair();
        RESULTS->frame_pairs = (u32)(i + 1);
    }
    RESULTS->seconds_later = clock_read(0x81);
    for (;;) {
        wait_frame_pair();
        ++RESULTS->frame_pairs;
    }
}
