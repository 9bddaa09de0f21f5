// The virtual tape. Each bit is a clock pulse, and for a 1 another pulse halfway to the next; the highest comes first.
// A tape is a file among the system's software, named after the program on it.
#include "base/bits.h"
#include "base/log.h"
#include "core/cpu.h"
#include "core/driver.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/scheduler.h"
#include "files/file.h"
#include "systems/trs80/machine.h"

#include <climits>
#include <utility>

namespace trs80 {
namespace {

// In processor cycles.
constexpr u64 LONGEST_HALF_BIT = 1999, LONGEST_BIT = 4000;
constexpr int PLAYED_HALF_BIT = 1570;

constexpr int HALF_BITS_PER_BYTE = 16;
constexpr u8 PULSE_START = 1;
constexpr u32 RECORDED_SYNC_BYTE = 0xCC33; // 0xA5, with every bit doubled

constexpr std::size_t LEADER_LENGTH = 256, HEADER_LENGTH = 8, NAME_LENGTH = 6;
constexpr u8 BASIC_TAPE = 0xD3, SYSTEM_TAPE = 0x55;
constexpr Offset WANTED_NAME_ADDRESS = 0x41E8;

struct Recorder {
    FilePtr file;
    std::vector<u8> header;
    u32 half_bits = 0;
    int count = 0;
    bool synchronised = false;
};

struct Player {
    FilePtr file;
    u32 half_bits = 0;
    int count = 0;
    int countdown = 0;
};

struct {
    Recorder recorder;
    Player player;
    u64 last_write = 0, last_read = 0;
} tape;

u64 cycles_since(u64& last) {
    const u64 now = cpunum_gettotalcycles64(0);
    return now - std::exchange(last, now);
}

// ---- Files.

/// The guest chooses the stem, and must not lead it to another folder.
std::string plain_file_name(std::string stem) {
    for (char& letter : stem)
        if (letter < ' ' || letter > '~' || letter == '/' || letter == '\\' || letter == ':') letter = '_';
    if (stem.starts_with('.')) stem[0] = '_';
    return stem + ".cas";
}

std::string system_tape_name(std::span<const u8> name) {
    std::string stem(name.begin(), std::ranges::find(name, 0));
    stem.resize(NAME_LENGTH, ' ');
    return plain_file_name(stem);
}

/// A tape sets no length of its own, as the player reads on for as long as the guest asks; one in an archive is read
/// whole as it is opened, and so is held to the general limit on any file. A longer one is refused, from a folder too,
/// so that where a tape is kept does not decide whether it plays.
FilePtr open_tape(const std::string& name, FileMode mode) {
    const auto open = [&] { return kalp_fopen(Machine->driver->name, name, FT_SOFTWARE, mode, LONGEST_WHOLE_FILE); };
    FilePtr file = open();
    if (file && mode == FileMode::READ && kalp_fsize(*file) > LONGEST_WHOLE_FILE) {
        usrintf_showmessage("The tape file %s is longer than the %llu bytes that one may hold", name.c_str(),
                            static_cast<unsigned long long>(LONGEST_WHOLE_FILE));
        return nullptr;
    }
    // The system may have no folder yet.
    if (!file && mode == FileMode::WRITE && osd_create_directory(FT_SOFTWARE, 0, Machine->driver->name)) file = open();
    return file;
}

// ---- Recording.

// The machine's recorder goes on without a word when it cannot create or write its file; the user is told here, as of
// every other save that is lost, since the program that was saved would be gone.

void write_to_file(std::span<const u8> bytes) {
    FilePtr& file = tape.recorder.file;
    if (file && kalp_fwrite(*file, bytes) == bytes.size()) return;
    if (file) usrintf_showmessage("The tape file could not be written");
    file.reset();
}

void create_file(std::span<const u8> header) {
    if (header[1] != BASIC_TAPE && header[1] != SYSTEM_TAPE) return;
    const std::string name = header[1] == BASIC_TAPE ? plain_file_name(std::string("basic") + char(header[4]))
                                                     : system_tape_name(header.subspan(2));
    tape.recorder.file = open_tape(name, FileMode::WRITE);
    if (!tape.recorder.file) usrintf_showmessage("The tape file could not be created");
    write_to_file(std::array<u8, LEADER_LENGTH>{});
    write_to_file(header);
}

void record_byte() {
    Recorder& recorder = tape.recorder;
    u8 value = 0;
    for (int position = 0; position < 8; ++position) value |= bit(recorder.half_bits, 2 * position + 1) << position;
    recorder.half_bits = 0;
    recorder.count -= HALF_BITS_PER_BYTE;

    if (recorder.header.size() == HEADER_LENGTH) return write_to_file({&value, 1});
    recorder.header.push_back(value);
    if (recorder.header.size() == HEADER_LENGTH) create_file(recorder.header);
}

/// A 1 shows as two short spaces between pulses, and a 0 as a long one.
void record_space(bool is_short) {
    Recorder& recorder = tape.recorder;
    recorder.half_bits = is_short ? recorder.half_bits << 1 | 1 : recorder.half_bits << 2;
    if (recorder.synchronised) {
        recorder.count += is_short ? 1 : 2;
    } else if (recorder.half_bits == RECORDED_SYNC_BYTE) {
        recorder.synchronised = true;
        recorder.count = HALF_BITS_PER_BYTE;
    }
    if (recorder.count >= HALF_BITS_PER_BYTE) record_byte();
}

// ---- Playing.

void open_wanted_file() {
    std::array<u8, NAME_LENGTH> wanted;
    for (Offset i = 0; i < NAME_LENGTH; ++i) wanted[i] = cpunum_read_byte(0, WANTED_NAME_ADDRESS + i);
    const std::string name = system_tape_name(wanted);
    logerror("filename %s\n", name.c_str());
    tape.player.file = open_tape(name, FileMode::READ);
}

void play_byte() {
    constexpr u32 CLOCK_PULSES = 0xAAAA;
    Player& player = tape.player;
    if (!player.file) open_wanted_file();
    if (!player.file) return;

    u8 value = 0;
    if (kalp_fread(*player.file, {&value, 1}) == 0) player.file.reset();
    player.half_bits |= CLOCK_PULSES;
    for (int position = 0; position < 8; ++position) player.half_bits ^= bit(value, position) << 2 * position;
    player.count = HALF_BITS_PER_BYTE;
}

} // namespace

void virtual_tape_reset() { tape = {}; }

void virtual_tape_write(u8 level) {
    const u64 space = cycles_since(tape.last_write);
    if (space > LONGEST_BIT)
        virtual_tape_close_output();
    else if (level == PULSE_START)
        record_space(space <= LONGEST_HALF_BIT);
}

void virtual_tape_close_output() {
    Recorder& recorder = tape.recorder;
    if (recorder.file && recorder.count > 0) {
        // No pulse ends the last bit.
        recorder.half_bits <<= HALF_BITS_PER_BYTE - recorder.count;
        record_byte();
    }
    if (recorder.file && !kalp_fcommit(std::move(recorder.file)))
        usrintf_showmessage("The tape file could not be written");
    recorder = {};
}

bool virtual_tape_read() {
    Player& player = tape.player;
    const u64 pause = cycles_since(tape.last_read);
    if (pause >= LONGEST_BIT) {
        player = {};
        return false;
    }

    player.countdown -= int(pause);
    if (player.countdown > 0) return false;
    player.countdown = std::max(player.countdown + PLAYED_HALF_BIT, INT_MIN / 2);
    player.count = std::max(player.count - 1, 0);
    if (player.count == 0) play_byte();
    player.half_bits <<= 1;
    return bit(player.half_bits, HALF_BITS_PER_BYTE);
}

} // namespace trs80
