// The Ace's two kinds of program file, held until the firmware's loader runs: memory snapshots, which pack runs of a
// byte, and tape files, of which the first header block and data block are taken.
#include "base/byte_reader.h"
#include "base/log.h"
#include "core/bus.h"
#include "media/cartslot.h"
#include "media/image.h"
#include "systems/jupiter/jupiter.h"

#include <variant>

namespace jupiter {
namespace {

constexpr Offset SNAPSHOT_START = 0x2000;
constexpr std::size_t SNAPSHOT_SIZE = 0x6000;
constexpr u8 ESCAPE = 0xED;
constexpr std::size_t TAPE_HEADER_SIZE = 25;
/// The longest snapshot that says something: each of its bytes escaped, three in the file for one in memory, and the
/// end mark. The machine's loader takes a file of any length, as the pair that stands for nothing may come any number
/// of times and what follows the end mark is never looked at; here a longer file is turned down before it is read,
/// where it would be read whole to find its end.
constexpr std::size_t LONGEST_SNAPSHOT = 3 * SNAPSHOT_SIZE + 2;

struct Snapshot {
    std::vector<u8> memory;
};

struct Tape {
    u16 length = 0;
    u16 start = 0;
    u8 x1 = 0, x2 = 0;
    std::array<u8, 8> variables{};
    std::vector<u8> data;
};

/// What a slot holds; only one of the two slots may hold a program at a time.
using Held = std::variant<std::monostate, Snapshot, Tape>;

Held& held(ImageSlot& image) { return image_state<Held>(image); }

ImageSlot& snapshot_slot() { return cartridge_slot(); }

bool holds_program(ImageSlot& image) { return !std::holds_alternative<std::monostate>(held(image)); }

bool other_slot_busy(ImageSlot& image) {
    for (ImageSlot* slot : {&snapshot_slot(), &cassette_slot()})
        if (slot != &image && holds_program(*slot)) return true;
    return false;
}

// ---- Snapshots: 0xED, a count of 3 or more and a byte stand for that many of the byte; 0xED 1 is a plain 0xED, and
// 0xED 0 ends the file.

std::optional<std::vector<u8>> decode_snapshot(std::span<const u8> file) {
    std::vector<u8> memory;
    memory.reserve(SNAPSHOT_SIZE);
    for (ByteReader reader(file); memory.size() <= SNAPSHOT_SIZE;) {
        const u8 value = reader.byte();
        if (!reader.ok()) return std::nullopt;
        if (value != ESCAPE) {
            memory.push_back(value);
            continue;
        }
        const u8 count = reader.byte();
        if (count == 0 && reader.ok()) {
            logerror("File loaded!\r\n");
            logerror("Decoded %zu bytes.\r\n", memory.size());
            memory.resize(SNAPSHOT_SIZE);
            return memory;
        }
        if (count == 2) {
            logerror("Sequence 0xED 0x02 found in .ace file\r\n");
            continue;
        }
        const u8 repeated = reader.byte();
        if (!reader.ok()) return std::nullopt;
        memory.insert(memory.end(), count == 1 ? 1 : count, repeated);
    }
    return std::nullopt;
}

/// A program given while the other slot's still waits is turned down, rather than reported as loaded and then never
/// written: only one is held at a time.
bool device_load_jupiter_ace(ImageSlot& image, std::span<const u8> file) {
    if (other_slot_busy(image)) return image_refuse(image, "a tape is already waiting to be loaded");
    logerror("Loading file %s.\r\n", image_filename(image).c_str());
    std::optional<std::vector<u8>> memory = decode_snapshot(file);
    if (!memory) {
        logerror("file not loaded\r\n");
        return image_refuse(image, "the snapshot is cut short or holds more than 24 KiB");
    }
    held(image) = Snapshot{std::move(*memory)};
    return true;
}

// ---- Tapes.

bool device_load_jupiter_tap(ImageSlot& image, std::span<const u8> file) {
    if (other_slot_busy(image)) return image_refuse(image, "a snapshot is already waiting to be loaded");
    logerror("Loading file %s.\r\n", image_filename(image).c_str());
    ByteReader reader(file);
    const u16 header_length = reader.le16();
    Tape tape;
    reader.skip(1 + 10); // the type and the name
    tape.length = reader.le16();
    tape.start = reader.le16();
    tape.x1 = reader.byte();
    tape.x2 = reader.byte();
    reader.read(tape.variables);
    if (header_length > TAPE_HEADER_SIZE) reader.skip(header_length - TAPE_HEADER_SIZE);
    const u16 data_length = reader.le16();
    const std::span<const u8> data = reader.bytes(data_length);
    // The machine's loader would take a file cut short in its header or its data, and hand the firmware what there
    // is with the rest of its buffer as it came; such a file is refused.
    if (!reader.ok()) {
        logerror("file not loaded\r\n");
        return image_refuse(image, "the tape file is cut short");
    }
    tape.data.assign(data.begin(), data.end());
    held(image) = std::move(tape);
    logerror("File loaded\r\n");
    return true;
}

void device_unload_jupiter(ImageSlot& image) {
    logerror("jupiter_tap_unload\n");
    held(image) = {};
}

void write_word(Offset address, u16 value) {
    cpu_writemem16(address, u8(value));
    cpu_writemem16(address + 1, u8(value >> 8));
}

/// Also sets the firmware's variables as its own loader would have left them.
void write_tape(const Tape& tape) {
    constexpr Offset LOADED = 0x3C27, VARIABLES = 0x3C31, DICTIONARY_END = 0x3C3B, MODE = 0x3C45, X1 = 0x3C4C,
                     X2 = 0x3C4D, LINK = 0x3C57;
    Offset address = tape.start;
    for (const u8 value : tape.data) cpu_writemem16(address++ & 0xFFFF, value);
    cpu_writemem16(LOADED, 1);
    for (std::size_t i = 0; i < tape.variables.size(); ++i) cpu_writemem16(VARIABLES + Offset(i), tape.variables[i]);
    write_word(VARIABLES + 8, 0);
    write_word(DICTIONARY_END,
               u16(cpu_readmem16(DICTIONARY_END) | cpu_readmem16(DICTIONARY_END + 1) << 8) + tape.length);
    cpu_writemem16(MODE, 12);
    cpu_writemem16(X1, tape.x1);
    cpu_writemem16(X2, tape.x2);
    if (cpu_readmem16(LINK) == 0 && cpu_readmem16(LINK + 1) == 0) write_word(LINK, 0x3C49);
}

} // namespace

DeviceDescriptor jupiter_snapshot_device() {
    return cartslot_specify({.extensions = "ace",
                             .max_size = LONGEST_SNAPSHOT,
                             .load = device_load_jupiter_ace,
                             .unload = device_unload_jupiter});
}

/// The file's length sets no limit of the format's own: a tape may hold more programs after its first, whose blocks
/// the loader never looks at, so that a file of any length may be a tape, and only the general limit holds.
DeviceDescriptor jupiter_tape_device() {
    return {.type = DEVICE_CASSETTE,
            .extensions = "tap",
            .flags = DEVICE_RESET_ON_LOAD,
            .open_mode = IMAGE_READ,
            .load = device_load_jupiter_tap,
            .unload = device_unload_jupiter};
}

void write_held_program() {
    for (ImageSlot* slot : {&snapshot_slot(), &cassette_slot()}) {
        const Held& program = held(*slot);
        if (const auto* snapshot = std::get_if<Snapshot>(&program)) {
            for (std::size_t i = 0; i < snapshot->memory.size(); ++i)
                cpu_writemem16(SNAPSHOT_START + Offset(i), snapshot->memory[i]);
        } else if (const auto* tape = std::get_if<Tape>(&program)) {
            write_tape(*tape);
        }
    }
}

} // namespace jupiter
