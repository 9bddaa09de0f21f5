/* The disk job: drive 0 is selected with its motor on, seeks a cylinder and reads a track by disk DMA from its sync
   word; it may then write one sector of it back with new data, in MFM with its clock bits, and may read again later,
   after the test has had time to change the disk. The job's bytes follow the job byte at 0xFFF000; what the job
   finds goes to 0x300. */
typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;

#define CUSTOM(offset) (*(volatile u16*)(0xDFF000 + (offset)))
#define CIA_A_PRA (*(volatile u8*)0xBFE001)
#define CIA_B_PRB (*(volatile u8*)0xBFD100)

#define JOB ((const volatile u8*)0xFFF000)
enum { READ = 4, WRITE = 8, READ_AGAIN = 16, MOTOR_OFF = 32, WATCH_DSKBYTR = 64 };
enum { CYLINDER = 1, HEAD = 2, SECTOR = 3, WORDS = 4, START_FRAME = 6, AGAIN_FRAME = 7, AGAIN_CYLINDER = 8,
       AGAIN_HEAD = 9, POINTER_HIGH = 10, DMA = 11 };
/* The job's DMA byte, when not 0: which of DMACON's master switch and disk DMA the read has on. */
enum { MASTER_ON = 1, DISK_ON = 2 };

struct DiskResults {
    u8 status_first, status_second; /* CIA-A's port A: just after the selection, and once more */
    u16 dskbytr;
    u32 reads, writes;
    u8 status_at_cylinder; /* once the seek is done */
    u16 dskbytr_sync;      /* DSKBYTR as the sync word passes under the head, after the read */
    u32 index_pulses;      /* on CIA-B's flag input, from the selection on */
    u32 index_at[2];       /* at frames 70 and 130 */
};
#define RESULTS ((volatile struct DiskResults*)0x300)

#define BUFFER 0x40000
#define TRACK_BYTES 11968
#define SECTOR_BYTES 1088

enum { STEP = 0x01, DIRECTION = 0x02, SIDE = 0x04, SELECT_0 = 0x08, MOTOR = 0x80 };
enum { TRACK_0 = 0x10, READY = 0x20 };

/* In RAM, as the ROM holds no data. */
struct DiskState {
    u8 lines;
    u8 done, again_done;
};
#define STATE ((volatile struct DiskState*)0x380)
#define LINES (STATE->lines)

static void drive_lines(u8 value) {
    LINES = value;
    CIA_B_PRB = value;
}

static void step(int inward) {
    const u8 direction = inward ? (u8)(LINES & ~DIRECTION) : (u8)(LINES | DIRECTION);
    drive_lines(direction | STEP);
    drive_lines(direction & ~STEP);
    drive_lines(direction | STEP);
}

static void seek(int cylinder, int head) {
    drive_lines((u8)((LINES & ~SIDE) | (head ? 0 : SIDE)));
    for (int n = 0; n < 100 && (CIA_A_PRA & TRACK_0); ++n) step(0);
    for (int n = 0; n < cylinder; ++n) step(1);
}

/* DSKPT: the buffer, or where the job's pointer byte says. The job may have DSKBYTR read while the transfer runs. */
static void transfer(u16 length) {
    CUSTOM(0x024) = 0;
    CUSTOM(0x020) = JOB[POINTER_HIGH] ? JOB[POINTER_HIGH] : BUFFER >> 16;
    CUSTOM(0x022) = BUFFER & 0xFFFF;
    CUSTOM(0x09C) = 0x0002;
    CUSTOM(0x024) = length;
    CUSTOM(0x024) = length;
    while (!(CUSTOM(0x01E) & 0x0002))
        if (JOB[0] & WATCH_DSKBYTR) (void)CUSTOM(0x01A);
    CUSTOM(0x09C) = 0x0002;
    CUSTOM(0x024) = 0;
}

void disk_index(u8 icr) {
    if (icr & 0x10) RESULTS->index_pulses++;
}

/* Polls DSKBYTR until it sees the sync word, for at most a few revolutions. */
static void watch_for_sync(void) {
    for (u32 n = 0; n < 200000; ++n) {
        const u16 value = CUSTOM(0x01A);
        if (value & 0x1000) {
            RESULTS->dskbytr_sync = value;
            return;
        }
    }
}

static void read_track(void) {
    CUSTOM(0x09E) = 0x7F00;
    CUSTOM(0x09E) = 0x9500; /* MFM precompensation, word sync, fast */
    CUSTOM(0x07E) = 0x4489;
    transfer((u16)(0x8000 | (JOB[WORDS] << 8 | JOB[WORDS + 1])));
    RESULTS->dskbytr = CUSTOM(0x01A);
    RESULTS->reads++;
}

/* The buffer as the circle of one revolution that the read started on. */
static volatile u8* const track = (volatile u8*)BUFFER;

/* Any place from 0 to two revolutions. */
static u32 wrapped(u32 at) { return at >= TRACK_BYTES ? at - TRACK_BYTES : at; }

static u32 get_long(u32 at) {
    u32 value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | track[wrapped(wrapped(at + i))];
    return value;
}

static void put_long(u32 at, u32 value) {
    for (int i = 0; i < 4; ++i) track[wrapped(wrapped(at + i))] = (u8)(value >> (24 - 8 * i));
}

/* The clock bits of MFM: set between two data bits that are both 0; `before` is the data bit that precedes. */
static u32 with_clocks(u32 data, u32 before) {
    const u32 neighbours = data << 1 | data >> 1 | before << 31;
    return data | (~neighbours & 0xAAAAAAAA);
}

/* Byte i of the new data is 0xA5 XOR (i times 7), in 8 bits. */
static u32 new_data(int n) {
    u32 value = 0;
    for (int i = 0; i < 4; ++i) {
        const u8 index = (u8)(n * 4 + i);
        value = value << 8 | (u8)(0xA5 ^ (u8)((index << 3) - index));
    }
    return value;
}

/* Sector `wanted` of the buffer gets new data and its checksum; then the whole revolution goes back. */
static void write_sector(int wanted) {
    for (u32 at = 0; at < TRACK_BYTES; at += 2) {
        if (get_long(at) >> 16 != 0x4489 || (get_long(at + 2) >> 16) == 0x4489) continue;
        const u32 info = get_long(at + 2), even = get_long(at + 6);
        const u32 value = (info & 0x55555555) << 1 | (even & 0x55555555);
        if ((int)(value >> 8 & 0xFF) != wanted) continue;
        const u32 sector = at + TRACK_BYTES + 2 - 8; /* the filler before the sync words */
        u32 sum = 0, before = 0;
        for (int half = 0; half < 2; ++half)
            for (int n = 0; n < 128; ++n) {
                const u32 data = half ? new_data(n) & 0x55555555 : new_data(n) >> 1 & 0x55555555;
                const u32 coded = with_clocks(data, before);
                before = data & 1;
                put_long(sector + 64 + half * 512 + 4 * n, coded);
                sum ^= coded;
            }
        sum &= 0x55555555;
        put_long(sector + 56, with_clocks(sum >> 1 & 0x55555555, 0));
        put_long(sector + 60, with_clocks(sum & 0x55555555, 0));
        transfer(0xC000 | TRACK_BYTES / 2);
        RESULTS->writes++;
        return;
    }
}

/* CIA-B's timer A in one-shot mode, started by the write of its high byte alone: its control register as the write
   leaves it and once the timer has run out. */
struct OneShot {
    u8 started, expired;
    u16 polls;
    u8 cia_a_pra, cia_a_prb, cia_b_pra; /* read back: see cia_one_shot */
};
#define ONE_SHOT ((volatile struct OneShot*)0x3A0)
#define CIA_B(n) (*(volatile u8*)(0xBFD000 + (n)*0x100))

void cia_one_shot(void) {
    (void)CIA_B(13);
    CIA_B(14) = 0x08;
    CIA_B(4) = 1000 & 0xFF;
    CIA_B(5) = 1000 >> 8;
    ONE_SHOT->started = CIA_B(14);
    u16 polls = 0;
    while (!(CIA_B(13) & 0x01) && polls < 60000) ++polls;
    ONE_SHOT->polls = polls;
    ONE_SHOT->expired = CIA_B(14);
    /* The ports read back their outputs: CIA-A's port A with the LED off, its port B half outputs, and CIA-B's port
       A all outputs. */
    *(volatile u8*)0xBFE001 = 0x02;
    ONE_SHOT->cia_a_pra = *(volatile u8*)0xBFE001;
    *(volatile u8*)0xBFE301 = 0x0F;
    *(volatile u8*)0xBFE101 = 0xA5;
    ONE_SHOT->cia_a_prb = *(volatile u8*)0xBFE101;
    *(volatile u8*)0xBFE301 = 0x00;
    CIA_B(0) = 0x5A;
    ONE_SHOT->cia_b_pra = CIA_B(0);
}

void disk_init(void) {
    LINES = 0xFF;
    STATE->done = STATE->again_done = 0;
    RESULTS->reads = RESULTS->writes = 0;
    RESULTS->dskbytr_sync = 0;
    RESULTS->index_pulses = RESULTS->index_at[0] = RESULTS->index_at[1] = 0;
}

void disk_job(u32 frames) {
    const u8 job = JOB[0];
    if (frames == 70) RESULTS->index_at[0] = RESULTS->index_pulses;
    if (frames == 130) RESULTS->index_at[1] = RESULTS->index_pulses;
    if (!(job & READ) || STATE->again_done) return;
    if (!STATE->done) {
        if (frames < JOB[START_FRAME]) return;
        STATE->done = 1;
        *(volatile u8*)0xBFDD00 = 0x90; /* CIA-B's flag interrupt: the index pulse */
        drive_lines((u8)(0xFF & ~MOTOR & ~SELECT_0));
        RESULTS->status_first = CIA_A_PRA;
        RESULTS->status_second = CIA_A_PRA;
        if (JOB[DMA]) {
            CUSTOM(0x096) = 0x0210;
            CUSTOM(0x096) = 0x8000 | (JOB[DMA] & MASTER_ON ? 0x0200 : 0) | (JOB[DMA] & DISK_ON ? 0x0010 : 0);
        } else {
            CUSTOM(0x096) = 0x8210;
        }
        seek(JOB[CYLINDER], JOB[HEAD]);
        RESULTS->status_at_cylinder = CIA_A_PRA;
        read_track();
        watch_for_sync();
        if (job & WRITE) write_sector(JOB[SECTOR]);
        if (job & MOTOR_OFF) drive_lines(LINES | MOTOR);
        if (!(job & READ_AGAIN)) STATE->again_done = 1;
        return;
    }
    if (frames < JOB[AGAIN_FRAME]) return;
    STATE->again_done = 1;
    drive_lines((u8)(LINES & ~MOTOR));
    seek(JOB[AGAIN_CYLINDER], JOB[AGAIN_HEAD]);
    read_track();
}
