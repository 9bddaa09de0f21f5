// The Amiga's four floppy drives and their "adf" disks: dumps of the eleven 512-byte sectors of each of 160 tracks.
// The track under the head is kept as the MFM stream that the disk controller reads, and turns under the head
// once a revolution; disk DMA reads it from a sync word onwards or writes over it, and a written track goes back
// into the file, sector by sector, when the head leaves it, the motor stops, the disk is taken out, the run ends, or
// a second or two after the writing stops. A write that only told the log of itself, as a drive that reads alone
// would take it, would raise the same interrupt as one that was done, and the program would count as saved what
// was lost: so a disk whose file can be written takes the write, and one that cannot reads as protected.
#include "systems/amiga/amiga.h"

#include "base/bits.h"
#include "base/log.h"
#include "core/autosave.h"
#include "core/timer.h"
#include "files/file.h"
#include "media/image.h"
#include "video/screen.h"

#include <algorithm>
#include <cstring>

namespace amiga {
namespace {

constexpr int DRIVES = 4;
constexpr int CYLINDERS = 80, HEADS = 2, SECTORS = 11, SECTOR_BYTES = 512;
constexpr u32 TRACK_DATA = SECTORS * SECTOR_BYTES;                   // 5632 bytes of a track in the file
constexpr u32 DISK_BYTES = CYLINDERS * HEADS * TRACK_DATA;           // 901,120
constexpr u32 MFM_SECTOR = 1088, TRACK_BYTES = SECTORS * MFM_SECTOR; // 11,968 bytes a revolution
constexpr u32 MFM_DATA_BITS = 0x55555555;
constexpr u16 STANDARD_SYNC = 0x4489;

// A sector on the disk, by its offset from the filler before it.
constexpr u32 SYNC_AT = 4, INFO_AT = 8, HEADER_SUM_AT = 48, DATA_SUM_AT = 56, DATA_AT = 64;

// CIA-B's port B.
enum DriveControl : u8 { STEP = 0x01, DIRECTION = 0x02, SIDE = 0x04, SELECT = 0x78, MOTOR = 0x80 };
// CIA-A's port A: the drive status lines, low when true.
enum DriveStatus : u8 { CHANGE = 0x04, PROTECT = 0x08, TRACK0 = 0x10, READY = 0x20 };
// ADKCON.
enum Adkcon : u16 { FAST = 0x0100, WORDSYNC = 0x0400 };
// DSKLEN.
enum Dsklen : u16 { LENGTH = 0x3FFF, WRITE = 0x4000, DMAON = 0x8000 };
// DSKBYTR.
enum Dskbytr : u16 { WORDEQUAL = 0x1000, WRITING = 0x2000, DMA_RUNNING = 0x4000, BYTE_READY = 0x8000 };

constexpr u32 DSKPTH = 0x020, DSKLEN = 0x024, DSKSYNC = 0x07E, ADKCON = 0x09E;

struct Drive {
    ImageSlot* image = nullptr;
    FileHandle* file = nullptr;
    bool motor = false;
    bool write_protected = true; ///< as the file is: a disk that cannot be written is protected
    bool no_disk = false;
    int cylinder = 0;
    std::array<u8, TRACK_BYTES> track{};
    int cached_track = -1;
    std::array<u8, TRACK_DATA> sectors{}; ///< what the file holds for the cached track
    bool dirty = false;                   ///< the stream was written since it was built
    Timer revolution;
    bool turning = false;
    u32 position = 0;      ///< noted at the last DMA start or DSKBYTR read
    u32 transfer_from = 0; ///< where the last DMA began, which no read of DSKBYTR moves
};

struct Floppy {
    std::array<Drive, DRIVES> drives;
    u8 selection = 0xF; ///< low for each selected drive, bit 0 for drive 0
    bool direction = false, step = true, ready = true;
    int side = 1;
    bool dma_waiting = false; ///< DSKLEN began a transfer while disk DMA was off in DMACON
} floppy;

CustomRegisters& regs() { return amiga_state.custom; }

Drive& drive_of(const ImageSlot& image) {
    return floppy.drives[std::size_t(std::clamp(image_index_in_device(image), 0, DRIVES - 1))];
}

bool selected(int n) { return !(floppy.selection >> n & 1); }

/// The drive that DMA and DSKBYTR talk to: the highest-numbered one selected.
Drive* dma_drive() {
    for (int n = DRIVES - 1; n >= 0; --n)
        if (selected(n)) return &floppy.drives[std::size_t(n)];
    return nullptr;
}

int drive_number(const Drive& drive) { return int(&drive - floppy.drives.data()); }

double byte_time() { return regs().at(ADKCON) & FAST ? time_in_usec(16) : time_in_usec(32); }

// ---- The turning disk.

u32 position_of(const Drive& drive) {
    if (!drive.turning) {
        logerror("Rev timer not started on drive %d, cant get position!\n", drive_number(drive));
        return 0;
    }
    return u32(timer_timeelapsed(drive.revolution) / byte_time()) % TRACK_BYTES;
}

void start_turning(Drive& drive) {
    if (drive.turning) {
        logerror("Revolution timer started twice?!\n");
        return;
    }
    timer_adjust(drive.revolution, TRACK_BYTES * byte_time(), drive_number(drive));
    drive.turning = true;
}

void stop_turning(Drive& drive) {
    if (!drive.turning) {
        logerror("Revolution timer never started?!\n");
        return;
    }
    timer_adjust(drive.revolution, TIME_NEVER, drive_number(drive));
    drive.turning = false;
}

/// The index hole passes: a pulse on CIA-B's flag input, and the next revolution at the speed of this moment.
void index_pulse(int n) {
    amiga_cia_b_flag();
    timer_adjust(floppy.drives[std::size_t(n & (DRIVES - 1))].revolution, TRACK_BYTES * byte_time(), n);
}

// ---- The MFM track.

// The places of a sector's longs are constants within it, and so are never checked.
u32 be32_at(std::span<const u8> bytes, u32 at) { return load_be<u32>(bytes.data() + at); }

void put_be32(std::span<u8> bytes, u32 at, u32 value) { store_be<u32>(bytes.data() + at, value); }

/// A long as two: its odd bits, then its even bits, each in the data positions of a long.
void put_split(std::span<u8> bytes, u32 odd_at, u32 even_at, u32 value) {
    put_be32(bytes, odd_at, value >> 1 & MFM_DATA_BITS);
    put_be32(bytes, even_at, value & MFM_DATA_BITS);
}

u32 join(u32 odd, u32 even) { return (odd & MFM_DATA_BITS) << 1 | (even & MFM_DATA_BITS); }

/// The checksum of a run of MFM longs: their XOR, in the data positions.
u32 mfm_sum(std::span<const u8> bytes, u32 from, u32 to) {
    u32 sum = 0;
    for (u32 at = from; at < to; at += 4) sum ^= be32_at(bytes, at);
    return sum & MFM_DATA_BITS;
}

/// One sector as the controller reads it; the clock positions stay 0, as nothing here reads them. A checksum has
/// only even bits, so its odd half is 0 in the data positions, as a decoder takes it.
void build_sector(std::span<u8> out, int track, int sector, std::span<const u8> data) {
    std::fill(out.begin(), out.end(), 0xAA);
    put_be32(out, SYNC_AT, u32(STANDARD_SYNC) << 16 | STANDARD_SYNC);
    const u32 info = 0xFF000000 | u32(track & 0xFF) << 16 | u32(sector) << 8 | u32(SECTORS - sector);
    put_split(out, INFO_AT, INFO_AT + 4, info);
    for (u32 n = 0; n < SECTOR_BYTES / 4; ++n)
        put_split(out, DATA_AT + 4 * n, DATA_AT + SECTOR_BYTES + 4 * n, be32_at(data, 4 * n));
    put_split(out, HEADER_SUM_AT, HEADER_SUM_AT + 4, mfm_sum(out, INFO_AT, HEADER_SUM_AT));
    put_split(out, DATA_SUM_AT, DATA_SUM_AT + 4, mfm_sum(out, DATA_AT, MFM_SECTOR));
}

void build_track(Drive& drive, int track) {
    for (int s = 0; s < SECTORS; ++s)
        build_sector(std::span(drive.track).subspan(u32(s) * MFM_SECTOR, MFM_SECTOR), track, s,
                     std::span(drive.sectors).subspan(u32(s) * SECTOR_BYTES, SECTOR_BYTES));
}

/// The sectors of the cached track found in the stream with both checksums right; each one whose data differ from
/// the file goes into it. A sector that cannot be read back keeps what the file holds. False when a write failed.
bool write_back(Drive& drive) {
    if (!drive.dirty || drive.cached_track < 0 || !drive.file) return true;
    // The circle of the track laid out straight, with as much of its start again after its end as a sector that
    // begins at the end reaches.
    std::array<u8, TRACK_BYTES + MFM_SECTOR> circle;
    std::ranges::copy(drive.track, circle.begin());
    std::copy_n(drive.track.begin(), MFM_SECTOR, circle.begin() + TRACK_BYTES);
    const auto sync_at = [&](u32 at) {
        return circle[at] == STANDARD_SYNC >> 8 && circle[at + 1] == (STANDARD_SYNC & 0xFF);
    };
    bool done = true;
    for (u32 at = 0; at < TRACK_BYTES; ++at) {
        // The last sync word before a sector's info long; the sector begins 6 bytes before it.
        const void* first = std::memchr(circle.data() + at, STANDARD_SYNC >> 8, TRACK_BYTES - at);
        if (!first) break;
        at = u32(static_cast<const u8*>(first) - circle.data());
        if (!sync_at(at) || sync_at(at + 2)) continue;
        const u32 start = (at + TRACK_BYTES + 2 - INFO_AT) % TRACK_BYTES;
        const std::span<const u8> mfm = std::span(circle).subspan(start, MFM_SECTOR);
        const auto long_at = [&](u32 odd_at, u32 even_at) { return join(be32_at(mfm, odd_at), be32_at(mfm, even_at)); };
        const u32 info = long_at(INFO_AT, INFO_AT + 4);
        const int track = int(info >> 16 & 0xFF), sector = int(info >> 8 & 0xFF);
        if (info >> 24 != 0xFF || track != (drive.cached_track & 0xFF) || sector >= SECTORS) continue;
        if (long_at(HEADER_SUM_AT, HEADER_SUM_AT + 4) != mfm_sum(mfm, INFO_AT, HEADER_SUM_AT) ||
            long_at(DATA_SUM_AT, DATA_SUM_AT + 4) != mfm_sum(mfm, DATA_AT, MFM_SECTOR))
            continue;
        std::array<u8, SECTOR_BYTES> data;
        for (u32 n = 0; n < SECTOR_BYTES / 4; ++n)
            put_be32(data, 4 * n, long_at(DATA_AT + 4 * n, DATA_AT + SECTOR_BYTES + 4 * n));
        const std::span<u8> kept = std::span(drive.sectors).subspan(u32(sector) * SECTOR_BYTES, SECTOR_BYTES);
        if (std::ranges::equal(data, kept)) continue;
        if (kalp_fwrite_at(*drive.file, u64(drive.cached_track) * TRACK_DATA + u64(sector) * SECTOR_BYTES, data))
            std::ranges::copy(data, kept.begin());
        else
            done = false;
    }
    if (done) drive.dirty = false;
    return done;
}

/// A write-back that fails keeps the track dirty, to be tried again until the head leaves it; the user hears of it
/// once.
void flush(Drive& drive) {
    if (!write_back(drive) && drive.image) image_write_failed(*drive.image);
}

/// Brings the track under the head into the buffer. Missing bytes of a short file read as zeros.
void convert_track(Drive& drive) {
    if (drive.no_disk) return;
    if (!drive.file) {
        drive.no_disk = true;
        return;
    }
    const int track = drive.cylinder * 2 + floppy.side;
    if (track == drive.cached_track) return;
    flush(drive);
    if (!kalp_fseek(*drive.file, s64(track) * TRACK_DATA)) {
        logerror("FDC: kalp_fseek failed!\n");
        drive.file = nullptr;
        drive.no_disk = true;
        drive.cached_track = -1;
        return;
    }
    drive.sectors.fill(0);
    kalp_fread(*drive.file, drive.sectors);
    build_track(drive, track);
    drive.cached_track = track;
    drive.dirty = false;
}

void forget_disk(Drive& drive) {
    drive.file = nullptr;
    drive.image = nullptr;
    drive.cached_track = -1;
    drive.dirty = false;
    drive.write_protected = true;
}

void reset_lines() {
    floppy.selection = 0xF;
    floppy.direction = false;
    floppy.side = 1;
    floppy.step = true;
    floppy.ready = true;
}

// ---- Disk DMA.

/// Whole when its time has passed: the words between DSKPT and DSKLEN's length, to chip RAM or onto the disk.
void dma_done(int n) {
    Drive& drive = floppy.drives[std::size_t(n & (DRIVES - 1))];
    if (drive.no_disk) return;
    // The drive would store what its buffer holds and raise the interrupt even when the file could not be reached
    // again, handing an old track over as this one; here such a transfer stores nothing and does not end.
    convert_track(drive);
    if (drive.no_disk) return;
    CustomRegisters& r = regs();
    const u32 words = r.at(DSKLEN) & LENGTH, pointer = r.pointer(DSKPTH);
    u32 at = drive.transfer_from;
    if (r.at(DSKLEN) & WRITE) {
        // A protected disk lets the transfer run, and keeps what it had.
        if (drive.write_protected) {
            logerror("Write to a write-protected disk\n");
        } else {
            for (u32 w = 0; w < words; ++w, at = (at + 2) % TRACK_BYTES) {
                const u16 word = chip_word(pointer + 2 * w);
                drive.track[at] = u8(word >> 8);
                drive.track[(at + 1) % TRACK_BYTES] = u8(word);
            }
            drive.dirty = words != 0 || drive.dirty;
        }
    } else {
        for (u32 w = 0; w < words; ++w, at = (at + 2) % TRACK_BYTES)
            chip_word_w(pointer + 2 * w, u16(drive.track[at] << 8 | drive.track[(at + 1) % TRACK_BYTES]));
    }
    amiga_request(DSKBLK);
}

bool disk_dma_on() { return (regs().at(DMACON) & (DMAEN | DSKEN)) == (DMAEN | DSKEN); }

/// Disk DMA takes its slots only while DMACON lets it, with both the master switch and the disk's own bit on: either
/// bit alone could be taken to start a transfer, but the chip gives the disk no slots then, and a transfer begun
/// before both are on waits for them.
void start_transfer() {
    CustomRegisters& r = regs();
    floppy.dma_waiting = !disk_dma_on();
    if (floppy.dma_waiting) return;
    Drive* found = dma_drive();
    if (!found) {
        logerror("Disk DMA started with no drive selected!\n");
        return;
    }
    Drive& drive = *found;
    if (drive.no_disk) return;
    // A drive found empty here still looks for the sync word in what its buffer holds; its transfer then ends with
    // nothing stored and no interrupt.
    convert_track(drive);
    drive.position = position_of(drive);
    const u32 words = r.at(DSKLEN) & LENGTH;
    u32 bytes = 2 * words;
    // A write begins where the head is; a read may wait for the sync word.
    if (!(r.at(DSKLEN) & WRITE) && r.at(ADKCON) & WORDSYNC) {
        const u16 sync = r.at(DSKSYNC);
        if (sync != STANDARD_SYNC) logerror("Attempting to read a non-standard SYNC\n");
        u32 skipped = 0;
        for (; skipped < TRACK_BYTES; ++skipped) {
            const u32 at = (drive.position + skipped) % TRACK_BYTES;
            if (drive.track[at] == sync >> 8 && drive.track[(at + 1) % TRACK_BYTES] == (sync & 0xFF)) break;
        }
        if (skipped == TRACK_BYTES) {
            logerror("SYNC not found on track!\n");
            return;
        }
        drive.position = (drive.position + skipped + 2) % TRACK_BYTES;
        bytes += skipped;
    }
    drive.transfer_from = drive.position;
    timer_set(bytes * byte_time(), drive_number(drive), dma_done);
}

std::span<const u8> track_contents(int n) { return floppy.drives[std::size_t(n)].track; }
void flush_drive(int n) { flush(floppy.drives[std::size_t(n)]); }

} // namespace

// ---- The device.

void device_init_amiga_fdc(ImageSlot& image) {
    Drive& drive = drive_of(image);
    timer_remove(drive.revolution);
    drive = {};
    drive.track.fill(0xAA);
    drive.revolution = timer_alloc(index_pulse, TimerLife::run);
    reset_lines();
}

/// Only a whole double-density disk is taken: a shorter file is damaged, and a longer one is a disk these drives
/// cannot read. The drive's own load would take a file of any size, and find the sectors past its end missing.
bool device_load_amiga_fdc(ImageSlot& image, FileHandle& file) {
    const u64 size = kalp_fsize(file);
    if (size == 0) return image_refuse(image, "the disk image is empty");
    if (size != DISK_BYTES)
        return image_refuse(image,
                            "an adf disk holds 80 cylinders of two tracks of 11 sectors: 901,120 bytes, not %llu",
                            static_cast<unsigned long long>(size));
    Drive& drive = drive_of(image);
    flush(drive);
    drive.image = &image;
    drive.file = &file;
    drive.no_disk = false;
    drive.cached_track = -1;
    drive.dirty = false;
    drive.write_protected = !image_is_writable(image);
    reset_lines();
    autosave_watch({.contents = track_contents, .save = flush_drive, .unit = drive_number(drive)});
    return true;
}

/// The drive tells of the change at once, and never reads the file again.
void device_unload_amiga_fdc(ImageSlot& image) {
    Drive& drive = drive_of(image);
    autosave_forget(flush_drive, drive_number(drive));
    flush(drive);
    forget_disk(drive);
    drive.no_disk = true;
}

void amiga_floppy_flush() {
    for (Drive& drive : floppy.drives) flush(drive);
}

// ---- The CIA lines.

void amiga_drive_control_w(u8 value) {
    const u8 selection = value >> 3 & 0xF;
    if (selection != floppy.selection) floppy.ready = false;
    floppy.selection = selection;
    floppy.side = value & SIDE ? 0 : 1;
    floppy.direction = value & DIRECTION;
    const bool step = value & STEP;
    if (step != floppy.step) {
        floppy.step = step;
        if (!step)
            for (int n = 0; n < DRIVES; ++n) {
                if (!selected(n)) continue;
                Drive& drive = floppy.drives[std::size_t(n)];
                drive.cylinder = std::clamp(drive.cylinder + (floppy.direction ? -1 : 1), 0, CYLINDERS - 1);
            }
    }
    for (int n = 0; n < DRIVES; ++n) {
        if (!selected(n)) continue;
        Drive& drive = floppy.drives[std::size_t(n)];
        const bool on = !(value & MOTOR);
        if (on && !drive.motor) {
            drive.position = 0;
            start_turning(drive);
        } else if (!on && drive.motor) {
            stop_turning(drive);
            flush(drive);
        }
        drive.motor = on;
    }
    set_led_status(1, floppy.drives[0].motor);
    set_led_status(2, floppy.drives[1].motor);
}

u8 amiga_drive_status_r() {
    u8 lines = READY | TRACK0 | PROTECT | CHANGE;
    for (int n = 0; n < DRIVES; ++n) {
        if (!selected(n)) continue;
        const Drive& drive = floppy.drives[std::size_t(n)];
        if (drive.motor) {
            if (floppy.ready) lines &= ~READY;
            floppy.ready = true;
        } else if (!drive.no_disk) {
            lines &= ~READY;
        }
        if (drive.cylinder == 0) lines &= ~TRACK0;
        if (drive.write_protected) lines &= ~PROTECT;
        if (drive.no_disk) lines &= ~CHANGE;
    }
    return lines;
}

// ---- The disk registers.

u16 amiga_dskbytr_r() {
    CustomRegisters& r = regs();
    u16 value =
        u16((r.at(DSKLEN) & DMAON && r.at(DMACON) & DSKEN ? DMA_RUNNING : 0) | (r.at(DSKLEN) & WRITE ? WRITING : 0));
    Drive* drive = dma_drive();
    if (!drive || drive->no_disk) return value;
    // The read that finds the drive empty still gives the byte under the head, of what the buffer holds; from then
    // on the drive has no disk, and the byte is gone.
    convert_track(*drive);
    const u32 p = position_of(*drive);
    const u8 byte = drive->track[p], next = drive->track[(p + 1) % TRACK_BYTES];
    const u16 sync = r.at(DSKSYNC);
    if (byte == sync >> 8 && next == (sync & 0xFF)) value |= WORDEQUAL;
    if (p != drive->position) value |= BYTE_READY;
    drive->position = p;
    return u16(value | byte);
}

/// The second write is stored before the transfer that it starts, which then takes its length and direction from it.
/// As first described the transfer started before the store, timed by the first write's length; programs write the
/// same value twice.
void amiga_dsklen_w(u16 data) {
    CustomRegisters& r = regs();
    const bool second = data & r.at(DSKLEN) & DMAON;
    r.at(DSKLEN) = data;
    floppy.dma_waiting = false;
    if (second) start_transfer();
}

void amiga_disk_dmacon_w() {
    if (floppy.dma_waiting && regs().at(DSKLEN) & DMAON && disk_dma_on()) start_transfer();
}

void amiga_disk_dma_reset() { floppy.dma_waiting = false; }

} // namespace amiga
