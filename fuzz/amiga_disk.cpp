// What the Amiga loads: an "adf" disk, whose track under the head disk DMA reads from its sync word and writes one
// sector over with new data, which goes back into the file as the disk is taken out. The disk registers are worked
// from here as a program would, while the processor waits; the machine's time runs only for the transfers and one
// turn of the disk, to its index pulse. A first byte 1 lays the rest over the start of a whole disk, so that short
// inputs reach what a disk of the right size is read for.
#include "fuzz.h"

#include "chips/io/cia6526.h"
#include "core/timer.h"
#include "kept_run.h"
#include "lasting_file.h"
#include "support/scratch.h"
#include "systems/amiga/amiga.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr int CIA_B = 1;
constexpr std::size_t DISK_BYTES = 901'120;
constexpr u16 SYNC = 0x4489;
constexpr u32 READ_AT = 0x40000, WRITE_AT = 0x50000;
/// From the sync word that DMA waits for, more than a sector; and a whole sector, from the filler before its syncs.
constexpr u16 READ_WORDS = 548, SECTOR_WORDS = 544;
constexpr double BYTE_TIME = 16e-6; ///< at the fast rate that the read chooses
/// The longest wait for a sync word, one sector's length, then the words.
constexpr double READ_TIME = (1088 + 2 * READ_WORDS + 16) * BYTE_TIME, WRITE_TIME = (2 * SECTOR_WORDS + 16) * BYTE_TIME;
constexpr double TURN = 11968 * BYTE_TIME; ///< to the first index pulse

// CIA-B's port B, whose lines are low when active.
enum DriveLines : u8 { SIDE = 0x04, SELECT_0 = 0x08, MOTOR = 0x80 };
// DSKLEN, INTREQ and DSKBYTR.
enum : u16 { DMA_ON = 0x8000, WRITE = 0x4000, DSKBLK = 0x0002, WORD_EQUAL = 0x1000 };

void custom_w(u32 offset, u16 value) { amiga::amiga_custom_w(offset / 2, value, 0xFFFF); }

/// A transfer of `length` (with DMA_ON, and WRITE for a write) to or from chip RAM at `at`, begun as DSKLEN
/// is written twice.
void transfer(u32 at, u16 length) {
    custom_w(0x024, 0);
    custom_w(0x020, u16(at >> 16));
    custom_w(0x022, u16(at));
    custom_w(0x09C, DSKBLK);
    custom_w(0x024, length);
    custom_w(0x024, length);
}

bool transfer_done() { return amiga::amiga_custom_r(0x01E / 2, 0xFFFF) & DSKBLK; }

/// The sector that was read, from its filler on, with its first data long's bits turned over and its data checksum
/// made to match, so that it differs from what the file holds and is still whole.
void write_sector(int) {
    if (!transfer_done()) return;
    const u32 info = amiga::chip_word(READ_AT) == SYNC ? READ_AT + 2 : READ_AT;
    const u16 head[] = {0xAAAA, 0xAAAA, SYNC, SYNC};
    for (u32 n = 0; n < 4; ++n) amiga::chip_word_w(WRITE_AT + 2 * n, head[n]);
    for (u32 n = 4; n < SECTOR_WORDS; ++n) amiga::chip_word_w(WRITE_AT + 2 * n, amiga::chip_word(info + 2 * (n - 4)));
    for (const u32 word : {30, 31, 32, 33}) // the checksum's even long, then the data's first odd long
        amiga::chip_word_w(WRITE_AT + 2 * word, amiga::chip_word(WRITE_AT + 2 * word) ^ 0x5555);
    transfer(WRITE_AT, DMA_ON | WRITE | SECTOR_WORDS);
}

/// Watches DSKBYTR until the sync word passes under the head, for at most a sector's length.
void watch_for_sync(int polls) {
    if (amiga::amiga_dskbytr_r() & WORD_EQUAL || polls > 1100) return write_sector(0);
    timer_set(BYTE_TIME, polls + 1, watch_for_sync);
}

/// Drive 0 with its motor on and its lower head, at cylinder 0, reads the track from the sync word on; the rate is
/// chosen first, so that the disk's first turn is a fast one.
void read_track() {
    amiga::chip_word_w(0x78, 0x00F8); // the level 6 vector, to the handler
    amiga::chip_word_w(0x7A, 0x0010);
    cia6526_write(CIA_B, 13, 0x90); // CIA-B's flag interrupt, which the index pulse raises
    custom_w(0x09A, 0xE000);        // and passes on, at level 6
    custom_w(0x09E, 0x7F00);
    custom_w(0x09E, 0x9500); // MFM precompensation, word sync, fast
    // The motor is stopped first, as a reset leaves it turning: so the disk starts from its index at each input,
    // rather than at the angle where the input before left it, under which another sector would come.
    amiga::amiga_drive_control_w(0xFF & ~SELECT_0);
    amiga::amiga_drive_control_w(0xFF & ~MOTOR & ~SELECT_0);
    (void)amiga::amiga_drive_status_r();
    (void)amiga::amiga_drive_status_r();
    custom_w(0x096, 0x8210); // disk DMA on
    amiga::amiga_drive_control_w(0xFF & ~MOTOR & ~SELECT_0 & ~SIDE);
    (void)amiga::amiga_drive_status_r();
    custom_w(0x07E, SYNC);
    transfer(READ_AT, DMA_ON | READ_WORDS);
    timer_set(READ_TIME, 0, [](int) {
        (void)amiga::amiga_dskbytr_r();
        if (transfer_done()) watch_for_sync(0);
    });
}

/// A firmware that only waits, with interrupts on, and its level 6 handler, which takes back CIA-B's interrupt and
/// its request: the stack, the start, STOP #$2000 and a branch back to it; TST.B $BFDD00, MOVE.W #$2000,$DFF09C and
/// RTE.
const std::vector<u8>& firmware() {
    static const std::vector<u8> rom = [] {
        std::vector<u8> bytes(0x80000);
        const u8 code[] = {0x00, 0x08, 0x00, 0x00, 0x00, 0xF8, 0x00, 0x08, 0x4E, 0x72, 0x20,
                           0x00, 0x60, 0xFA, 0x00, 0x00, 0x4A, 0x39, 0x00, 0xBF, 0xDD, 0x00,
                           0x33, 0xFC, 0x20, 0x00, 0x00, 0xDF, 0xF0, 0x9C, 0x4E, 0x73};
        std::ranges::copy(code, bytes.begin());
        return bytes;
    }();
    return rom;
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // The first two tracks of a disk whose bytes count up by three a sector; the rest of it is 0.
    std::vector<u8> laid_over = {1};
    for (std::size_t i = 0; i < 2 * 11 * 512; ++i) laid_over.push_back(u8(i * 3 / 512));
    return {laid_over};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    fuzz::link_lasting_file("bios/amiga/kick13.rom", firmware());
    const bool laid_over = !input.empty() && input[0] == 1;
    if (laid_over) input = input.subspan(1).first(std::min(input.size() - 1, DISK_BYTES));
    write_file("a.adf", input);
    if (laid_over) std::filesystem::resize_file("a.adf", DISK_BYTES);
    kept_run({.arguments = {"amiga", "-flop", "./a.adf"}, .frames = 1000},
             {.at_start = read_track, .seconds = std::max(TURN, READ_TIME + 1100 * BYTE_TIME + WRITE_TIME) + 0.01});
}
