// The 990/10's tape controller: eight registers on the TILINE, and four drives that read. Like the disk controller it
// runs a command whole once the program clears the idle bit.
//
// A tape is a file of records and marks. A record is its length in a 32-bit little-endian word whose upper half is
// 0, its bytes, and its length again; a mark is a length of 0 alone. The file's end is the tape's.
#include "systems/ti990/ti990.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "core/bus.h"
#include "media/image.h"

#include <algorithm>
#include <array>
#include <optional>

namespace ti990 {
namespace {

constexpr int UNITS = 4;
constexpr std::array<u16, 8> write_masks = {0x000F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF3FF};
constexpr u32 ADDRESS_MASK = 0x1FFFFE, LENGTH_BYTES = 4;

enum W0 : u16 {
    OFFLINE = 0x8000,
    BEGINNING_OF_TAPE = 0x4000,
    SHORT_RECORD = 0x2000,
    TAPE_MARK = 0x1000,
    END_OF_TAPE = 0x0800,
    WRITE_PROTECTED = 0x0400,
};

enum W7 : u16 {
    IDLE = 0x8000,
    COMPLETE = 0x4000,
    ERROR = 0x2000,
    INTERRUPT_ENABLE = 0x1000,
    DONE = 0xC000,
    UNIT_ERROR = 0xA001,
    REFUSED = 0xA020, ///< or a tape error
};

struct Drive {
    std::span<const u8> tape; ///< empty without one
    u64 position = 0;
    bool beginning = false, end = false, write_protected = true;
};

struct Controller {
    std::array<u16, 8> w{};
    LevelCallback interrupt = nullptr;
    std::array<Drive, UNITS> drives{};
} tpc;

ImageSlot& slot_of(int unit) { return cassette_slot(unit); }

void update_interrupt() {
    const std::array<u16, 8>& w = tpc.w;
    const bool requested =
        (w[7] & IDLE) && (((w[7] & INTERRUPT_ENABLE) && (w[7] & (COMPLETE | ERROR))) || (w[0] & 0x0F & ~(w[0] >> 4)));
    if (tpc.interrupt) tpc.interrupt(requested);
}

void finish(u16 status) {
    tpc.w[7] |= status;
    update_interrupt();
}

/// The drive's image is taken out, and the drive reports itself offline. A read says so in the log; a skip does not.
void tape_error(int unit) {
    image_unload(slot_of(unit));
    tpc.w[0] |= OFFLINE;
    finish(REFUSED);
}

std::optional<int> checked_unit() {
    for (int unit = 0; unit < UNITS; ++unit) {
        if (!(tpc.w[6] & (0x8000 >> unit))) continue;
        if (!tpc.drives[std::size_t(unit)].tape.empty()) return unit;
        tpc.w[0] |= OFFLINE;
        finish(UNIT_ERROR);
        return std::nullopt;
    }
    finish(REFUSED);
    return std::nullopt;
}

// ---- Reading the tape.

enum class Length { none, cut, goofy };

/// A record's length field at the position, or why there is none.
struct Field {
    std::optional<Length> problem;
    u16 length = 0;
};

Field length_at(const Drive& drive, u64 position) {
    if (position == drive.tape.size()) return {Length::none};
    if (position > drive.tape.size() || drive.tape.size() - position < LENGTH_BYTES) return {Length::cut};
    ByteReader field(drive.tape.subspan(std::size_t(position), LENGTH_BYTES));
    const u16 length = field.le16();
    if (field.le16()) return {Length::goofy};
    return {std::nullopt, length};
}

bool bytes_left(const Drive& drive, u64 count) {
    return drive.position <= drive.tape.size() && drive.tape.size() - drive.position >= count;
}

/// What a command leaves of its registers once its work is done. The address goes back in the byte form in which it
/// was read, so that a read that follows goes on from where this one stopped.
struct ReadState {
    u32 remaining = 0;
    u16 offset = tpc.w[3], count = tpc.w[4];
    u32 address = ((u32{tpc.w[6]} << 16) | tpc.w[5]) & ADDRESS_MASK;

    void write_back() const {
        tpc.w[1] = u16(remaining);
        tpc.w[2] = u16(remaining >> 8 & 0xFF);
        tpc.w[3] = offset;
        tpc.w[4] = count;
        tpc.w[5] = u16(address);
        tpc.w[6] = u16((tpc.w[6] & 0xFFE0) | (address >> 16 & 0x1F));
    }
};

/// Whole if it can be, and the rest of the record skipped.
void read_record(int unit, ReadState& read) {
    Drive& drive = tpc.drives[std::size_t(unit)];
    drive.beginning = false;
    const Field header = length_at(drive, drive.position);
    if (header.problem == Length::none) {
        drive.end = true;
        tpc.w[0] |= END_OF_TAPE;
        return finish(UNIT_ERROR);
    }
    if (header.problem) {
        logerror(header.problem == Length::goofy ? "Tape error\nTape format looks gooofy\n" : "Tape error\n");
        return tape_error(unit);
    }
    drive.position += LENGTH_BYTES;
    if (!header.length) {
        logerror("read binary forward: found EOF, requested %d\n", read.count);
        tpc.w[0] |= TAPE_MARK;
        return finish(UNIT_ERROR);
    }
    logerror("read binary forward: rec lenght %d, requested %d\n", header.length, read.count);
    read.remaining = header.length;
    const u32 skipped = std::min<u32>(header.length, read.offset);
    if (!bytes_left(drive, header.length)) return logerror("Tape error\n"), tape_error(unit);
    drive.position += skipped;
    read.remaining -= skipped;
    read.offset = u16(read.offset - skipped);
    if (read.offset) {
        tpc.w[0] |= SHORT_RECORD;
        tpc.w[7] |= UNIT_ERROR;
    } else {
        const u32 taken = std::min<u32>(read.remaining, read.count);
        const std::span<const u8> bytes = drive.tape.subspan(std::size_t(drive.position), taken);
        for (u32 i = 0; i < taken; i += 2) {
            const u8 low = i + 1 < taken ? bytes[i + 1] : 0xFF;
            Bus16be::write<u16>(read.address, make_word(bytes[i], low));
            read.address = (read.address + 2) & ADDRESS_MASK;
        }
        drive.position += taken;
        read.remaining -= taken;
        read.count = u16(read.count - taken);
        if (read.count) {
            tpc.w[0] |= SHORT_RECORD;
            tpc.w[7] |= UNIT_ERROR;
        }
    }
    drive.position += read.remaining;
    const Field trailer = length_at(drive, drive.position);
    if (trailer.problem || trailer.length != header.length) {
        logerror(trailer.problem == Length::goofy ? "Tape error\nTape format looks gooofy\n" : "Tape error\n");
        return tape_error(unit);
    }
    drive.position += LENGTH_BYTES;
    if (!(tpc.w[7] & ERROR)) finish(DONE);
}

void read_binary_forward() {
    const std::optional<int> unit = checked_unit();
    if (!unit) return;
    ReadState read;
    read_record(*unit, read);
    read.write_back();
}

/// Over one record or up to a mark; false once the skip has stopped.
bool skip_forward(int unit) {
    Drive& drive = tpc.drives[std::size_t(unit)];
    const Field header = length_at(drive, drive.position);
    if (header.problem == Length::none) {
        drive.end = true;
        tpc.w[0] |= END_OF_TAPE;
        finish(UNIT_ERROR);
        return false;
    }
    if (header.problem == Length::goofy) logerror("Tape format looks gooofy\n");
    if (header.problem) return tape_error(unit), false;
    drive.position += LENGTH_BYTES;
    if (!header.length) {
        logerror("record skip forward: found EOF\n");
        tpc.w[0] |= TAPE_MARK;
        finish(UNIT_ERROR);
        return false;
    }
    drive.position += header.length;
    const Field trailer = length_at(drive, drive.position);
    if (trailer.problem == Length::goofy) logerror("Tape format looks gooofy\n");
    if (trailer.problem || trailer.length != header.length) return tape_error(unit), false;
    drive.position += LENGTH_BYTES;
    return true;
}

bool skip_reverse(int unit) {
    Drive& drive = tpc.drives[std::size_t(unit)];
    if (drive.position == 0) {
        drive.beginning = true;
        tpc.w[0] |= BEGINNING_OF_TAPE;
        finish(UNIT_ERROR);
        return false;
    }
    if (drive.position < LENGTH_BYTES) return tape_error(unit), false;
    const Field trailer = length_at(drive, drive.position - LENGTH_BYTES);
    if (trailer.problem == Length::goofy) logerror("Tape format looks gooofy\n");
    if (trailer.problem) return tape_error(unit), false;
    if (!trailer.length) {
        logerror("record skip reverse: found EOF\n");
        drive.position -= LENGTH_BYTES;
        tpc.w[0] |= TAPE_MARK;
        finish(UNIT_ERROR);
        return false;
    }
    const u64 back = u64{trailer.length} + 2 * LENGTH_BYTES;
    if (drive.position < back) return tape_error(unit), false;
    const Field header = length_at(drive, drive.position - back);
    if (header.problem == Length::goofy) logerror("Tape format looks gooofy\n");
    if (header.problem || header.length != trailer.length) return tape_error(unit), false;
    drive.position -= back;
    return true;
}

template <bool forward> void skip_records() {
    const std::optional<int> unit = checked_unit();
    if (!unit) return;
    Drive& drive = tpc.drives[std::size_t(*unit)];
    u16 count = tpc.w[4];
    if (count) (forward ? drive.beginning : drive.end) = false;
    bool going = true;
    while (count && (going = forward ? skip_forward(*unit) : skip_reverse(*unit))) --count;
    if (going) finish(DONE);
    tpc.w[4] = count;
}

void transport_status() {
    const std::optional<int> unit = checked_unit();
    if (!unit) return;
    const Drive& drive = tpc.drives[std::size_t(*unit)];
    if (drive.beginning) tpc.w[0] |= BEGINNING_OF_TAPE;
    if (drive.end) tpc.w[0] |= END_OF_TAPE;
    if (drive.write_protected) tpc.w[0] |= WRITE_PROTECTED;
    finish(DONE);
}

void rewind(bool offline) {
    const std::optional<int> unit = checked_unit();
    if (!unit) return;
    Drive& drive = tpc.drives[std::size_t(*unit)];
    if (offline) {
        image_unload(slot_of(*unit));
    } else {
        drive.end = false;
        drive.position = 0;
        drive.beginning = true;
    }
    finish(DONE);
}

// Code 13 is taken as a NOP, as 12 and 14 are: otherwise the controller would stay busy, deaf to the program, until the
// machine was reset.
void execute_command() {
    tpc.w[0] &= 0x00FF;
    switch (tpc.w[6] >> 8 & 0x0F) {
    case 0:
    case 12:
    case 13:
    case 14: logerror("NOP\n"); return finish(DONE);
    case 1: logerror("buffer sync\n"); return finish(DONE);
    case 2: logerror("write EOF\n"); return finish(REFUSED);
    case 3: logerror("record skip reverse\n"); return skip_records<false>();
    case 4: logerror("read binary forward\n"); return read_binary_forward();
    case 5: logerror("record skip forward\n"); return skip_records<true>();
    case 6: logerror("write binary forward\n"); return finish(REFUSED);
    case 7: logerror("erase\n"); return finish(REFUSED);
    case 8:
    case 9: logerror("read transport status\n"); return transport_status();
    case 10: logerror("rewind\n"); return rewind(false);
    case 11: logerror("rewind and offline\n"); return rewind(true);
    default: logerror("extended control and status\n"); return finish(REFUSED);
    }
}

// ---- The drives. A tape is checked whole as it goes in, so that its records can be trusted: one that is empty or
// damaged is refused, where the controller would take it and find the damage as it read, taking the tape out then,
// and would take an empty file for a tape at its end.

std::optional<const char*> tape_fault(std::span<const u8> tape) {
    if (tape.empty()) return "the tape is empty";
    const Drive walk = {.tape = tape};
    for (u64 position = 0; position < tape.size();) {
        const Field header = length_at(walk, position);
        if (header.problem == Length::cut) return "the tape ends inside a record's length";
        if (header.problem == Length::goofy) return "a record's length has more than 16 bits";
        position += LENGTH_BYTES;
        if (!header.length) continue;
        position += header.length;
        const Field trailer = length_at(walk, position);
        if (trailer.problem && trailer.problem != Length::goofy) return "the tape ends inside a record";
        if (trailer.problem || trailer.length != header.length) return "a record's two lengths differ";
        position += LENGTH_BYTES;
    }
    return std::nullopt;
}

bool device_load_ti990_tape(ImageSlot& image, std::span<const u8> file) {
    if (const std::optional<const char*> fault = tape_fault(file)) return image_refuse(image, "%s", *fault);
    tpc.drives[std::size_t(image_index_in_device(image))] = {
        .tape = file,
        .beginning = true,
        .write_protected = !image_is_writable(image),
    };
    return true;
}

void device_unload_ti990_tape(ImageSlot& image) { tpc.drives[std::size_t(image_index_in_device(image))] = {}; }

} // namespace

void ti990_tpc_init(LevelCallback interrupt_callback) {
    tpc.w = {};
    tpc.w[7] = 0x8800;
    tpc.interrupt = interrupt_callback;
    update_interrupt();
}

u16 ti990_tpc_r(Offset offset, u16) { return offset < 8 ? tpc.w[offset] : 0; }

void ti990_tpc_w(Offset offset, u16 data, u16 mem_mask) {
    if (offset >= 8 || !(tpc.w[7] & IDLE)) return;
    const u16 mask = write_masks[offset], old = tpc.w[offset];
    tpc.w[offset] = u16((old & (~mask | mem_mask)) | (data & mask & ~mem_mask));
    if (offset == 0 || offset == 7) update_interrupt();
    if (offset == 7 && !(tpc.w[7] & IDLE)) {
        execute_command();
        tpc.w[7] |= IDLE;
        update_interrupt();
    }
}

DeviceDescriptor ti990_tape_specify() {
    return {
        .type = DEVICE_CASSETTE,
        .count = UNITS,
        .extensions = "tap",
        .open_mode = IMAGE_RW_OR_READ,
        .load = device_load_ti990_tape,
        .unload = device_unload_ti990_tape,
    };
}

} // namespace ti990
