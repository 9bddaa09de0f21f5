// The 990/10's disk controller: eight registers on the TILINE, and four drives. A command runs whole as soon as the
// program clears the idle bit, moving sectors between the disks and memory by direct memory access.
//
// A disk is a compressed hard disk, or a raw file of sectors behind a header of four big-endian words: cylinders,
// heads, sectors per track and bytes per sector.
#include "systems/ti990/ti990.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/bus.h"
#include "files/file.h"
#include "media/harddisk.h"
#include "media/image.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace ti990 {
namespace {

// The program fills the registers and clears the idle bit, and the command then runs to its end
// inside that register write. A command first checks the selected drive and the disk address, then
// moves whole sectors through a buffer, and reports through the status bits of W0 and W7. The
// interrupt line is worked out from those two registers and must be brought up to date after they
// change. Loading an image fills in a drive's geometry and raises its attention bit; the drive
// refuses transfers until a restore or store registers command has cleared its unsafe state.
constexpr int UNITS = 4;
constexpr u32 MAX_SECTOR_BYTES = 512, RAW_HEADER = 16;
// The bits of each register that the program can change. In W0 these are the four attention masks
// alone; status and attention belong to the controller.
constexpr std::array<u16, 8> write_masks = {0x000F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF7FF};

// Results of the last command, in the high byte, which the next command clears. Below them, bits
// 0x80 to 0x10 are the attention of units 0 to 3, and 0x08 to 0x01 their interrupt masks.
enum W0 : u16 {
    OFFLINE = 0x8000,
    NOT_READY = 0x4000,
    WRITE_PROTECTED = 0x2000,
    UNSAFE = 0x1100, ///< with bit 8
    END_OF_CYLINDER = 0x0800,
    SEEK_INCOMPLETE = 0x0400,
};

// The last four are complete outcomes for finish(). Each contains IDLE, joined with COMPLETE or
// with ERROR and a cause: 0xA001 is IDLE, ERROR and bit 0.
enum W7 : u16 {
    IDLE = 0x8000,
    COMPLETE = 0x4000,
    ERROR = 0x2000,
    INTERRUPT_ENABLE = 0x1000,
    DONE = 0xC000,
    REFUSED = 0xA100,
    UNIT_ERROR = 0xA001,
    DATA_ERROR = 0xA004,
};

constexpr u16 TRANSFER_INHIBIT = 0x0800;
// 21 bits with the lowest one clear: addresses are always even and wrap at 2 MiB.
constexpr u32 ADDRESS_MASK = 0x1FFFFE;

struct Drive {
    bool compressed = false;
    // A drive starts unsafe, also after a new disk is loaded, and transfers are refused until a
    // command clears this.
    bool write_protected = true, unsafe = true;
    HardDiskInfo geometry;
};

struct Controller {
    // The registers as the program reads them. Commands change W0 and W7 alone, so the address and
    // count still hold the program's values afterwards.
    std::array<u16, 8> w{};
    LevelCallback interrupt = nullptr;
    std::array<Drive, UNITS> drives{};
} hdc;

ImageSlot& slot_of(int unit) { return harddisk_slot(unit); }

void update_interrupt() {
    const std::array<u16, 8>& w = hdc.w;
    // No request stands while a command runs. When idle, there are two sources: a finished command
    // with its enable bit set, or a unit whose attention and mask bits are both set. With W0 =
    // 0x0088, unit 0's attention, 0x80, shifted down by four meets its mask, 0x08.
    const bool requested =
        (w[7] & IDLE) && (((w[7] & INTERRUPT_ENABLE) && (w[7] & (COMPLETE | ERROR))) || ((w[0] >> 4) & w[0] & 0x0F));
    if (hdc.interrupt) hdc.interrupt(requested);
}

// Adds bits and clears none: COMPLETE and ERROR go away when the program writes W7.
void finish(u16 status) {
    hdc.w[7] |= status;
    update_interrupt();
}

// ---- Memory, by direct access: a 21-bit byte address, a word at a time.

struct Dma {
    // W5 gives the low 16 bits and the low five bits of W6 the rest; W6's unit bits lie above and
    // are masked off. W6 = 0x0812 and W5 = 0x3456 make 0x123456.
    u32 address = ((u32{hdc.w[6]} << 16) | hdc.w[5]) & ADDRESS_MASK;

    void store(u16 word) {
        Bus16be::write<u16>(address, word);
        address = (address + 2) & ADDRESS_MASK;
    }

    u16 fetch() {
        const u16 word = Bus16be::read<u16>(address);
        address = (address + 2) & ADDRESS_MASK;
        return word;
    }
};

// ---- The drives' sectors.

struct Place {
    u32 cylinder, head, sector;
};

// Counts from 0. With 4 heads and 32 sectors, cylinder 2, head 1, sector 5 is (2 * 4 + 1) * 32 + 5
// = 293. The 64 bits keep large geometries from overflowing.
u64 linear_sector(const HardDiskInfo& disk, const Place& at) {
    return (u64{at.cylinder} * disk.heads + at.head) * disk.sectors + at.sector;
}

/// How many of the bytes asked for were read.
std::size_t read_sector(int unit, const Place& at, std::span<u8> buffer) {
    ImageSlot& image = slot_of(unit);
    const Drive& drive = hdc.drives[std::size_t(unit)];
    const u64 sector = linear_sector(drive.geometry, at);
    if (drive.compressed) {
        HardDiskFile* disk = dorv_hd_get_hard_disk_file(image);
        // The hard disk is read a whole sector at a time, while the caller may want just the start
        // of one. The buffer must therefore be no longer than a sector.
        std::vector<u8> whole(drive.geometry.sector_bytes);
        if (!disk || sector > 0xFFFFFFFF || hard_disk_read(*disk, u32(sector), 1, whole) != 1) return 0;
        std::copy_n(whole.begin(), buffer.size(), buffer.begin());
        return buffer.size();
    }
    FileHandle* file = image_fp(image);
    return file && kalp_fread_at(*file, RAW_HEADER + sector * drive.geometry.sector_bytes, buffer) ? buffer.size() : 0;
}

// The data must be one full sector; callers with less pad it first.
bool write_sector(int unit, const Place& at, std::span<const u8> data) {
    ImageSlot& image = slot_of(unit);
    const Drive& drive = hdc.drives[std::size_t(unit)];
    const u64 sector = linear_sector(drive.geometry, at);
    bool written = false, unreadable = false;
    if (drive.compressed) {
        HardDiskFile* disk = dorv_hd_get_hard_disk_file(image);
        written = disk && sector <= 0xFFFFFFFF && hard_disk_write(*disk, u32(sector), 1, data) == 1;
        // Nothing reached the file: the disk has told of the hunk that it could not read.
        unreadable = disk && disk->read_failed;
    } else if (FileHandle* file = image_fp(image)) {
        written = kalp_fwrite_at(*file, RAW_HEADER + sector * drive.geometry.sector_bytes, data);
    }
    // Reports a failure once: a disk that could not read a hunk has already told of it.
    if (!written && !unreadable) image_write_failed(image);
    return written;
}

// ---- The checks that commands make before they start.

/// The unit that W6 selects, the lowest first.
std::optional<int> selected_unit() {
    for (int unit = 0; unit < UNITS; ++unit)
        if (hdc.w[6] & (0x0800 >> unit)) return unit;
    // The command ends here, so a caller that gets no unit just returns.
    finish(REFUSED);
    return std::nullopt;
}

enum Check : u8 { IMAGE = 1, SAFE = 2, WRITABLE = 4 };

// Reports the first problem alone, in the order offline, unsafe, write-protected, and finishes the
// command itself. A caller that gets nothing back must not call finish() again.
std::optional<int> checked_unit(u8 checks) {
    const std::optional<int> unit = selected_unit();
    if (!unit) return unit;
    const Drive& drive = hdc.drives[std::size_t(*unit)];
    u16 problem = 0;
    if ((checks & IMAGE) && !image_exists(slot_of(*unit)))
        problem = OFFLINE | NOT_READY;
    else if ((checks & SAFE) && drive.unsafe)
        problem = UNSAFE;
    else if ((checks & WRITABLE) && drive.write_protected)
        problem = WRITE_PROTECTED;
    if (!problem) return unit;
    hdc.w[0] |= problem;
    finish(UNIT_ERROR);
    return std::nullopt;
}

// Like checked_unit(), it finishes the command itself when it returns false. A bad cylinder or
// head also leaves a bit in W0; a bad sector shows in W7 alone.
bool address_ok(const HardDiskInfo& disk, const Place& at) {
    if (at.cylinder >= disk.cylinders) {
        hdc.w[0] |= SEEK_INCOMPLETE;
        finish(UNIT_ERROR);
    } else if (at.head >= disk.heads) {
        hdc.w[0] |= END_OF_CYLINDER;
        finish(UNIT_ERROR);
    } else if (at.sector >= disk.sectors) {
        finish(DATA_ERROR);
    } else {
        return true;
    }
    return false;
}

// May step to the cylinder after the last one. Transfers test for that before they touch the next
// sector, so one that ends exactly on the disk's last sector still succeeds.
void advance(const HardDiskInfo& disk, Place& at) {
    if (++at.sector < disk.sectors) return;
    at.sector = 0;
    if (++at.head < disk.heads) return;
    at.head = 0;
    ++at.cylinder;
}

// The cylinder is all of W3, the head the low six bits of W1, the sector the low byte of W2.
Place requested_place() { return {hdc.w[3], u32(hdc.w[1] & 0x3F), u32(hdc.w[2] & 0xFF)}; }

bool transfers() { return !(hdc.w[1] & TRANSFER_INHIBIT); }

/// Three words of what the disk is, as far as the count allows.
void store_words(std::initializer_list<u16> words) {
    if (!transfers()) return;
    Dma dma;
    // W4 counts bytes: with 4 in it, the first two words are stored.
    const std::size_t count = std::min<std::size_t>(hdc.w[4] / 2, words.size());
    for (std::size_t i = 0; i < count; ++i) dma.store(words.begin()[i]);
}

// ---- The commands.

void store_registers() {
    const std::optional<int> unit = checked_unit(IMAGE);
    if (!unit) return;
    Drive& drive = hdc.drives[std::size_t(*unit)];
    // This command skips the SAFE check and clears the state itself, so it works on a freshly
    // loaded disk and readies it for transfers.
    drive.unsafe = false;
    const HardDiskInfo& disk = drive.geometry;
    // Words per track, the sector count in the high byte, then heads above an 11-bit cylinder
    // count. For 203 cylinders, 4 heads and 32 sectors of 256 bytes these are 4096, 0x2000 and
    // 0x20CB.
    store_words(
        {u16(disk.sectors * disk.sector_bytes / 2), u16(disk.sectors * 256), u16(disk.heads << 11 | disk.cylinders)});
    finish(DONE);
}

void write_format() {
    const std::optional<int> unit = checked_unit(IMAGE | SAFE | WRITABLE);
    if (!unit) return;
    const HardDiskInfo& disk = hdc.drives[std::size_t(*unit)].geometry;
    Place at = requested_place();
    // Formatting covers the whole track, whatever sector W2 names.
    at.sector = 0;
    if (!address_ok(disk, at)) return;
    const std::vector<u8> zeros(disk.sector_bytes);
    for (; at.sector < disk.sectors; ++at.sector) {
        if (!write_sector(*unit, at, zeros)) {
            hdc.w[0] |= OFFLINE | NOT_READY;
            return finish(UNIT_ERROR);
        }
    }
    finish(DONE);
}

void read_data() {
    const std::optional<int> unit = checked_unit(IMAGE | SAFE);
    if (!unit) return;
    const HardDiskInfo& disk = hdc.drives[std::size_t(*unit)].geometry;
    Place at = requested_place();
    if (!address_ok(disk, at)) return;
    Dma dma;
    std::vector<u8> buffer(disk.sector_bytes);
    // An odd count loses its last byte, so the transfer is always whole words.
    for (u32 left = hdc.w[4] & ~1u; left > 0;) {
        if (at.cylinder >= disk.cylinders) {
            hdc.w[0] |= SEEK_INCOMPLETE;
            return finish(UNIT_ERROR);
        }
        // The last part may be short: 600 bytes from sectors of 256 are read as 256, 256 and 88.
        const std::span<u8> part = std::span(buffer).first(std::min(disk.sector_bytes, left));
        if (read_sector(*unit, at, part) != part.size()) return finish(DATA_ERROR);
        // With the transfer inhibited, the sectors are still read and errors still reported, but
        // memory stays untouched.
        if (transfers())
            for (std::size_t i = 0; i < part.size(); i += 2) dma.store(u16(part[i] << 8 | part[i + 1]));
        left -= u32(part.size());
        advance(disk, at);
    }
    finish(DONE);
}

void write_data() {
    const std::optional<int> unit = checked_unit(IMAGE | SAFE | WRITABLE);
    if (!unit) return;
    const HardDiskInfo& disk = hdc.drives[std::size_t(*unit)].geometry;
    Place at = requested_place();
    if (!address_ok(disk, at)) return;
    Dma dma;
    std::vector<u8> buffer(disk.sector_bytes);
    for (u32 left = hdc.w[4] & ~1u; left > 0;) {
        if (at.cylinder >= disk.cylinders) {
            hdc.w[0] |= SEEK_INCOMPLETE;
            return finish(UNIT_ERROR);
        }
        // Clears what the previous sector left, so a short last sector is padded with zeros: of
        // 600 bytes, the third sector of 256 gets 88 and then 168 zeros.
        std::ranges::fill(buffer, 0);
        const u32 taken = std::min(disk.sector_bytes, left);
        for (u32 i = 0; i < taken; i += 2) {
            const u16 word = dma.fetch();
            buffer[i] = high_byte(word);
            buffer[i + 1] = low_byte(word);
        }
        if (!write_sector(*unit, at, buffer)) {
            hdc.w[0] |= OFFLINE | NOT_READY;
            return finish(UNIT_ERROR);
        }
        left -= taken;
        advance(disk, at);
    }
    finish(DONE);
}

// Returns three words that describe the sector, made up from its address and the geometry; the
// disk itself is not read.
void unformatted_read() {
    const std::optional<int> unit = checked_unit(IMAGE | SAFE);
    if (!unit) return;
    const HardDiskInfo& disk = hdc.drives[std::size_t(*unit)].geometry;
    const Place at = requested_place();
    if (!address_ok(disk, at)) return;
    store_words({u16(at.head << 11 | at.cylinder), u16(at.sector | 0x0100), u16(disk.sector_bytes / 2)});
    finish(DONE);
}

void restore() {
    const std::optional<int> unit = checked_unit(IMAGE);
    if (!unit) return;
    hdc.drives[std::size_t(*unit)].unsafe = false;
    finish(DONE);
}

void execute_command() {
    // Drops the last command's status but keeps the attention bits and their masks.
    hdc.w[0] &= 0x00FF;
    // Only logged: the command in bits 8 to 10 is still carried out.
    if (hdc.w[1] & 0xC000) logerror("extended commands not supported\n");
    switch (hdc.w[1] >> 8 & 7) {
    case 0: logerror("store registers\n"); return store_registers();
    case 1: logerror("write format\n"); return write_format();
    case 2: logerror("read data\n"); return read_data();
    case 3: logerror("write data\n"); return write_data();
    case 4: logerror("unformatted read\n"); return unformatted_read();
    case 5: logerror("unformatted write\n"); return finish(REFUSED);
    // No head position is kept, as each transfer carries its own address, so a seek succeeds
    // without looking at the drive.
    case 6: logerror("seek\n"); return finish(DONE);
    default: logerror("restore\n"); return restore();
    }
}

// ---- The drives.

void set_attention(int unit, bool present) { set_bits(hdc.w[0], u16(0x80 >> unit), present); }

// Back to the defaults, which are write-protected and unsafe.
void forget(int unit) {
    hdc.drives[std::size_t(unit)] = {};
    set_attention(unit, false);
}

void device_init_ti990_hd(ImageSlot& image) { forget(image_index_in_device(image)); }

/// A geometry that a transfer can work through: sectors of an even number of bytes, so that words never split. The
/// controller itself takes any geometry up to 512 bytes a sector, and an odd sector would split its last word.
bool usable(ImageSlot& image, const HardDiskInfo& disk) {
    if (!disk.sector_bytes || disk.sector_bytes % 2)
        return image_refuse(image, "a sector must have an even number of bytes, not %u", disk.sector_bytes);
    if (disk.sector_bytes > MAX_SECTOR_BYTES)
        return image_refuse(image, "a sector has at most 512 bytes, not %u", disk.sector_bytes);
    if (!disk.cylinders || !disk.heads || !disk.sectors) return image_refuse(image, "the disk has no sectors");
    return true;
}

bool read_raw_geometry(ImageSlot& image, FileHandle& file, HardDiskInfo& disk) {
    std::array<u8, RAW_HEADER> header{};
    if (!kalp_fread_at(file, 0, header)) return image_refuse(image, "the file is shorter than its header");
    ByteReader fields(header);
    // Braces evaluate from left to right, so the four reads follow the order of the header.
    disk = {fields.be32(), fields.be32(), fields.be32(), fields.be32()};
    if (!usable(image, disk)) return false;
    // In 64 bits: the four figures of a header may well multiply beyond 32. The controller would take a file of any
    // size and report data errors past its end; one that is not the size its header makes is refused here, as a
    // header or a file that is damaged.
    const u64 size = RAW_HEADER + u64{disk.cylinders} * disk.heads * disk.sectors * disk.sector_bytes;
    if (kalp_fsize(file) == size) return true;
    return image_refuse(image, "the file's %llu bytes are not the %llu that its header makes",
                        static_cast<unsigned long long>(kalp_fsize(file)), static_cast<unsigned long long>(size));
}

bool device_load_ti990_hd(ImageSlot& image, FileHandle& file) {
    const int unit = image_index_in_device(image);
    std::array<u8, 8> signature{};
    if (!kalp_fread_at(file, 0, signature)) return image_refuse(image, "the file is too short for a disk");
    // Filled in here and copied to the controller only once all checks have passed, so a refused
    // image leaves the drive's entry as it was.
    Drive drive;
    if (as_text(signature) == "KComprHD") {
        if (!device_load_dorv_hd(image, file)) return false;
        const HardDiskFile* disk = dorv_hd_get_hard_disk_file(image);
        if (!disk || !usable(image, hard_disk_get_info(*disk))) {
            // The compressed disk is already open by now and has to be closed again before the
            // refusal.
            device_unload_dorv_hd(image);
            return false;
        }
        drive = {
            .compressed = true, .write_protected = !dorv_hd_is_writable(image), .geometry = hard_disk_get_info(*disk)};
    } else {
        HardDiskInfo disk;
        if (!read_raw_geometry(image, file, disk)) return false;
        drive = {.write_protected = !image_is_writable(image), .geometry = disk};
    }
    hdc.drives[std::size_t(unit)] = drive;
    // Raises the attention bit, which interrupts the program if it has set this unit's mask.
    set_attention(unit, true);
    update_interrupt();
    return true;
}

void device_unload_ti990_hd(ImageSlot& image) {
    const int unit = image_index_in_device(image);
    // Must come before forget(), which erases the flag tested here.
    if (hdc.drives[std::size_t(unit)].compressed) device_unload_dorv_hd(image);
    forget(unit);
    update_interrupt();
}

} // namespace

void ti990_hdc_init(LevelCallback interrupt_callback) {
    hdc.w = {};
    // Register writes are ignored while this bit is clear, so without it no command could ever be
    // started.
    hdc.w[7] = IDLE;
    // Clearing the registers also wiped the attention bits of disks that were loaded earlier; this
    // brings them back.
    for (int unit = 0; unit < UNITS; ++unit) set_attention(unit, image_exists(slot_of(unit)));
    hdc.interrupt = interrupt_callback;
    update_interrupt();
}

u16 ti990_hdc_r(Offset offset, u16) { return offset < 8 ? hdc.w[offset] : 0; }

void ti990_hdc_w(Offset offset, u16 data, u16 mem_mask) {
    // While a command runs, writes are dropped, including any that its own memory transfer might
    // make to these registers.
    if (offset >= 8 || !(hdc.w[7] & IDLE)) return;
    const u16 mask = write_masks[offset], old = hdc.w[offset];
    // Bits set in mem_mask keep their old value, as do those that write_masks protects. Writing
    // 0x1234 over 0xABCD in W1 with a mem_mask of 0x00FF gives 0x12CD.
    hdc.w[offset] = u16((old & (~mask | mem_mask)) | (data & mask & ~mem_mask));
    // The program may have changed a mask or enable bit, or cleared COMPLETE or ERROR, and each of
    // these can move the interrupt line.
    if (offset == 0 || offset == 7) update_interrupt();
    if (offset == 7 && !(hdc.w[7] & IDLE)) {
        execute_command();
        hdc.w[7] |= IDLE;
        update_interrupt();
    }
}

DeviceDescriptor ti990_hd_specify() {
    return {
        .type = DEVICE_HARDDISK,
        .count = UNITS,
        .extensions = "hd",
        .open_mode = IMAGE_RW_OR_READ,
        .init = device_init_ti990_hd,
        .load_file = device_load_ti990_hd,
        .unload = device_unload_ti990_hd,
    };
}

} // namespace ti990
