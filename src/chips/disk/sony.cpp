// The Sony 3.5-inch drives and the GCR track format of their disks.
#include "chips/disk/sony.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "core/autosave.h"
#include "core/cpu.h"
#include "core/timer.h"
#include "files/file.h"
#include "media/formats/gcr_6and2.h"
#include "media/formats/sony_gcr.h"
#include "media/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int DRIVES = 2;
constexpr int CYLINDERS = 80, ZONE_CYLINDERS = 16;
constexpr int SECTORS_PER_TRACK[] = {12, 11, 10, 9, 8};
constexpr int ZONE_RPM[] = {500, 550, 600, 675, 750};
constexpr u32 RAW_SECTOR_BYTES = 800;
constexpr u64 SINGLE_SIDED_BYTES = 409'600, DOUBLE_SIDED_BYTES = 819'200;
constexpr u8 SINGLE_SIDED_FORMAT = 0x02, DOUBLE_SIDED_FORMAT = 0x22;

// DiskCopy 4.2.
constexpr u32 HEADER_BYTES = 84;
constexpr u32 DATA_CHECKSUM = 72;
constexpr u16 HEADER_MAGIC = 0x0100;

enum Flag : u16 {
    OUTSIDE_SPEED = 0x01,
    DISK_SWITCHED = 0x02,
    WRITE_PROTECTED = 0x04,
    MOTOR_ON = 0x08,
    STEP_DOWN = 0x10, ///< towards cylinder 0
    UPPER_HEAD = 0x20,
    TWO_HEADS = 0x40,
    TWO_SIDED_DISK = 0x80,
};

enum Line : u8 { CA0 = 0x01, CA1 = 0x02, CA2 = 0x04, LSTRB = 0x08 };

struct Drive {
    ImageSlot* image = nullptr;
    FileHandle* file = nullptr;
    bool disk_copy = false;
    u32 tag_offset = 0; ///< 0 when the image has no tags
    u16 flags = 0;
    int cylinder = 0;
    bool loaded = false; ///< the buffer holds the track that it was read from
    int loaded_cylinder = 0, loaded_head = 0;
    bool dirty = false;
    bool written = false; ///< something went into the file since it was mounted
    bool checksums_cleared = false;
    std::vector<u8> track;
    u32 byte_index = 0;
    int bit_index = 0; ///< 0 is the most significant bit
    u8 format = 0;
};

struct Sony {
    u8 lines = 0;
    bool sel = false;
    bool enabled = false;
    int which = 0;
    int speed = 0;
    std::array<Drive, DRIVES> drives;
};

Sony sony;

int sectors_per_track(int cylinder) { return SECTORS_PER_TRACK[cylinder / ZONE_CYLINDERS]; }

int first_block_of_cylinder(int cylinder) {
    int block = 0;
    for (int c = 0; c < cylinder; ++c) block += sectors_per_track(c);
    return block;
}

/// The first block of a track; nothing for the upper head of a single-sided disk in a drive of two heads. A drive of
/// one head reads its one side whichever head the lines select.
std::optional<int> first_block(const Drive& drive, int cylinder, int head) {
    const int block = first_block_of_cylinder(cylinder);
    if (drive.flags & TWO_SIDED_DISK) return 2 * block + (head ? sectors_per_track(cylinder) : 0);
    if (head && drive.flags & TWO_HEADS) return std::nullopt;
    return block;
}

u64 data_offset(const Drive& drive, int block) { return (drive.disk_copy ? HEADER_BYTES : 0) + u64(block) * 512; }

// ---- The bit stream.

int next_bit(Drive& drive) {
    const int bit = drive.track[drive.byte_index] >> (7 - drive.bit_index) & 1;
    if (++drive.bit_index == 8) {
        drive.bit_index = 0;
        drive.byte_index = (drive.byte_index + 1) % drive.track.size();
    }
    return bit;
}

/// The drive's latch waits for a byte whose top bit is set, as the disk's sync bytes expect.
u8 stream_read(Drive& drive) {
    const std::size_t length = drive.track.size();
    const u32 next = u32((drive.byte_index + 1) % length);
    unsigned value = drive.track[drive.byte_index];
    if (drive.bit_index) value = (value << drive.bit_index | drive.track[next] >> (8 - drive.bit_index)) & 0xFF;
    drive.byte_index = next;
    // A track without a single 1 bit would never give a byte: one turn of the disk is enough to know.
    for (std::size_t bits = 0; !(value & 0x80) && bits < 8 * length; ++bits)
        value = (value << 1 | next_bit(drive)) & 0xFF;
    return u8(value);
}

void stream_write(Drive& drive, u8 value) {
    const std::size_t length = drive.track.size();
    const u32 next = u32((drive.byte_index + 1) % length);
    if (drive.bit_index == 0) {
        drive.track[drive.byte_index] = value;
    } else {
        const int shift = drive.bit_index;
        const u8 low_mask = u8(0xFF >> shift);
        drive.track[drive.byte_index] = u8((drive.track[drive.byte_index] & ~low_mask) | (value >> shift));
        drive.track[next] = u8((drive.track[next] & low_mask) | (value << (8 - shift) & 0xFF));
    }
    drive.byte_index = next;
}

// ---- The track format.

constexpr u8 GAP[] = {0xFF, 0xFF, 0x3F, 0xCF, 0xF3, 0xFC, 0xFF};
constexpr u8 ADDRESS_PROLOGUE[] = {0xD5, 0xAA, 0x96}, ADDRESS_EPILOGUE[] = {0xDE, 0xAA};
constexpr u8 DATA_PROLOGUE[] = {0xD5, 0xAA, 0xAD}, DATA_EPILOGUE[] = {0xDE, 0xAA, 0xFF};
constexpr int LEADING_GAPS = 7;

u8 side_value(const Drive& drive, int cylinder, int head) {
    return u8((drive.flags & TWO_SIDED_DISK && head ? 0x20 : 0) | (cylinder >= 64 ? 0x01 : 0));
}

void put(Drive& drive, std::span<const u8> bytes) {
    for (const u8 byte : bytes) stream_write(drive, byte);
}

void put_value(Drive& drive, unsigned value) { stream_write(drive, GCR_6AND2_WRITE[value & 0x3F]); }

void put_sector(Drive& drive, int cylinder, int head, int sector, const SonyRecord& record) {
    for (int i = 0; i < LEADING_GAPS; ++i) put(drive, std::span(GAP).first(6));
    stream_write(drive, 0xFF);
    put(drive, ADDRESS_PROLOGUE);
    const unsigned side = side_value(drive, cylinder, head);
    put_value(drive, unsigned(cylinder));
    put_value(drive, unsigned(sector));
    put_value(drive, side);
    put_value(drive, drive.format);
    put_value(drive, (unsigned(cylinder) ^ unsigned(sector) ^ side ^ drive.format));
    put(drive, ADDRESS_EPILOGUE);
    put(drive, GAP);
    put(drive, DATA_PROLOGUE);
    put_value(drive, unsigned(sector));
    const SonyNibbles nibbles = sony_nibblize(record);
    for (const u8 value : nibbles.values) put_value(drive, value);
    for (const u8 value : nibbles.checksum) put_value(drive, value);
    put(drive, DATA_EPILOGUE);
}

bool load_track(Drive& drive) {
    const int cylinder = drive.cylinder, head = drive.flags & UPPER_HEAD ? 1 : 0;
    const int spt = sectors_per_track(cylinder);
    const std::optional<int> block = first_block(drive, cylinder, head);
    if (!block) return false;

    std::vector<u8> data(std::size_t(spt) * 512), tags(std::size_t(spt) * SONY_TAG_BYTES);
    if (!kalp_fread_at(*drive.file, data_offset(drive, *block), data)) return false;
    if (drive.tag_offset && !kalp_fread_at(*drive.file, drive.tag_offset + u64(*block) * SONY_TAG_BYTES, tags))
        return false;

    const u32 byte_index = drive.byte_index;
    const int bit_index = drive.bit_index;
    drive.track.assign(std::size_t(spt) * RAW_SECTOR_BYTES, 0xFF);
    drive.loaded = true;
    drive.dirty = false;
    drive.byte_index = 0;
    drive.bit_index = 0;
    for (int sector = 0; sector < spt; ++sector) {
        SonyRecord record;
        std::copy_n(tags.begin() + sector * SONY_TAG_BYTES, SONY_TAG_BYTES, record.begin());
        std::copy_n(data.begin() + sector * 512, 512, record.begin() + SONY_TAG_BYTES);
        put_sector(drive, cylinder, head, sector, record);
    }
    // The disk keeps turning while the head moves: the new track goes on from the same angle.
    drive.byte_index = u32(byte_index % drive.track.size());
    drive.bit_index = bit_index;
    drive.loaded_cylinder = cylinder;
    drive.loaded_head = head;
    return true;
}

/// Reads the stream for the sectors that were written; each one found goes back into the image, at the track it
/// was loaded from, whatever head is selected now. Going by the selected head would fail the write-back of a
/// single-sided disk's track while the upper head is selected, although the buffer's place on the disk is known:
/// a disk that left the drive then would lose what was written to it. Sectors that cannot be found keep what the
/// image holds.
bool write_back(Drive& drive) {
    if (!drive.loaded || !drive.dirty) return true;
    const int cylinder = drive.loaded_cylinder, head = drive.loaded_head;
    const int spt = sectors_per_track(cylinder);
    const u8 side = side_value(drive, cylinder, head);
    const std::optional<int> block = first_block(drive, cylinder, head);
    if (!block) return false;

    std::vector<SonyRecord> records(static_cast<std::size_t>(spt));
    std::vector<bool> found(static_cast<std::size_t>(spt));
    const u32 byte_index = drive.byte_index;
    const int bit_index = drive.bit_index;
    drive.byte_index = 0;
    drive.bit_index = 0;

    const std::size_t limit = 2 * drive.track.size();
    std::size_t count = 0;
    auto read = [&] {
        ++count;
        return stream_read(drive);
    };
    auto expect = [&](std::span<const u8> bytes) {
        for (const u8 byte : bytes)
            if (read() != byte) return false;
        return true;
    };
    auto value = [&] { return GCR_6AND2_READ[read()]; };

    while (count < limit) {
        if (read() != ADDRESS_PROLOGUE[0] || !expect(std::span(ADDRESS_PROLOGUE).subspan(1))) continue;
        if (value() != (cylinder & 0x3F)) continue;
        const u8 sector = value();
        if (sector >= spt) continue;
        if (value() != side) continue;
        const u8 format = value();
        if (value() != ((cylinder ^ sector ^ side ^ format) & 0x3F)) continue;
        if (!expect(ADDRESS_EPILOGUE)) continue;
        u8 byte = read();
        while (byte == 0xFF && count < limit) byte = read();
        if (byte != DATA_PROLOGUE[0]) {
            logerror("sony_put_track(): lost bit slip mark!\n");
            continue;
        }
        if (!expect(std::span(DATA_PROLOGUE).subspan(1)) || value() != sector) continue;
        std::array<u8, SONY_VALUES> values;
        for (u8& v : values) v = value();
        records[sector] = sony_denibblize(values);
        for (int i = 0; i < 7; ++i) read();
        found[sector] = true;
    }
    drive.byte_index = u32(byte_index % drive.track.size());
    drive.bit_index = bit_index;

    bool missing = false;
    for (int sector = 0; sector < spt; ++sector) {
        if (found[sector]) continue;
        logerror("sony_put_track(): aaarrgh, sector %d was not found, track %d is corrupt!\n", sector, cylinder);
        missing = true;
    }
    if (missing) {
        logerror("sony_put_track(): raw track data dump :\n");
        for (std::size_t i = 0; i < drive.track.size(); ++i)
            logerror(i % 32 == 31 ? "%02X \n" : "%02X ", drive.track[i]);
        logerror(drive.track.size() % 32 == 0 ? "\n" : "\n\n");
    }

    bool done = true;
    for (int sector = 0; sector < spt; ++sector) {
        if (!found[sector]) continue;
        const SonyRecord& record = records[sector];
        const int number = *block + sector;
        if (drive.tag_offset)
            done &= kalp_fwrite_at(*drive.file, drive.tag_offset + u64(number) * SONY_TAG_BYTES,
                                   std::span(record).first(SONY_TAG_BYTES));
        done &= kalp_fwrite_at(*drive.file, data_offset(drive, number), std::span(record).subspan(SONY_TAG_BYTES));
        drive.written = true;
    }
    if (done) drive.dirty = false;
    return done;
}

/// A write-back that fails keeps the track dirty, to be tried again; the user hears of it once, also when the disk
/// leaves the drive, where a silent failure would lose what the guest wrote without a word.
bool flush(Drive& drive) {
    if (write_back(drive)) return true;
    if (drive.image) image_write_failed(*drive.image);
    return false;
}

// ---- The drive's side of the IWM.

bool answering() { return sony.enabled && (sony.lines & (CA1 | LSTRB)) != (CA1 | LSTRB); }

Drive& current() { return sony.drives[sony.which]; }

/// The buffer for the track under the head, or nothing.
Drive* track_under_head(bool writing) {
    if (!answering()) return nullptr;
    Drive& drive = current();
    if (!drive.file || (writing && drive.flags & WRITE_PROTECTED) || drive.cylinder >= CYLINDERS) return nullptr;
    const int head = drive.flags & UPPER_HEAD ? 1 : 0;
    if (drive.loaded && drive.loaded_cylinder == drive.cylinder && drive.loaded_head == head) return &drive;
    if (drive.loaded && drive.dirty && !flush(drive)) return nullptr;
    if (!load_track(drive)) {
        drive.loaded = false;
        return nullptr;
    }
    return &drive;
}

int rotation_speed(const Drive& drive) {
    return drive.flags & OUTSIDE_SPEED ? sony.speed : ZONE_RPM[drive.cylinder / ZONE_CYLINDERS];
}

/// Sixty pulses a turn.
int tachometer(const Drive& drive) {
    const double pulses = timer_get_time() * (rotation_speed(drive) / 60.0) * 60 * 2;
    return int(std::fmod(std::trunc(pulses), 2.0));
}

int register_number() {
    return (sony.lines & CA2 ? 8 : 0) | (sony.lines & CA1 ? 4 : 0) | (sony.lines & CA0 ? 2 : 0) | (sony.sel ? 1 : 0);
}

/// Puts what was written into the file. DiskCopy's checksums no longer hold for a disk that was written, and are set
/// to 0; one that was not keeps its file as it was, checksums and all, rather than having them cleared at every
/// unload of a writable disk, which would change a file that the guest only read.
void write_through(Drive& drive) {
    if (drive.loaded && drive.dirty) flush(drive);
    if (drive.disk_copy && drive.written && !(drive.flags & WRITE_PROTECTED) && !drive.checksums_cleared) {
        constexpr std::array<u8, 8> ZEROS{};
        drive.checksums_cleared = kalp_fwrite_at(*drive.file, DATA_CHECKSUM, ZEROS);
        if (!drive.checksums_cleared && drive.image) image_write_failed(*drive.image);
    }
}

void unload(Drive& drive) {
    if (drive.file) write_through(drive);
    drive.file = nullptr;
    drive.image = nullptr;
    drive.loaded = false;
    drive.dirty = false;
    drive.track = {};
}

int drive_number(const ImageSlot& image) { return std::clamp(image_index_in_device(image), 0, DRIVES - 1); }

/// A track written with the motor left running reaches the disk a little after the writing stops.
std::span<const u8> track_contents(int drive) { return sony.drives[drive].track; }
void flush_drive(int drive) {
    if (sony.drives[drive].file) write_through(sony.drives[drive]);
}

bool load(ImageSlot& image, FileHandle& file, int options) {
    Drive& drive = sony.drives[drive_number(image)];
    unload(drive);
    drive = {};
    const u16 drive_flags =
        u16((options & SONY_OUTSIDE_SPEED ? OUTSIDE_SPEED : 0) | (options & SONY_800K ? TWO_HEADS : 0));
    drive.flags = drive_flags;

    const u64 file_size = kalp_fsize(file);
    std::array<u8, HEADER_BYTES> header{};
    const bool whole_header = kalp_fread_at(file, 0, header);
    ByteReader reader(header);
    const u8 name_length = reader.byte();
    reader.skip(63);
    const u32 data_size = reader.be32(), tag_size = reader.be32();
    reader.skip(9);
    const u8 format = reader.byte();
    const u16 magic = reader.be16();
    // The header's sizes are 32 bits, so a file of 4 GiB or more is no DiskCopy file, whatever they add up to.
    const bool disk_copy = whole_header && name_length <= 63 && magic == HEADER_MAGIC && file_size < (u64(1) << 32) &&
                           file_size == u64(data_size) + tag_size + HEADER_BYTES;
    const u64 size = disk_copy ? data_size : file_size;

    if (size == SINGLE_SIDED_BYTES && !(options & SONY_400K))
        return image_refuse(image, "this drive takes no 400 KB disks");
    if (size == DOUBLE_SIDED_BYTES && !(options & SONY_800K))
        return image_refuse(image, "this drive takes no 800 KB disks");
    if (size != SINGLE_SIDED_BYTES && size != DOUBLE_SIDED_BYTES)
        return image_refuse(image, "a disk image holds 409,600 or 819,200 bytes, or is a DiskCopy 4.2 file of one");

    drive.image = &image;
    drive.file = &file;
    drive.disk_copy = disk_copy;
    if (disk_copy && tag_size == data_size / 512 * SONY_TAG_BYTES) drive.tag_offset = data_size + HEADER_BYTES;
    const bool two_sided = size == DOUBLE_SIDED_BYTES;
    drive.format = disk_copy ? u8(format & 0x3F) : two_sided ? DOUBLE_SIDED_FORMAT : SINGLE_SIDED_FORMAT;
    drive.flags = u16(drive_flags | (two_sided ? TWO_SIDED_DISK : 0) |
                      (image_is_writable(image) ? 0 : WRITE_PROTECTED) | DISK_SWITCHED);
    autosave_watch({.contents = track_contents, .save = flush_drive, .unit = drive_number(image)});
    return true;
}

template <int options> bool load_file(ImageSlot& image, FileHandle& file) { return load(image, file, options); }

void unload_file(ImageSlot& image) {
    autosave_forget(flush_drive, drive_number(image));
    unload(sony.drives[drive_number(image)]);
}

} // namespace

void sony_init() {
    sony.lines = 0;
    sony.sel = false;
    sony.enabled = false;
    sony.which = 0;
    sony.speed = 0;
}

void sony_set_lines(int lines) {
    const u8 before = sony.lines;
    sony.lines = u8(lines & 0x0F);
    if ((before & LSTRB) || !(sony.lines & LSTRB) || !sony.enabled) return;
    Drive& drive = current();
    switch (register_number()) {
    case 0b0000: drive.flags &= u16(~STEP_DOWN); break;
    case 0b1000: drive.flags |= STEP_DOWN; break;
    case 0b0010:
        if (drive.flags & STEP_DOWN) {
            if (drive.cylinder > 0) --drive.cylinder;
        } else if (drive.cylinder < CYLINDERS - 1) {
            ++drive.cylinder;
        }
        break;
    case 0b0100: drive.flags |= MOTOR_ON; break;
    case 0b1100:
        // A changed track is written back as the motor stops as well as when the head leaves it or the disk goes,
        // so that the file is current while the machine waits with its disk in the drive; the guest reads the same.
        drive.flags &= u16(~MOTOR_ON);
        flush(drive);
        break;
    case 0b1110:
        if (drive.image) image_unload(*drive.image);
        break;
    default: break;
    }
}

void sony_set_enable_lines(int which) {
    sony.enabled = which == 1 || which == 2;
    if (sony.enabled) sony.which = which - 1;
}

int sony_read_data() {
    Drive* drive = track_under_head(false);
    return drive ? stream_read(*drive) : 0xFF;
}

void sony_write_data(int data) {
    Drive* drive = track_under_head(true);
    if (!drive) return;
    stream_write(*drive, u8(data));
    drive->dirty = true;
}

int sony_read_status() {
    if (!answering()) return 1;
    Drive& drive = current();
    switch (register_number()) {
    case 0b0000: return drive.flags & STEP_DOWN ? 1 : 0;
    case 0b0001: return drive.file ? 0 : 1;
    case 0b0010: return 1;
    case 0b0011: return drive.flags & WRITE_PROTECTED ? 0 : 1;
    case 0b0100: return drive.flags & MOTOR_ON ? 0 : 1;
    case 0b0101:
        logerror("sony_status(): reading Track 0 pc=0x%08x\n", activecpu_get_pc());
        return drive.cylinder == 0 ? 0 : 1;
    case 0b0110: return drive.flags & DISK_SWITCHED ? 1 : 0;
    case 0b0111: return tachometer(drive);
    case 0b1000: drive.flags &= u16(~UPPER_HEAD); return 0;
    case 0b1001: drive.flags |= UPPER_HEAD; return 0;
    case 0b1010:
    case 0b1011: return 1;
    case 0b1100: return drive.flags & TWO_HEADS ? 1 : 0;
    case 0b1101: return drive.file ? 0 : 1;
    default: return 0;
    }
}

void sony_set_sel_line(int value) { sony.sel = value != 0; }

void sony_set_speed(int rpm) { sony.speed = rpm; }

void sony_flush() {
    for (Drive& drive : sony.drives)
        if (drive.file) flush(drive);
}

template <int options> DeviceDescriptor sony_floppy_specify() {
    return {
        .type = DEVICE_FLOPPY,
        .count = DRIVES,
        .extensions = "dsk img",
        .open_mode = IMAGE_RW_OR_READ,
        .load_file = load_file<options>,
        .unload = unload_file,
    };
}

template DeviceDescriptor sony_floppy_specify<SONY_400K | SONY_800K>();
template DeviceDescriptor sony_floppy_specify<SONY_400K | SONY_OUTSIDE_SPEED>();
