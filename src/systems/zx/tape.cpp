// The ZX80 and ZX81 family's tape. A memory image on the cassette is copied into RAM when the CPU first reaches the
// NMI routine; and when the ROM polls the tape with nothing mounted, the name after LOAD is read from memory, a
// file of that name in the system's folder is opened and played to the ROM as a signal, bit by bit.
#include "base/log.h"
#include "core/cpu.h"
#include "core/driver.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "files/file.h"
#include "media/image.h"
#include "systems/zx/zx.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zx {
namespace {

constexpr u8 LEVEL_HIGH = 0x80;
constexpr double PULSE_HIGH = 0.000348, PULSE_LOW = 0.000298, BIT_GAP = 0.001648;
constexpr int HEADER_PULSES = 8192, TRAILER_PULSES = 2048, MESSAGE_FRAMES = 15;
constexpr std::size_t NAME_LENGTH = 16, NAME_SEARCH = 32;
constexpr u8 NAME_MARK = 0xEF, NAME_QUOTE = 0x0B;

/// The characters of the codes 0x00-0x3F; the graphics codes show as spaces.
constexpr char CHARACTERS[] = "           \"$$:?()><=+-*/;,.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
static_assert(sizeof CHARACTERS == 65);

struct State {
    std::vector<u8> image; ///< a memory image that waits for the next NMI
    FilePtr file;
    int header_count = 0, trailer_count = 0;
    int data_count = 0;
    u8 byte = 0;
    u8 level = 0;
    int fast_reads = 0;
    u64 last_read = 0;
    std::vector<u8> name_codes;
    std::string name;
    std::size_t name_position = 0;
    std::string told; ///< the archive's member that was last told as too long
    Timer player{};
};

State state;

std::string registers() {
    char text[64];
    std::snprintf(text, sizeof text, "%02X AF:%04X BC:%04X DE:%04X HL:%04X", state.level,
                  cpunum_get_reg(0, Z80_AF) & 0xFFFF, cpunum_get_reg(0, Z80_BC) & 0xFFFF,
                  cpunum_get_reg(0, Z80_DE) & 0xFFFF, cpunum_get_reg(0, Z80_HL) & 0xFFFF);
    return text;
}

void show(const char* format, int a, int b = 0) {
    std::snprintf(zx_state.zx_frame_message.data(), zx_state.zx_frame_message.size(), format, a, b);
    zx_state.zx_frame_time = MESSAGE_FRAMES;
}

void invert_level() {
    state.level ^= LEVEL_HIGH;
    zx_ula_bkgnd(state.level == LEVEL_HIGH ? 1 : 0);
}

void next_pulse(double after, int bit_position, int pulses) {
    timer_adjust(state.player, after, bit_position * 16 + pulses);
}

/// The name after LOAD: the codes that follow the keyword and its quote near DE, up to one with bit 7 set.
void zx_tape_name() {
    state.name.clear();
    state.name_codes.clear();
    const std::span<const u8> memory = memory_region(REGION_CPU1);
    const unsigned de = cpunum_get_reg(0, Z80_DE) & 0xFFFF;
    for (std::size_t i = 0; i < NAME_SEARCH; ++i) {
        const std::size_t at = (de + i) & 0xFFFF;
        if (memory[at] != NAME_MARK) continue;
        if (memory[(at + 1) & 0xFFFF] != NAME_QUOTE) break; // the first mark decides
        for (std::size_t n = 0; n < NAME_LENGTH; ++n) {
            const u8 code = memory[(at + 2 + n) & 0xFFFF];
            state.name_codes.push_back(code);
            state.name += CHARACTERS[code & 0x3F];
            if (code & 0x80) break;
        }
        break;
    }
    if (state.name_codes.empty())
        logerror("no tape name found\n");
    else
        logerror("extracted tape name '%s'\n", state.name.c_str());
}

/// Only a plain file name is looked for: the name comes from the guest and goes into a path of the host, so a "/" or
/// a "." (and any sign that some host treats specially) makes it no name at all.
bool plain_file_name(const std::string& name) {
    constexpr std::string_view ALLOWED = "$()+-=;,";
    return !name.empty() && std::ranges::all_of(name, [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || ALLOWED.find(c) != ALLOWED.npos;
    });
}

/// A file of the ROM type is read whole as it is opened. No program reaches past the end of memory from 0x4009, where a
/// program is loaded, so a longer file is read and played only as far as that. One in the system's archive is not
/// inflated for its first bytes, as its length may reach gigabytes: a longer member opens empty at its length, and is
/// told as too long and passed over, as a file that is not there, where it would play no bytes without a
/// word. The file is looked for again and again while the machine waits for it, and is told of once.
FilePtr open_in_folder(const SystemDriver& system) {
    constexpr u64 LONGEST_PROGRAM = 0x10000 - 0x4009;
    for (const char* extension : {".P", ".81"}) {
        const std::string name = state.name + extension;
        FilePtr file = kalp_fopen(system.name, name, FT_ROM, FileMode::READ, LONGEST_PROGRAM);
        if (!file) continue;
        if (file->kind != FILE_ZIPPED || kalp_fsize(*file) <= LONGEST_PROGRAM) return file;
        const std::string shown = std::string("program ") + system.name + ".zip/" + name;
        if (state.told != shown && !kalp_fwithin(*file, LONGEST_PROGRAM, shown)) state.told = shown;
    }
    return nullptr;
}

/// The file of the name in the system's folder, else in its parent's.
FilePtr open_named_file() {
    if (!plain_file_name(state.name)) {
        logerror("tape name '%s' is no plain file name\n", state.name.c_str());
        return nullptr;
    }
    const SystemDriver& system = *Machine->driver;
    if (FilePtr file = open_in_folder(system)) return file;
    if (system.parent && system.parent != &driver_0) return open_in_folder(*system.parent);
    return nullptr;
}

void zx_tape_pulse(int param) {
    const int bit_position = param >> 4, pulses = param & 15;
    if (state.header_count > 0) {
        --state.header_count;
        show("Tape header %5d", state.header_count);
        next_pulse(PULSE_HIGH, 0, 0);
        return;
    }
    if (state.trailer_count > 0) {
        --state.trailer_count;
        show("Tape trailer %5d", state.trailer_count);
        // The last of the trailer leaves the player idle, so that the next LOAD can start another file.
        if (state.trailer_count > 0) next_pulse(PULSE_HIGH, 0, 0);
        return;
    }
    if (pulses > 0) {
        invert_level();
        if (pulses == 1) {
            logerror("TAPE wave #%d done (%s)\n", bit_position, registers().c_str());
            next_pulse(BIT_GAP, bit_position, 0);
        } else {
            logerror("TAPE wave #%d      (%s)\n", bit_position, registers().c_str());
            next_pulse(state.level == LEVEL_HIGH ? PULSE_HIGH : PULSE_LOW, bit_position, pulses - 1);
        }
        return;
    }
    int position = bit_position;
    if (position == 0) {
        if (state.name_position < state.name_codes.size()) {
            state.byte = state.name_codes[state.name_position];
            logerror("TAPE name @$%04X: $%02X (%s)\n", unsigned(state.name_position), state.byte, registers().c_str());
            show("Tape name %04X:%02X", int(state.name_position), state.byte);
            ++state.name_position;
        } else {
            u8 byte = 0;
            if (!state.file || kalp_fread(*state.file, std::span(&byte, 1)) != 1) {
                state.file.reset();
                state.trailer_count = TRAILER_PULSES;
                logerror("TAPE trailer %d\n", state.trailer_count);
                next_pulse(PULSE_HIGH, 0, 0);
                return;
            }
            state.byte = byte;
            logerror("TAPE data @$%04X: $%02X (%s)\n", unsigned(state.data_count), byte, registers().c_str());
            show("Tape data %04X:%02X", state.data_count, byte);
            ++state.data_count;
        }
        position = 8;
    }
    --position;
    int planned = 0;
    if (state.byte >> position & 1) {
        logerror("TAPE get bit #%d:1 (%s)\n", position, registers().c_str());
        planned = 9;
    } else {
        logerror("TAPE get bit #%d:0 (%s)\n", position, registers().c_str());
        invert_level();
        planned = 4;
    }
    next_pulse(PULSE_HIGH, position, planned - 1);
}

bool device_load_zx_cassette(ImageSlot& image, std::span<const u8> file) {
    (void)image;
    state.image.assign(file.begin(), file.end());
    return true;
}

void device_unload_zx_cassette(ImageSlot&) { state.image.clear(); }

} // namespace

DeviceDescriptor zx_cassette_device(const char* extensions) {
    return {.type = DEVICE_CASSETTE,
            .extensions = extensions,
            .flags = DEVICE_RESET_ON_LOAD,
            .open_mode = IMAGE_READ,
            .load = device_load_zx_cassette,
            .unload = device_unload_zx_cassette};
}

void zx_tape_reset() {
    std::vector<u8> image = std::move(state.image);
    state = {};
    state.image = std::move(image);
    zx_state = {};
}

bool zx_tape_waiting() { return !state.image.empty(); }

Offset zx_tape_trap() {
    constexpr Offset LOAD_AT = 0x4009, KEPT = 0x4028, RESUME = 0x03A6;
    const std::span<u8> memory = memory_region(REGION_CPU1);
    const u8 kept = memory[KEPT];
    const std::size_t count = std::min(state.image.size(), memory.size() - LOAD_AT);
    std::copy_n(state.image.begin(), count, memory.begin() + LOAD_AT);
    memory[KEPT] = kept;
    state.image.clear();
    memory[RESUME + 1] = 0xFF;
    return RESUME;
}

u8 zx_tape_status() {
    if (state.file || state.header_count > 0 || state.trailer_count > 0) {
        logerror("      read status (%s)\n", registers().c_str());
        return state.level;
    }
    const u64 now = cpunum_gettotalcycles64(0);
    if (now - state.last_read >= 64)
        state.fast_reads = 0;
    else
        logerror("TAPE time between reads %d cycles %d times\n", int(now - state.last_read), ++state.fast_reads);
    // The count is to go on rising, so that every fast read after the 64th would look for the file again; it starts
    // again instead, so that a loop that polls the tape looks once in 65 reads rather than at each of them.
    if (state.fast_reads > 64) {
        state.fast_reads = 0;
        zx_tape_name();
        if (!state.name_codes.empty()) {
            if (FilePtr file = open_named_file()) {
                state.file = std::move(file);
                state.header_count = HEADER_PULSES;
                state.data_count = 0;
                state.name_position = 0;
                state.level = LEVEL_HIGH;
                logerror("TAPE header %d\n", state.header_count);
                // The player plays on over a reset.
                if (!state.player) state.player = timer_alloc(zx_tape_pulse, TimerLife::run);
                next_pulse(PULSE_HIGH, 0, 0);
            }
        }
    }
    state.last_read = now;
    return state.level;
}

} // namespace zx
