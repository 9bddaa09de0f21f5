// The Colour Genie's tapes, as files. A cassette image is read into memory once BASIC is ready and its program is
// started. The virtual tape plays the file that the program names to its own tape routine, one cell at a time on bit 0
// of port 0xFF, and records what that routine writes into a file named after the program on it.
#include "base/byte_reader.h"
#include "base/log.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "cpu/z80/z80.h"
#include "files/file.h"
#include "media/image.h"
#include "systems/cgenie/cgenie.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cgenie {
namespace {

constexpr std::string_view TEXT_HEADER = "Colour Genie - Virtual Tape File";
constexpr std::size_t MAX_TAPE = 65536, HEADER_LENGTH = 9, NAME_LENGTH = 6, SYNC_BYTES = 32;
constexpr u8 LEADER = 0x66, SYSTEM_TAPE = 0x55;
enum Block : u8 { DATA = 0x3C, LOAD = 0x01, PATCH = 0x07, ENTRY = 0x78, TRANSFER = 0x02 };

// What BASIC keeps for its tape routine.
constexpr Offset READY_FLAG = 0x4478, WANTED_NAME = 0x41E8, SHORT_LIMIT = 0x4310, CELL_PERIOD = 0x4312;
constexpr u8 READY = 0x3E;
constexpr u64 LONGEST_PAUSE = 4000; // in processor cycles
constexpr u32 SYNC_WRITTEN = 0xCCCC, LEADER_WRITTEN = 0x3C3C;

u8 memory_at(Offset address) { return memory_region(REGION_CPU1)[address]; }

// ---- Cassette images.

/// After the text header, which ends at its first 0x1A and the byte after it.
std::span<const u8> tape_bytes(std::span<const u8> file) {
    if (file.size() < TEXT_HEADER.size() || !std::ranges::equal(file.first(TEXT_HEADER.size()), TEXT_HEADER))
        return file;
    const auto end = std::ranges::find(file, 0x1A);
    if (end == file.end()) return file;
    return file.subspan(std::min<std::size_t>(std::size_t(end - file.begin()) + 2, file.size()));
}

bool has_system_start(std::span<const u8> tape) {
    return tape.size() > 8 && tape[0] == LEADER && tape[1] == SYSTEM_TAPE && tape[8] == DATA;
}

struct Program {
    struct Piece {
        u16 address;
        std::span<const u8> data;
    };
    std::vector<Piece> pieces;
    u16 entry = 0;
    bool cut = false; ///< a block runs past the end of the file
};

/// The loader counts the bytes left as it goes, but skips each data block's check byte without counting it, so that
/// it goes on while more than three bytes are left by its count: a tape that ends with its 3-byte entry block right
/// after a data block, as tapes are saved, is read to its end. That count is kept here, but every read stops at the
/// end of the file, where the loader would read on into what lay after it; a block that the file cuts short keeps
/// what it has and marks the tape as cut. An entry of 0 counts as none, so that a later entry block gives the
/// address.
Program read_program(std::span<const u8> tape) {
    Program program;
    ByteReader reader(tape);
    reader.skip(8);
    std::size_t uncounted = 0; // the check bytes skipped
    while (reader.remaining() > 0 && reader.remaining() + uncounted > 3) {
        const u8 type = reader.byte();
        if (type == DATA || type == LOAD || type == PATCH) {
            const u8 length = reader.byte();
            const std::size_t count = type == DATA ? (length ? length : 256) : (u8(length - 2) ? u8(length - 2) : 256);
            const u16 address = reader.le16();
            logerror("cgenie_cmd_load block ($%02X) %d at $%04X\n", type, int(count), address);
            program.cut |= !reader.ok() || count > reader.remaining();
            program.pieces.push_back({address, reader.bytes(std::min(count, reader.remaining()))});
            if (type == DATA) {
                reader.skip(std::min<std::size_t>(1, reader.remaining())); // the check byte
                ++uncounted;
            }
        } else if (type == ENTRY || type == TRANSFER) {
            if (type == TRANSFER) reader.skip(std::min<std::size_t>(1, reader.remaining()));
            program.cut |= reader.remaining() < 2;
            const u16 address = reader.remaining() < 2 ? 0 : reader.le16();
            if (program.entry == 0) program.entry = address;
            logerror("cgenie_cmd_load entry ($%02X) at $%04X\n", type, program.entry);
            if (reader.remaining() + uncounted <= 3) logerror("starting program at $%04X\n", address);
        }
    }
    return program;
}

struct Deck {
    std::vector<u8> file;
    bool armed = false;
};

Deck& deck() { return image_state<Deck>(cassette_slot()); }

/// A tape that the loader could not start is turned down when it is mounted, with the reason, rather than taken and
/// left unread: one that is empty, larger than the loader reads, without a machine-code program, or cut inside a block.
bool device_load_cgenie_cassette(ImageSlot& image, std::span<const u8> file) {
    if (file.empty()) return image_refuse(image, "the tape is empty");
    if (file.size() > MAX_TAPE) return image_refuse(image, "a tape has at most %u bytes", unsigned(MAX_TAPE));
    const std::span<const u8> tape = tape_bytes(file);
    if (!has_system_start(tape)) return image_refuse(image, "the tape holds no machine-code program");
    if (read_program(tape).cut) return image_refuse(image, "the tape ends inside a block");
    image_state<Deck>(image) = {.file = {file.begin(), file.end()}};
    return true;
}

void device_unload_cgenie_cassette(ImageSlot& image) { image_state<Deck>(image) = {}; }

struct Boot {
    bool armed = false;
};

Boot boot;

void load_cassette() {
    const std::span<const u8> file = deck().file, tape = tape_bytes(file);
    if (tape.size() < file.size()) {
        // The text header, ended where its 0x1A was.
        logerror("%s\n", std::string(file.begin(), std::ranges::find(file, 0x1A)).c_str());
    }
    if (!has_system_start(tape)) return;
    logerror("image name: [%-6.6s]\n", reinterpret_cast<const char*>(&tape[2]));
    const Program program = read_program(tape);
    for (auto [address, data] : program.pieces)
        for (const u8 value : data) cpunum_write_byte(0, address++, value);
    cpunum_set_reg(0, Z80_PC, program.entry);
}

/// Once BASIC has come so far that its ready flag is set, the program is put in memory and started.
std::optional<Offset> cgenie_cas_boot(Offset address) {
    if (!boot.armed || memory_at(READY_FLAG) != READY) return address;
    boot.armed = false;
    memory_set_opbase_handler(0, nullptr);
    if (deck().file.empty()) return address;
    load_cassette();
    return Offset(activecpu_get_pc());
}

// ---- Files of the virtual tape.

/// The guest names the file; only a plain name of letters, digits and a few signs may reach the image folder. The
/// name ends at its first blank, for recording as for playing, so that a tape is found under the name it was saved as.
std::optional<std::string> tape_file_name(std::span<const u8> name) {
    std::string stem;
    for (const u8 letter : name) {
        if (letter == 0 || letter == ' ') break;
        const bool plain = (letter >= '0' && letter <= '9') || (letter >= 'A' && letter <= 'Z') ||
                           (letter >= 'a' && letter <= 'z') ||
                           std::string_view("-_!#$%&()+,;=@[]^{}~").find(char(letter)) != std::string_view::npos;
        if (!plain) return std::nullopt;
        stem += char(letter);
    }
    if (stem.empty()) return std::nullopt;
    return stem + ".cas";
}

struct Recorder {
    std::vector<u8> bytes; ///< the header first
    std::optional<std::string> name;
    u32 shift = 0;
    int state = 0, cells = 0;
};

struct Player {
    FilePtr file;
    std::string name;
    int count = 0; ///< bytes delivered
    u32 shift = 0;
    int cell_time = 0, cells_left = 0;
};

struct Tape {
    Recorder recorder;
    Player player;
    u64 last_write = 0, last_read = 0;
};

Tape tape;

/// Every read and write is remembered, those after a pause too: measured from the change before the pause, every later
/// space would look like another pause, and the tape would never run again.
u64 cycles_since(u64& last) {
    const u64 now = cpunum_gettotalcycles64(0);
    return now - std::exchange(last, now);
}

/// What was recorded goes into its file in one piece; a recording without a name or a header leaves files alone.
void save_recording() {
    Recorder& recorder = tape.recorder;
    if (recorder.name && recorder.bytes.size() >= HEADER_LENGTH) {
        const std::string_view system = Machine->driver->name;
        FilePtr file = kalp_fopen(system, *recorder.name, FT_SOFTWARE, FileMode::WRITE);
        if (!file && osd_create_directory(FT_SOFTWARE, 0, system))
            file = kalp_fopen(system, *recorder.name, FT_SOFTWARE, FileMode::WRITE);
        const bool written =
            file && kalp_fwrite(*file, recorder.bytes) == recorder.bytes.size() && kalp_fcommit(std::move(file));
        cgenie_note(written ? "Tape file '" + *recorder.name + "' written" : "The tape file could not be written");
    }
    recorder = {};
}

void cgenie_tape_put(u8 value) {
    Recorder& recorder = tape.recorder;
    recorder.bytes.push_back(value);
    if (recorder.bytes.size() != HEADER_LENGTH) return;
    const std::span<const u8> header = recorder.bytes;
    if (header[1] == SYSTEM_TAPE && header[8] == DATA) {
        recorder.name = tape_file_name(header.subspan(2, NAME_LENGTH));
    } else {
        const u8 name[] = {'b', 'a', 's', 'i', 'c', header[1]};
        recorder.name = tape_file_name(name);
    }
    if (!recorder.name) logerror("cgenie: the tape's name is no file name\n");
}

void cgenie_tape_open() {
    Player& player = tape.player;
    std::array<u8, NAME_LENGTH> wanted{};
    for (std::size_t i = 0; i < NAME_LENGTH; ++i) wanted[i] = memory_at(Offset(WANTED_NAME + i));
    const std::optional<std::string> name = tape_file_name(wanted);
    if (!name) return;
    logerror("tape_get_open '%s'\n", name->c_str());
    // A played tape sets no length of its own, as the player reads on for as long as the guest asks; the cassette
    // image's limit is the boot loader's, which takes the image into memory. A tape in an archive is read whole as it
    // is opened, and so is held to the general limit on any file; a longer one is refused, from a folder too, so that
    // where a tape is kept does not decide whether it plays.
    player.file = kalp_fopen(Machine->driver->name, *name, FT_SOFTWARE, FileMode::READ, LONGEST_WHOLE_FILE);
    if (player.file && kalp_fsize(*player.file) > LONGEST_WHOLE_FILE) {
        player.file.reset();
        cgenie_note("Tape '" + *name + "' is longer than a tape's " + std::to_string(LONGEST_WHOLE_FILE) + " bytes");
    }
    if (!player.file) return;
    player.name = *name;
    cgenie_note("Tape load '" + *name + "'");
    std::array<u8, 33> start{};
    const std::size_t got = kalp_fread(*player.file, start);
    if (got == start.size() && std::ranges::equal(std::span(start).first(TEXT_HEADER.size()), TEXT_HEADER)) {
        // The free text ends at the first 0 after the 33rd byte.
        for (u8 value = 1; value != 0;)
            if (kalp_fread(*player.file, {&value, 1}) == 0) break;
    } else {
        kalp_fseek(*player.file, 0);
    }
    player.count = 0;
}

/// The sync bytes first, then the file's; past its end, zeros.
void cgenie_tape_get_byte() {
    Player& player = tape.player;
    u8 value = 0xAA;
    if (player.count < int(SYNC_BYTES)) {
        cgenie_note("Tape load sync1");
    } else {
        std::array<char, 40> note{};
        std::snprintf(note.data(), note.size(), "Tape load '%s' $%04X bytes", player.name.c_str(), player.count);
        cgenie_note(note.data());
        if (kalp_fread(*player.file, {&value, 1}) == 0) value = 0;
    }
    player.shift = 0xAAAA;
    for (int k = 0; k < 8; ++k)
        if (value >> (7 - k) & 1) player.shift |= 1u << (14 - 2 * k);
    player.cells_left = 16;
    ++player.count;
}

} // namespace

DeviceDescriptor cgenie_cassette_device() {
    return {.type = DEVICE_CASSETTE,
            .extensions = "cas",
            .max_size = MAX_TAPE,
            .load = device_load_cgenie_cassette,
            .unload = device_unload_cgenie_cassette};
}

/// A reset starts the tape afresh, as it arms the loader again: the stop before it has saved what was recorded, and a
/// file being played would be closed by the pause anyway.
void cgenie_tape_reset() {
    tape.player = {};
    tape.recorder = {};
    boot.armed = true;
    memory_set_opbase_handler(0, cgenie_cas_boot);
}

void cgenie_tape_stop() { save_recording(); }

/// A short space between two changes is half a cell, a long one a whole cell; each cell pair holds a bit.
void cgenie_tape_write() {
    Recorder& recorder = tape.recorder;
    const u64 delta = cycles_since(tape.last_write);
    if (delta > LONGEST_PAUSE) {
        save_recording();
        return;
    }
    const u64 limit = u64(memory_at(SHORT_LIMIT) + memory_at(SHORT_LIMIT + 1)) * 12;
    const bool is_short = delta < limit;
    recorder.shift = is_short ? recorder.shift * 2 + 1 : recorder.shift * 4;
    if (recorder.state == 2) recorder.cells += is_short ? 1 : 2;
    if (recorder.state == 0 && (recorder.shift & 0xFFFF) == SYNC_WRITTEN) {
        cgenie_note("Tape sync1 written");
        recorder.state = 1;
    } else if (recorder.state == 1 && (recorder.shift & 0xFFFF) == LEADER_WRITTEN) {
        cgenie_note("Tape sync2 written");
        recorder.state = 2;
        recorder.cells = 16;
    }
    logerror("%4d %4d %d bits %04X\n", int(delta), int(limit), recorder.state, recorder.shift & 0xFFFF);
    if (recorder.cells > 15) {
        u8 value = 0;
        for (int k = 0; k < 8; ++k) value |= u8((recorder.shift >> (2 * k + 1) & 1) << k);
        recorder.cells -= 16;
        recorder.shift = 0;
        cgenie_tape_put(value);
    }
}

bool cgenie_tape_read() {
    Player& player = tape.player;
    const u64 delta = cycles_since(tape.last_read);
    if (delta >= LONGEST_PAUSE) {
        if (player.file) cgenie_note("Tape file closed");
        player = {};
        return false;
    }
    player.cell_time -= int(delta);
    if (player.cell_time > 0) return false;
    player.cell_time += memory_at(CELL_PERIOD) * 10;
    player.cells_left = std::max(player.cells_left - 1, 0);
    if (player.cells_left == 0) {
        if (!player.file) cgenie_tape_open();
        if (!player.file) return false;
        cgenie_tape_get_byte();
    }
    const bool out = player.shift & 0x8000;
    player.shift = player.shift << 1 & 0xFFFF;
    return out;
}

} // namespace cgenie
