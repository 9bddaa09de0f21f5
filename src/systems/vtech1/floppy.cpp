// The disk interface, which has no controller: the disk-operating ROM works the two drives' head motors phase by
// phase, reads the bit stream one bit a port read and writes it as flux transitions, cell by cell. The track under
// the selected head is kept in a buffer; an image holds raw tracks of 2464 bytes, read at each half-track's place.
#include "base/log.h"
#include "files/file.h"
#include "media/image.h"
#include "systems/vtech1/vtech1.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vtech1 {
namespace {

constexpr int DRIVES = 2, LAST_POSITION = 80;
constexpr u64 HALF_TRACK = 1'232;
constexpr int TRACK = 2'464, BUFFER = 3'172; ///< the rest of a single-density track only lives in the buffer

enum Control : u8 {
    PHASES = 0x0F,
    SELECT_0 = 0x10,
    WRITE_DATA = 0x20,
    WRITE_REQUEST = 0x40, ///< active low
    SELECT_1 = 0x80,
};
constexpr u8 READY = 0x80, PROTECTED = 0x80;

struct Fdc {
    int drive = -1;
    std::array<u8, DRIVES> position{LAST_POSITION, LAST_POSITION}; ///< in half-tracks
    std::array<u8, DRIVES> write_protect{PROTECTED, PROTECTED};
    u8 status = 0;
    int edge = 0;
    int bits = 8;
    int data = 0;
    int offset = 0;
    int write_start = 0;
    int write_count = 0;
    int latch = 0;
    std::array<u8, BUFFER> buffer{};
    const char* name = "vtech1_fdc"; ///< of the log lines
    bool notes = false;              ///< the Laser 350/500/700 shows each track it reads or writes on the screen
};

Fdc vtech1_fdc, laser_fdc{.name = "laser_fdc", .notes = true};

FileHandle* selected_file(const Fdc& fdc) {
    if (fdc.drive < 0) return nullptr;
    ImageSlot& image = floppy_slot(fdc.drive);
    return image_exists(image) ? image_fp(image) : nullptr;
}

u64 track_at(const Fdc& fdc) { return fdc.position[std::size_t(fdc.drive)] * HALF_TRACK; }

void get_track(Fdc& fdc) {
    if (fdc.notes && fdc.drive >= 0)
        laser_frame_note("#%d get track %02d", fdc.drive, fdc.position[std::size_t(fdc.drive)] / 2);
    if (FileHandle* file = selected_file(fdc)) {
        const u64 at = track_at(fdc);
        const u64 size = kalp_fsize(*file);
        const std::size_t count = at < size ? std::size_t(std::min<u64>(TRACK, size - at)) : 0;
        // What the file does not give of the track reads as a blank stretch of it: the buffer would keep what it held,
        // the track read before, perhaps the same track of the other drive's disk, and hand it over as this one.
        const std::span<u8> track = std::span(fdc.buffer).first(TRACK);
        const bool read = count > 0 && kalp_fread_at(*file, at, track.first(count));
        std::ranges::fill(track.subspan(read ? count : 0), 0);
        logerror("get track @$%05x $%04zx bytes\n", unsigned(at), count);
    }
    fdc.offset = 0;
    fdc.write_count = 0;
}

/// Writes back the bytes of the run that lie in the track; those that the buffer holds beyond it stay there, and a
/// run that wraps at the buffer's end goes on at the track's start.
void put_track(Fdc& fdc) {
    FileHandle* file = selected_file(fdc);
    if (!file) return;
    const int count = std::min(fdc.write_count, BUFFER);
    const int first_end = std::min(fdc.write_start + count, BUFFER);
    const int wrapped = fdc.write_start + count - BUFFER;
    const std::array<std::pair<int, int>, 2> runs = {std::pair{fdc.write_start, first_end}, {0, std::max(wrapped, 0)}};
    std::size_t written = 0;
    bool ok = true;
    for (const auto& [from, to] : runs) {
        const int end = std::min(to, TRACK);
        if (from >= end) continue;
        const auto bytes = std::span<const u8>(fdc.buffer).subspan(std::size_t(from), std::size_t(end - from));
        if (kalp_fwrite_at(*file, track_at(fdc) + u64(from), bytes))
            written += bytes.size();
        else
            ok = false;
    }
    logerror("put track @$%05X+$%X $%04zX/$%04X bytes\n", unsigned(track_at(fdc)), unsigned(fdc.write_start), written,
             unsigned(fdc.write_count));
    if (!ok) image_write_failed(floppy_slot(fdc.drive));
}

void step(Fdc& fdc, Offset offset, u8 data, bool out) {
    u8& position = fdc.position[std::size_t(fdc.drive)];
    if (out && position > 0) --position;
    if (!out && position < LAST_POSITION) ++position;
    logerror("%s_w(%d) $%02X drive %d: %s track #%2d.%d\n", fdc.name, int(offset), data, fdc.drive,
             out ? "stepout" : "stepin", position / 2, (position & 1) * 5);
    if (position % 2 == 0) get_track(fdc);
}

/// The byte of a write's 16 cells: the data cells are the even ones, the odd ones the clock.
u8 data_cells(int cells) {
    u8 value = 0;
    for (int bit = 7; bit >= 0; --bit) value |= u8((cells >> (2 * bit) & 1) << bit);
    return value;
}

void fdc_w(Fdc& fdc, Offset offset, u8 data) {
    if (offset != 0) return;
    const int drive = data & SELECT_0 ? 0 : data & SELECT_1 ? 1 : -1;
    if (drive != fdc.drive) {
        fdc.drive = drive;
        if (drive < 0) {
            fdc.latch = data;
            return;
        }
        get_track(fdc);
    }
    if (fdc.drive < 0) {
        fdc.latch = data;
        return;
    }

    const int phases = data & PHASES;
    if (phases && !(phases & (phases - 1))) {
        const int k = std::countr_zero(unsigned(phases));
        if (fdc.latch & 1 << ((k + 1) & 3))
            step(fdc, offset, data, true);
        else if (fdc.latch & 1 << ((k + 3) & 3))
            step(fdc, offset, data, false);
    }

    if (!(data & WRITE_REQUEST)) {
        fdc.data = fdc.data << 1 | ((data ^ fdc.latch) & WRITE_DATA ? 1 : 0);
        fdc.edge ^= 1;
        if (fdc.edge == 0 && --fdc.bits == 0) {
            fdc.data &= 0xFFFF;
            const u8 value = data_cells(fdc.data);
            logerror("%s_w(%d) data($%04X) $%02X <- $%02X ($%04X)\n", fdc.name, int(offset), unsigned(fdc.offset),
                     fdc.buffer[std::size_t(fdc.offset)], value, unsigned(fdc.data));
            fdc.buffer[std::size_t(fdc.offset)] = value;
            fdc.offset = (fdc.offset + 1) % BUFFER;
            ++fdc.write_count;
            fdc.bits = 8;
        }
    }

    if ((data ^ fdc.latch) & WRITE_REQUEST) {
        if (fdc.latch & WRITE_REQUEST) {
            if (fdc.notes) laser_frame_note("#%d put track %02d", fdc.drive, fdc.position[std::size_t(fdc.drive)] / 2);
            fdc.write_start = fdc.offset;
            fdc.edge = 0;
        } else if (fdc.write_count > 0) {
            put_track(fdc);
        }
        fdc.bits = 8;
        fdc.write_count = 0;
    }
    fdc.latch = data;
}

u8 fdc_r(Fdc& fdc, Offset offset) {
    switch (offset) {
    case 1: {
        u8 result = 0xFF;
        if (fdc.bits > 0) {
            if (fdc.status & READY) --fdc.bits;
            result = u8(fdc.data >> fdc.bits);
        }
        if (fdc.bits == 0) {
            fdc.data = fdc.buffer[std::size_t(fdc.offset)];
            logerror("%s_r %d : data ($%04X) $%02X\n", fdc.name, 1, unsigned(fdc.offset), unsigned(fdc.data));
            if (fdc.status & READY) {
                fdc.bits = 8;
                fdc.offset = (fdc.offset + 1) % BUFFER;
            }
            fdc.status &= ~READY;
        }
        return result;
    }
    case 2:
        if (fdc.drive >= 0) fdc.status |= READY;
        return fdc.status;
    case 3: {
        const u8 value = fdc.drive >= 0 ? fdc.write_protect[std::size_t(fdc.drive)] : 0xFF;
        logerror("%s_r %d : write_protect $%02X\n", fdc.name, 3, value);
        return value;
    }
    default: return 0xFF;
    }
}

} // namespace

u8 vtech1_fdc_r(Offset offset) { return fdc_r(vtech1_fdc, offset); }
void vtech1_fdc_w(Offset offset, u8 data) { fdc_w(vtech1_fdc, offset, data); }
u8 laser_fdc_r(Offset offset) { return fdc_r(laser_fdc, offset); }
void laser_fdc_w(Offset offset, u8 data) { fdc_w(laser_fdc, offset, data); }

/// The heads start at track 40; a drive with a writable disk in it at power-on is not protected.
void vtech1_fdc_power_on() {
    vtech1_fdc = {};
    for (int drive = 0; drive < DRIVES; ++drive) {
        const ImageSlot& image = floppy_slot(drive);
        if (image_exists(image) && image_is_writable(image)) vtech1_fdc.write_protect[std::size_t(drive)] = 0x00;
    }
}

void vtech1_fdc_clear_buffer() { vtech1_fdc.buffer.fill(0); }

/// The Laser 350/500/700 reads its disks only, and takes only those that begin as its disk-operating ROM formats them.
void laser_fdc_power_on() { laser_fdc = {.name = "laser_fdc", .notes = true}; }

bool device_load_laser_floppy(ImageSlot& image, FileHandle& file) {
    constexpr std::array<u8, 16> SIGNATURE = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0xFE,
                                              0xE7, 0x18, 0xC3, 0x00, 0x00, 0x00, 0x80, 0x80};
    std::array<u8, SIGNATURE.size()> head{};
    if (!kalp_fread_at(file, 0, head) || head != SIGNATURE) return image_refuse(image, "not a Laser 350/500/700 disk");
    return true;
}

bool device_load_vtech1_floppy(ImageSlot& image, FileHandle&) {
    vtech1_fdc.write_protect[std::size_t(image_index_in_device(image))] = image_is_writable(image) ? 0x00 : PROTECTED;
    return true;
}

} // namespace vtech1
