// The PC-8801 mkII SR's main computer: the banks over its 64 KiB, the extension RAM boards, the system ports, the
// interrupt controller, the calendar clock, the beeper and the kanji ROMs.
#include "base/log.h"
#include "chips/io/ppi8255.h"
#include "chips/sound/beep.h"
#include "chips/sound/fm/ym2203.h"
#include "core/cpu.h"
#include "core/frame_timing.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "systems/pc8801/pc8801.h"

#include <array>
#include <ctime>
#include <vector>

namespace pc8801 {

// Port writes land in one state record, and pc8801_update_bank turns that record into what the Z80
// sees in each of six address ranges, so a handler that changes a banking field must call it
// afterwards. Interrupt requests collect as bits in the same record, are weighed against the
// program's level, and are taken off one by one as the CPU acknowledges them. A machine init
// clears both state records, reads the mode switches, makes RAM, video and extension boards
// afresh, and then starts the disk unit, the clock interrupt and the beeper. Extension memory
// alone outlives a reset, as long as its setting stays the same.
Pc8801State pc8801_state;

namespace {

constexpr int MAIN_CLOCK = 4'000'000;
constexpr std::size_t MAIN_RAM_SIZE = 64_KiB, EXTENSION_BANK = 32_KiB;
// Offsets into the main CPU's ROM region. The N-BASIC ROM sits at its start, and four option ROMs
// of 8 KiB each follow from OPTION_ROMS.
constexpr std::size_t N88_BASIC = 0x8000, OPTION_ROMS = 0x10000, OPTION_ROM_SIZE = 0x2000;
constexpr std::size_t KANJI_LEVEL_2 = 0x20000;
constexpr int BEEP_HZ = 2400;

// The values have to match the HANDLER_BANK1 to HANDLER_BANK6 entries of the memory maps below:
// BANK_LOW is 0x0000-0x5FFF, BANK_HIGH 0x6000-0x7FFF, BANK_WINDOW 0x8000-0x83FF, and so on
// upwards.
enum Bank { BANK_LOW = 1, BANK_HIGH, BANK_WINDOW, BANK_MIDDLE, BANK_PLANES, BANK_TOP };

// Each value serves three times: as the bit in the pending and mask bytes, as the priority, where
// the larger number is acknowledged first, and, doubled, as the vector.
enum InterruptSource { SOURCE_VBLANK = 1, SOURCE_CLOCK = 2, SOURCE_SOUND = 4 };

enum Port31 : u8 { RAM_MODE = 0x02, ROM_MODE = 0x04 };
enum Port32 : u8 { OPTION_ROM = 0x03, NO_TEXT_RAM = 0x10, NO_SOUND_INTERRUPT = 0x80 };
enum Port40 : u8 {
    STROBE = 0x02,    ///< written: executes the calendar's command
    SHIFT = 0x04,     ///< written: clocks the calendar's shift register
    TONE = 0x20,      ///< written
    SING = 0x80,      ///< written: the speaker follows the program
    LORES = 0x02,     ///< read: the 15 kHz monitor
    NO_DISK = 0x08,   ///< read
    CALENDAR = 0x10,  ///< read: the calendar's data output
    IN_VBLANK = 0x20, ///< read
};

enum Input : int { BASIC_MODE_PORT = 16, SWITCHES_1 = 17, SWITCHES_2 = 18, EXTENSION_PORT = 19 };
constexpr u16 CMD_SING_ENABLED = 0x40; ///< of input port 17

/// How the boards of one "Extension memory" setting are made up.
struct ExtensionLayout {
    int small_boards = 0;   ///< 32 KiB each
    int type_n_boards = 0;  ///< 128 KiB each
    int megabyte_units = 0; ///< 1 MiB each
};

// Indexed by the extension setting, each entry in the order small boards, type N boards, megabyte
// units. The last one, {0, 1, 4}, comes to 4 + 128 = 132 banks of 32 KiB.
constexpr std::array<ExtensionLayout, 14> EXTENSION_LAYOUTS = {{
    {0, 0, 0},
    {1, 0, 0},
    {2, 0, 0},
    {4, 0, 0},
    {0, 1, 0},
    {0, 2, 0},
    {0, 4, 0},
    {0, 0, 1},
    {0, 0, 2},
    {0, 0, 4},
    {0, 0, 8},
    {0, 1, 1},
    {0, 1, 2},
    {0, 1, 4},
}};

/// Built anew only when the setting changes, so that the contents survive a reset.
struct Extension {
    // No setting has the value -1, so the first build is never skipped.
    int mode = -1;
    std::vector<u8> block;
    std::array<int, 4> small{-1, -1, -1, -1}; ///< the bank number of each small board's bank
    std::array<int, 256> large{};             ///< the bank that each value of port 0xE3 selects, or -1
};

Extension extension;

/// Allocated once and kept; zeroed at every machine init.
std::vector<u8> main_ram;

struct Calendar {
    // Shifted out from bit 0 of the first byte: seconds, minutes, hours, day, then month and
    // weekday.
    std::array<u8, 5> shift{};
    bool hold = false;
    u8 command = 0; ///< port 0x10
    // The last byte written to port 0x40, kept so that STROBE and SHIFT act on their rising edge.
    u8 previous_40 = 0;
};

struct State {
    bool rom_mode = false, ram_mode = false, text_ram_mode = false;
    // rom_select is 0 for the main ROM, or 1 to 8 after the one clear bit in port 0x71. option_rom
    // matters only while rom_select is 1.
    int rom_select = 0, option_rom = 0;
    u8 port_71 = 0xFF, port_32 = 0x80;
    u8 window = 0; ///< of the text window, in pages
    u8 e2 = 0, e3 = 0;
    // A level of 0 lets no source through. The initial mask 0xF8 drops sources 0 to 2 until the
    // program writes port 0xE6.
    u8 level = 0, mask = 0xF8, pending = 0;
    Calendar calendar;
    // sound_requested follows the sound chip even while its interrupt is disabled, so that a later
    // write to port 0x32 can still raise it.
    bool sound_interrupt_enabled = false, sound_requested = false;
    std::array<u16, 2> kanji_address{};
};

State state;

std::span<u8> system_rom() { return memory_region(REGION_CPU1); }

// The bank must be one that build_extension handed out; -1, which stands for no bank elsewhere,
// would give an offset far outside the block.
std::span<u8> extension_bank(int bank) {
    return std::span(extension.block).subspan(std::size_t(bank) * EXTENSION_BANK, EXTENSION_BANK);
}

// ---- Interrupts.

int highest_pending() {
    for (int source = 7; source >= 0; --source)
        if (state.pending >> source & 1) return source;
    return -1;
}

// Only a source number below the level reaches the CPU. With the clock (2) as the highest pending
// source, level 2 keeps it waiting and level 3 lets it through.
void evaluate_interrupts() {
    const int highest = highest_pending();
    if (highest >= 0 && highest < state.level) cpu_set_irq_line(0, 0, HOLD_LINE);
}

// A masked request is dropped, not remembered: with the mask at 0xF8 a vertical blank gives 0x02 &
// 0xF8 = 0, and unmasking it later brings nothing back.
void raise_interrupt(int source) {
    state.pending |= u8((1 << source) & state.mask);
    evaluate_interrupts();
}

// Takes the highest pending source, clears its bit alone and returns twice its number: 2 for the
// vertical blank, 4 for the clock, 8 for sound. Source 0 is what remains when no other bit is set.
// Sources still pending are weighed again at the next request or write of the level.
int acknowledge(int) {
    int source = 0;
    for (int bit = 7; bit >= 1; --bit)
        if (state.pending >> bit & 1) {
            source = bit;
            break;
        }
    state.pending &= u8(~(1 << source));
    return 2 * source;
}

void pc8801_write_interrupt_level(Offset, u8 data) {
    state.level = data & 0x0F;
    // A request that was held back by the old level may pass the new one, so it is weighed again
    // at once.
    evaluate_interrupts();
}

/// Only the clock, the vertical blank and source 0 can be masked, in reverse order of the bits.
void pc8801_write_interrupt_mask(Offset, u8 data) {
    // Writing 0x01 lets the clock through (bit 2), 0x02 the vertical blank (bit 1) and 0x04 source
    // 0; 0x03 gives a mask of 0xFE. Requests already pending stay so.
    state.mask = u8((data & 1) << 2 | (data & 2) | (data & 4) >> 2 | 0xF8);
}

void clock_tick(int) { raise_interrupt(SOURCE_CLOCK); }

// ---- Extension RAM.

void build_extension(int mode) {
    // The input port can hold up to 31, beyond the table; such a setting counts as having no
    // boards.
    if (mode < 0 || mode >= std::ssize(EXTENSION_LAYOUTS)) mode = 0;
    if (mode == extension.mode) return;
    // The old block is given up while it still exists, because the next assignment frees it. The
    // banks must be set again after a rebuild, which pc8801_init_memory does.
    memory_forget(extension.block);
    extension = {.mode = mode};
    // The zeros of a fresh table would mean bank 0, so every value starts out as selecting
    // nothing.
    extension.large.fill(-1);
    const ExtensionLayout layout = EXTENSION_LAYOUTS[std::size_t(mode)];
    const int type_n_banks = 4 * layout.type_n_boards, megabyte_banks = 32 * layout.megabyte_units;
    extension.block.assign(EXTENSION_BANK * std::size_t(layout.small_boards + type_n_banks + megabyte_banks), 0);
    int bank = 0;
    for (int i = 0; i < layout.small_boards; ++i) extension.small[std::size_t(i)] = bank++;
    // A type N bank is chosen by the low four bits of port 0xE3 alone, so each is entered sixteen
    // times: bank 2 answers to 0x02, 0x12 and on to 0xF2.
    for (int j = 0; j < type_n_banks; ++j, ++bank)
        for (int high = 0; high < 16; ++high) extension.large[std::size_t(high << 4 | j)] = bank;
    for (int k = 0; k < megabyte_banks; ++k, ++bank) {
        // Beside a type N board, which holds low digits 0 to 3, the megabyte banks take low digits
        // 8 to F: k = 9 becomes 0x10 | 8 | 1 = 0x19. Alone, they move bits 3 and 4 up by one and
        // bit 5 down to bit 3: k = 0x2A becomes 2 | 0x10 | 8 = 0x1A. Either way no two values of k
        // give the same selection.
        const int e3 = layout.type_n_boards ? ((k & 0x78) * 2) | 8 | (k & 7)
                                            : (k & 7) | ((k & 0x18) * 2) | ((k & 0x20) / 4) | (k & 0xC0);
        extension.large[std::size_t(e3 & 0xFF)] = bank;
    }
}

struct ExtensionBanks {
    int read = -1, write = -1;
};

// Port 0xE2 enables reads with its low four bits and writes with its high four, one of each per
// small board. A large bank uses bits 0 and 4 and is looked at first, so it wins over a small
// board. With two small boards 0x21 reads from the first and writes to the second.
ExtensionBanks extension_selection() {
    ExtensionBanks banks;
    if (const int large = extension.large[state.e3]; large >= 0) {
        if (state.e2 & 0x01) banks.read = large;
        if (state.e2 & 0x10) banks.write = large;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const int bank = extension.small[i];
        if (bank < 0) continue;
        if (state.e2 >> i & 1) {
            if (banks.read >= 0)
                logerror("read multiple bank of extension memory.\n");
            else
                banks.read = bank;
        }
        if (state.e2 >> (i + 4) & 1) {
            if (banks.write >= 0)
                logerror("write multiple bank of extension memory.\n");
            else
                banks.write = bank;
        }
    }
    return banks;
}

u8 pc8801_read_extmem(Offset offset) {
    const int large = extension.large[state.e3];
    if (offset == 0) {
        // For a large bank the enable bits read back inverted: after 0x01 is written, which
        // enables reading only, the port gives 0x10.
        if (large >= 0) return u8(~state.e2 & 0x11);
        int found = -1;
        for (std::size_t i = 0; i < 4; ++i) {
            if (extension.small[i] < 0 || !(state.e2 >> i & 1)) continue;
            if (found >= 0)
                logerror("conflict input value of port %.2x.\n", 0xE2);
            else
                found = int(i);
        }
        // The third small board enabled for reading gives 0x04 | 0xF0 = 0xF4; with none enabled
        // the port reads 0xFF.
        return found >= 0 ? u8(1 << found | 0xF0) : 0xFF;
    }
    if (large < 0) return 0xFF;
    // A type N bank reads back as its low digit, whichever of its sixteen values was written: 0x32
    // gives 0x02 where a type N board holds that bank. Megabyte banks with a high digit give the
    // whole value.
    return extension.large[state.e3 & 0x0F] == large ? state.e3 & 0x0F : state.e3;
}

void pc8801_write_extmem(Offset offset, u8 data) {
    (offset == 0 ? state.e2 : state.e3) = data;
    pc8801_update_bank();
}

// ---- Banks.

void main_ram_w(Offset offset, u8 data) { main_ram[offset & 0xFFFF] = data; }

// The window starts at any 256-byte page and wraps at the end of RAM: with window 0xFF, offset
// 0x100 reads 0x0000. At 0x80 it shows the RAM that lies at its own addresses.
u8 text_window_r(Offset offset) { return main_ram[(offset + 256u * state.window) & 0xFFFF]; }
void text_window_w(Offset offset, u8 data) { main_ram[(offset + 256u * state.window) & 0xFFFF] = data; }

void ram_bank(int bank, std::span<u8> block, std::size_t offset) {
    cpu_setbank(bank, block, offset);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
    memory_set_bankhandler_w(bank, 0, bank_handler(bank));
}

/// Reads from `block`, writes to main RAM at the bank's own addresses.
void rom_bank(int bank, std::span<u8> block, std::size_t offset, Offset start) {
    cpu_setbank(bank, block, offset);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
    // Writes bypass the bank's pointer, which would lead into the ROM. The start is added to the
    // offset because main_ram_w expects a full address, 0x6000 for the first byte of BANK_HIGH.
    memory_set_bankhandler_w(bank, start, main_ram_w);
}

// Extension memory comes first, then RAM mode, then the N-BASIC ROM, and the N88-BASIC ROM when
// nothing else is chosen. Both banks are set on every path, so nothing of the previous selection
// is left.
void low_banks() {
    const ExtensionBanks selected = extension_selection();
    if (selected.read < 0 && selected.write < 0) {
        if (state.ram_mode) {
            ram_bank(BANK_LOW, main_ram, 0x0000);
            ram_bank(BANK_HIGH, main_ram, 0x6000);
        } else if (state.rom_mode) {
            rom_bank(BANK_LOW, system_rom(), 0x0000, 0x0000);
            rom_bank(BANK_HIGH, system_rom(), 0x6000, 0x6000);
        } else {
            rom_bank(BANK_LOW, system_rom(), N88_BASIC, 0x0000);
            // Only selection 1 brings in an option ROM, and only at 0x6000-0x7FFF; option ROM 2
            // then starts at 0x10000 + 2 * 0x2000 = 0x14000. Selections 2 to 8 show the main ROM.
            const std::size_t high = state.rom_select == 1
                                         ? OPTION_ROMS + OPTION_ROM_SIZE * std::size_t(state.option_rom)
                                         : N88_BASIC + 0x6000;
            rom_bank(BANK_HIGH, system_rom(), high, 0x6000);
        }
        return;
    }
    ExtensionBanks banks = selected;
    if (banks.read < 0) {
        logerror("set write only mode to extension memory (treat as R/W mode).\n");
        banks.read = banks.write;
    }
    if (banks.write >= 0 && banks.write != banks.read)
        logerror("differnt between read and write bank of extension memory.\n");
    // One block backs both directions. From here on banks.write decides only whether writes are
    // kept, not which bank they go to.
    const std::span<u8> block = extension_bank(banks.read);
    for (const auto& [bank, offset] : {std::pair{BANK_LOW, 0x0000}, std::pair{BANK_HIGH, 0x6000}}) {
        cpu_setbank(bank, block, std::size_t(offset));
        memory_set_bankhandler_r(bank, 0, bank_handler(bank));
        // With reading alone enabled, writes are dropped. They do not fall through to main RAM as
        // they do under the ROMs.
        memory_set_bankhandler_w(bank, 0, banks.write >= 0 ? Writer<u8>(bank_handler(bank)) : HANDLER_NOP);
    }
}

} // namespace

void pc8801_update_bank() {
    // Before the first machine init there is no RAM for a bank to point at.
    if (main_ram.empty()) return;
    low_banks();
    // The text window exists only under the N88-BASIC ROM; in RAM mode and under the N-BASIC ROM
    // these addresses are plain RAM. It needs handlers because it can wrap past 0xFFFF, which one
    // run of memory cannot.
    if (state.ram_mode || state.rom_mode) {
        ram_bank(BANK_WINDOW, main_ram, 0x8000);
    } else {
        memory_set_bankhandler_r(BANK_WINDOW, 0, text_window_r);
        memory_set_bankhandler_w(BANK_WINDOW, 0, text_window_w);
    }
    ram_bank(BANK_MIDDLE, main_ram, 0x8400);
    // While a graphics plane is selected the top two banks are not touched here, so this has to
    // run again once the selection ends.
    if (is_pc8801_vram_select()) return;
    ram_bank(BANK_PLANES, main_ram, 0xC000);
    if (state.text_ram_mode)
        ram_bank(BANK_TOP, pc88sr_text_ram(), 0);
    else
        ram_bank(BANK_TOP, main_ram, 0xF000);
}

namespace {

// ---- The system ports.

u8 unknown_r(Offset offset) {
    // The offset is the port number itself, since the range of this handler starts at 0. The same
    // holds for keyboard_r, where it is also the number of the input port.
    logerror("pc8801 : read from unknown port 0x%.2x.\n", offset);
    return 0xFF;
}

void unknown_w(Offset offset, u8 data) { logerror("pc8801 : write 0x%.2x to unknown port 0x%.2x.\n", data, offset); }

u8 keyboard_r(Offset offset) { return u8(readinputport(int(offset))); }

u8 pc88sr_inport_30(Offset) {
    // Bit 0 is clear in N-BASIC, five switches fill bits 1 to 5, and the top two bits read as set.
    return u8((pc8801_state.n_basic ? 0 : 0x01) | (readinputport(SWITCHES_1) & 0x1F) << 1 | 0xC0);
}

u8 pc88sr_inport_31(Offset) {
    // Bit 6 is set for high speed and bit 7 is clear for V2. V2 implies high speed, so with its
    // switches at 0 the port reads 0x40.
    return u8((readinputport(SWITCHES_2) & 0x1F) << 1 | (pc8801_state.high_speed ? 0x40 : 0) |
              (pc8801_state.v2 ? 0 : 0x80));
}

void pc88sr_outport_30(Offset offset, u8 data) { pc88sr_disp_30(offset, data); }

void pc88sr_outport_31(Offset offset, u8 data) {
    state.ram_mode = data & RAM_MODE;
    state.rom_mode = data & ROM_MODE;
    pc8801_update_bank();
    pc88sr_disp_31(offset, data);
}

u8 pc88sr_inport_32(Offset) { return state.port_32; }

void pc88sr_outport_32(Offset offset, u8 data) {
    state.port_32 = data;
    state.text_ram_mode = !(data & NO_TEXT_RAM);
    state.option_rom = data & OPTION_ROM;
    state.sound_interrupt_enabled = !(data & NO_SOUND_INTERRUPT);
    // A sound request that came while the interrupt was disabled was only noted, so enabling it
    // raises it now if the chip still asks.
    if (state.sound_interrupt_enabled && state.sound_requested) raise_interrupt(SOURCE_SOUND);
    pc88sr_disp_32(offset, data);
    pc8801_update_bank();
}

u8 pc8801_inport_70(Offset) { return state.window; }

void pc8801_outport_70(Offset, u8 data) {
    state.window = data;
    pc8801_update_bank();
}

void pc8801_outport_78(Offset, u8) {
    // The page is a byte, so 0xFF goes on to 0x00.
    ++state.window;
    pc8801_update_bank();
}

u8 pc88sr_inport_71(Offset) { return state.port_71; }

void pc88sr_outport_71(Offset, u8 data) {
    state.port_71 = data;
    // The main ROM is assumed first and stays selected for 0xFF and for illegal values, though the
    // port reads back whatever was written.
    state.rom_select = 0;
    if (data != 0xFF) {
        // The number of trailing ones is the position of the lowest clear bit, and setting that
        // bit must give 0xFF, or more than one was clear. 0xFD has one trailing one and gives
        // selection 2; 0xFC fails, as 0xFC | 1 is 0xFD.
        const int bit = std::countr_one(data);
        if (bit < 8 && u8(data | (1 << bit)) == 0xFF)
            state.rom_select = bit + 1;
        else
            logerror("pc8801 : write illegal data 0x%.2x to port 0x71, select main rom.\n", data);
    }
    pc8801_update_bank();
}

// ---- The calendar: a 40-bit shift register behind port 0x10 and port 0x40.

u8 bcd(int value) { return u8(value / 10 << 4 | value % 10); }

// Runs the low three bits of what port 0x10 last received. Loading the time also sets the hold, so
// a program has to give command 1 before the bits can be shifted out.
void calendar_command() {
    Calendar& calendar = state.calendar;
    switch (calendar.command & 7) {
    case 0:
    case 2: calendar.hold = true; break;
    case 1: calendar.hold = false; break;
    case 3: {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // If the local time cannot be had, the register keeps its old contents.
        if (localtime_r(&now, &local)) {
            // The month is not decimal-coded but takes the high digit as a plain number from 1 to
            // 12, with the weekday below it, Sunday being 0: a Saturday in December gives 12 * 16
            // + 6 = 0xC6.
            calendar.shift = {bcd(local.tm_sec), bcd(local.tm_min), bcd(local.tm_hour), bcd(local.tm_mday),
                              u8((local.tm_mon + 1) * 16 + local.tm_wday)};
        }
        calendar.hold = true;
        break;
    }
    default: break;
    }
}

void calendar_shift() {
    Calendar& calendar = state.calendar;
    if (calendar.hold) return;
    for (std::size_t i = 0; i < 5; ++i) {
        // Each byte takes in the lowest bit of the next, and the last takes bit 3 of port 0x10.
        // The bytes go in rising order so that the next one is read before it is itself shifted;
        // after eight shifts the minutes stand where the seconds were.
        const u8 carry = i < 4 ? u8(calendar.shift[i + 1] & 1) : u8(calendar.command >> 3 & 1);
        calendar.shift[i] = u8(calendar.shift[i] >> 1 | carry << 7);
    }
}

void pc8801_calender(Offset, u8 data) { state.calendar.command = data; }

u8 pc88sr_inport_40(Offset) {
    u8 data = 0xC0;
    if (!pc8801_state.is_24khz) data |= LORES;
    if (!pc8801_state.disk_unit) data |= NO_DISK;
    if (state.calendar.shift[0] & 1) data |= CALENDAR;
    if (cpu_getvblank()) data |= IN_VBLANK;
    return data;
}

void pc88sr_outport_40(Offset, u8 data) {
    // Bits that were clear in the last write and are set in this one. After 0x02, writing 0x06
    // shifts once without running the command again.
    const u8 rising = data & ~state.calendar.previous_40;
    // The command goes before the shift, so when both bits rise together the shift already obeys
    // the hold that the command set.
    if (rising & STROBE) calendar_command();
    if (rising & SHIFT) calendar_shift();
    state.calendar.previous_40 = data;
    u8 speaker = data;
    // With the switch off, SING is ignored and TONE can still sound: 0xA0 becomes 0x20 and gives
    // the 2400 Hz tone. With it on, SING takes precedence over TONE.
    if (!(readinputport(SWITCHES_1) & CMD_SING_ENABLED)) speaker &= u8(~SING);
    if (speaker & SING) {
        beep_set_frequency(0, 0);
        beep_set_state(0, true);
    } else if (speaker & TONE) {
        beep_set_frequency(0, BEEP_HZ);
        beep_set_state(0, true);
    } else {
        beep_set_state(0, false);
    }
}

// ---- The kanji ROMs: a 16-bit character address, and its two bytes.

template <int level> void pc8801_write_kanji(Offset offset, u8 data) {
    // The first port sets the low byte and the second the high byte, each leaving the other as it
    // was; further offsets do nothing.
    u16& address = state.kanji_address[level];
    if (offset == 0) address = u16((address & 0xFF00) | data);
    if (offset == 1) address = u16((address & 0x00FF) | data << 8);
}

template <int level> u8 pc8801_read_kanji(Offset offset) {
    if (offset > 1) return 0xFF;
    const std::span<const u8> rom = memory_region(REGION_GFX1);
    // The first port reads the odd byte of a character and the second the even one. For level 2
    // and address 0x0010 the first port reads 0x20000 + 0x20 + 1 = 0x20021. Addresses past the
    // ROM's end read 0xFF.
    const std::size_t at = (level ? KANJI_LEVEL_2 : 0) + 2 * std::size_t(state.kanji_address[level]) + (offset ^ 1);
    return at < rom.size() ? rom[at] : 0xFF;
}

constexpr ReadRange8 reads[] = {
    {0x0000, 0x5FFF, HANDLER_BANK1}, {0x6000, 0x7FFF, HANDLER_BANK2}, {0x8000, 0x83FF, HANDLER_BANK3},
    {0x8400, 0xBFFF, HANDLER_BANK4}, {0xC000, 0xEFFF, HANDLER_BANK5}, {0xF000, 0xFFFF, HANDLER_BANK6},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x5FFF, HANDLER_BANK1}, {0x6000, 0x7FFF, HANDLER_BANK2}, {0x8000, 0x83FF, HANDLER_BANK3},
    {0x8400, 0xBFFF, HANDLER_BANK4}, {0xC000, 0xEFFF, HANDLER_BANK5}, {0xF000, 0xFFFF, HANDLER_BANK6},
};

// The last range overlaps all the others and catches what they leave, so new ports belong above
// it. The same goes for the write list.
constexpr ReadRange8 port_reads[] = {
    {0x00, 0x0F, keyboard_r},
    {0x30, 0x30, pc88sr_inport_30},
    {0x31, 0x31, pc88sr_inport_31},
    {0x32, 0x32, pc88sr_inport_32},
    {0x40, 0x40, pc88sr_inport_40},
    {0x44, 0x44, YM2203_status_port_0_r},
    {0x45, 0x45, YM2203_read_port_0_r},
    {0x50, 0x51, pc8801_crtc_read},
    {0x5C, 0x5C, pc8801_vramtest},
    {0x60, 0x68, pc8801_dmac_read},
    {0x70, 0x70, pc8801_inport_70},
    {0x71, 0x71, pc88sr_inport_71},
    {0xE2, 0xE3, pc8801_read_extmem},
    {0xE8, 0xEB, pc8801_read_kanji<0>},
    {0xEC, 0xED, pc8801_read_kanji<1>},
    {0xFC, 0xFF, ppi8255_0_r},
    {0x00, 0xFF, unknown_r},
};

constexpr WriteRange8 port_writes[] = {
    {0x10, 0x10, pc8801_calender},
    {0x30, 0x30, pc88sr_outport_30},
    {0x31, 0x31, pc88sr_outport_31},
    {0x32, 0x32, pc88sr_outport_32},
    {0x34, 0x35, pc88sr_ALU},
    {0x40, 0x40, pc88sr_outport_40},
    {0x44, 0x44, YM2203_control_port_0_w},
    {0x45, 0x45, YM2203_write_port_0_w},
    {0x50, 0x51, pc8801_crtc_write},
    {0x52, 0x5B, pc8801_palette_out},
    {0x5C, 0x5F, pc8801_vramsel},
    {0x60, 0x68, pc8801_dmac_write},
    {0x70, 0x70, pc8801_outport_70},
    {0x71, 0x71, pc88sr_outport_71},
    {0x78, 0x78, pc8801_outport_78},
    {0xE2, 0xE3, pc8801_write_extmem},
    {0xE4, 0xE4, pc8801_write_interrupt_level},
    {0xE6, 0xE6, pc8801_write_interrupt_mask},
    {0xE8, 0xEB, pc8801_write_kanji<0>},
    {0xEC, 0xED, pc8801_write_kanji<1>},
    {0xFC, 0xFF, ppi8255_0_w},
    {0x00, 0xFF, unknown_w},
};

/// The banks are set once the video and the extension RAM are made afresh, so that they show what the reset leaves.
/// As first described they were set before, from the planes' selection and the boards of before the reset, and
/// stayed so until the program next wrote a port that sets them.
void pc8801_init_memory() {
    state.rom_mode = state.ram_mode = state.text_ram_mode = false;
    state.rom_select = state.option_rom = 0;
    state.port_71 = 0xFF;
    state.port_32 = 0x80;
    main_ram.assign(MAIN_RAM_SIZE, 0);
    state.e2 = state.e3 = 0;
    pc8801_video_init(pc8801_state.is_24khz);
    build_extension(readinputport(EXTENSION_PORT) & 0x1F);
    pc8801_update_bank();
}

void pc8801_init_machine(bool is_24khz) {
    // The disk unit counts as absent from here until pc8801_init_5fd reads its switch.
    pc8801_state = {.is_24khz = is_24khz};
    state = {};
    const u16 mode = readinputport(BASIC_MODE_PORT);
    // Bits 0 and 1 select when clear, and N-BASIC wins over V2: 0x01 gives V2 with high speed,
    // 0x00 gives N-BASIC at standard speed.
    pc8801_state.n_basic = !(mode & 0x01);
    pc8801_state.v2 = !(mode & 0x02) && !pc8801_state.n_basic;
    pc8801_state.high_speed = (mode & 0x04) || pc8801_state.v2;
    pc8801_state.clock_8mhz = mode & 0x08;
    const char* name = pc8801_state.v2           ? "N88-BASIC(V2)"
                       : pc8801_state.n_basic    ? (pc8801_state.high_speed ? "N-BASIC(H)" : "N-BASIC(S)")
                       : pc8801_state.high_speed ? "N88-BASIC(V1-H)"
                                                 : "N88-BASIC(V1-S)";
    logerror("%s%s", name, pc8801_state.clock_8mhz ? ", 8MHz\n" : ", 4MHz\n");
    pc8801_init_memory();
    pc8801_init_5fd();
    cpu_set_irq_callback(0, acknowledge);
    // The clock ticks 600 times a second from the start, but its requests are dropped until the
    // program unmasks them.
    timer_pulse(1.0 / 600, 0, clock_tick);
    beep_set_state(0, false);
    beep_set_frequency(0, BEEP_HZ);
}

} // namespace

void machine_init_pc88srl() { pc8801_init_machine(false); }
void machine_init_pc88srh() { pc8801_init_machine(true); }

// Empty until the first machine init.
std::span<u8> pc8801_main_ram() { return main_ram; }

void pc8801_interrupt() { raise_interrupt(SOURCE_VBLANK); }

void pc88sr_sound_interupt(bool active) {
    // When the chip withdraws its request only this flag falls; an interrupt already pending stays
    // until it is acknowledged.
    state.sound_requested = active;
    if (active && state.sound_interrupt_enabled) raise_interrupt(SOURCE_SOUND);
}

// This has to be the first CPU added: the interrupt code here addresses it as number 0, and the
// disk unit counts on being number 1.
void pc8801_add_main_cpu(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = MAIN_CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                                 .vblank_routine = pc8801_interrupt,
                             });
}

} // namespace pc8801
