// The CPC's gate array: pens and colours, the screen mode, the ROM enables and the interrupt counter; the RAM
// configurations of the 128 KB models; the paging of the four quarters; and the clock that keeps the 6845 in step
// with the Z80.
#include "base/log.h"
#include "chips/disk/nec765.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "input/ports.h"
#include "media/floppy_drive.h"
#include "media/ram.h"
#include "systems/cpc/cpc.h"

#include <utility>

namespace cpc {

// Bytes written to the gate array arrive in AmstradCPC_GA_Write, whose top two bits choose between
// pen, colour, ROMs with mode, and RAM. Paging changes are stored first and then laid out afresh
// by Amstrad_RethinkMemory. Colour and mode changes first call amstrad_update_crtc, which turns
// the Z80 cycles since the last call into character clocks for the renderer. Each HSYNC comes back
// through amstrad_interrupt_timer_update, which raises the interrupt. The machine_init functions
// run common_init before Amstrad_Reset, as the reset already writes to the gate array, and
// amstrad_machine_stop puts back the saved cycle tables.
CpcState cpc_state;

namespace {

// These are the top two bits of a byte written to the gate array: 0x54 >> 6 is 1, so it gives the
// selected pen colour 0x14.
enum GateArrayFunction : u8 { SELECT_PEN = 0, SET_COLOUR = 1, ROMS_AND_MODE = 2, RAM_CONFIGURATION = 3 };
constexpr u8 PEN_SELECTS_BORDER = 0x10;
constexpr int LINES_PER_INTERRUPT = 52;
constexpr double CATCH_UP_PERIOD = 64e-6; ///< a scan line
constexpr u32 HALF = 8_KiB;

/// The 16 KB blocks of RAM seen at 0x0000, 0x4000, 0x8000 and 0xC000.
// clang-format off
constexpr u8 ram_configurations[8][4] = {
    {0, 1, 2, 3},
    {0, 1, 2, 7},
    {4, 5, 6, 7},
    {0, 3, 2, 7},
    {0, 4, 2, 3},
    {0, 5, 2, 3},
    {0, 6, 2, 3},
    {0, 7, 2, 3},
};

// The Z80 of the CPC is held so that every instruction takes a whole number of microseconds.
constexpr u8 cycles_op[256] = {
     4, 12,  8,  8,  4,  4,  8,  4,  4, 12,  8,  8,  4,  4,  8,  4,
    12, 12,  8,  8,  4,  4,  8,  4, 12, 12,  8,  8,  4,  4,  8,  4,
     8, 12, 20,  8,  4,  4,  8,  4,  8, 12, 20,  8,  4,  4,  8,  4,
     8, 12, 16,  8,  8,  8,  8,  4,  8, 12, 16,  8,  4,  4,  8,  4,
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,
     8,  8,  8,  8,  8,  8,  4,  8,  4,  4,  4,  4,  4,  4,  8,  4,
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,
     4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,
     8, 12, 12, 12, 12, 16,  8, 16,  8, 12, 12,  4, 12, 20,  8, 16,
     8, 12, 12, 12, 12, 16,  8, 16,  8,  4, 12, 12, 12,  4,  8, 16,
     8, 12, 12, 24, 12, 16,  8, 16,  8,  4, 12,  4, 12,  4,  8, 16,
     8, 12, 12,  4, 12, 16,  8, 16,  8,  8, 12,  4, 12,  4,  8, 16,
};

constexpr u8 cycles_ed[256] = {
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
    16, 16, 16, 24,  8, 16,  8, 12, 16, 16, 16, 24,  8, 16,  8, 12,
    16, 16, 16, 24,  8, 16,  8, 12, 16, 16, 16, 24,  8, 16,  8, 12,
    16, 16, 16, 24,  8, 16,  8, 20, 16, 16, 16, 24,  8, 16,  8, 20,
    16, 16, 16, 24,  8, 16,  8,  8, 16, 16, 16, 24,  8, 16,  8,  8,
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
    20, 20, 20, 20,  8,  8,  8,  8, 20, 20, 20, 20,  8,  8,  8,  8,
    20, 20, 20, 20,  8,  8,  8,  8, 20, 20, 20, 20,  8,  8,  8,  8,
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  0,  0,  0,  0,
};

constexpr u8 cycles_xy[256] = {
     4,  4,  4,  4,  4,  4,  4,  4,  4, 16,  4,  4,  4,  4,  4,  4,
     4,  4,  4,  4,  4,  4,  4,  4,  4, 16,  4,  4,  4,  4,  4,  4,
     4, 16, 24, 12,  8,  8, 12,  4,  4, 16, 24, 12,  8,  8, 12,  4,
     4,  4,  4,  4, 24, 24, 24,  4,  4, 16,  4,  4,  4,  4,  4,  4,
     4,  4,  4,  4,  8,  8, 20,  4,  4,  4,  4,  4,  8,  8, 20,  4,
     4,  4,  4,  4,  8,  8, 20,  4,  4,  4,  4,  4,  8,  8, 20,  4,
     8,  8,  8,  8,  8,  8, 20,  8,  8,  8,  8,  8,  8,  8, 20,  8,
    20, 20, 20, 20, 20, 20,  4, 20,  4,  4,  4,  4,  8,  8, 20,  4,
     4,  4,  4,  4,  8,  8, 20,  4,  4,  4,  4,  4,  8,  8, 20,  4,
     4,  4,  4,  4,  8,  8, 20,  4,  4,  4,  4,  4,  8,  8, 20,  4,
     4,  4,  4,  4,  8,  8, 20,  4,  4,  4,  4,  4,  8,  8, 20,  4,
     4,  4,  4,  4,  8,  8, 20,  4,  4,  4,  4,  4,  8,  8, 20,  4,
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  8,  4,  4,
     4, 16,  4, 28,  4, 20,  4,  4,  4,  8,  4,  4,  4,  8,  4,  4,
     4,  4,  4,  4,  4,  4,  4,  4,  4, 12,  4,  4,  4,  8,  4,  4,
};

constexpr u8 cycles_ex[256] = {
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     4,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     4,  0,  0,  0,  0,  0,  0,  0,  4,  0,  0,  0,  0,  0,  0,  0,
     4,  0,  0,  0,  0,  0,  0,  0,  4,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  8,
     0,  0,  0,  8,  0,  0,  4,  8,  0,  0,  0,  8,  0,  0,  4,  8,
     0,  0,  0,  8,  0,  0,  4,  8,  0,  0,  0,  8,  4,  0,  4,  8,
     0,  0,  0,  8,  0,  0,  4,  8,  0,  0,  0,  8,  0,  0,  4,  8,
     0,  0,  0,  8,  0,  0,  4,  8,  0,  0,  0,  8,  4,  0,  4,  0,
};
// clang-format on

/// The (HL) forms of the CB group take longer, the tests among them less so.
constexpr auto cycles_cb = [] {
    std::array<u8, 256> table{};
    for (int opcode = 0; opcode < 256; ++opcode) {
        // Opcode 0x46 tests a bit of (HL) and takes 12; 0x06 also writes (HL) back and takes 16;
        // 0x00 works on a register and takes 8.
        const bool memory = (opcode & 7) == 6, test = opcode >= 0x40 && opcode < 0x80;
        table[opcode] = !memory ? 8 : test ? 12 : 16;
    }
    return table;
}();

constexpr auto cycles_xycb = [] {
    std::array<u8, 256> table{};
    for (int opcode = 0; opcode < 256; ++opcode) table[opcode] = opcode >= 0x40 && opcode < 0x80 ? 24 : 28;
    return table;
}();

constexpr std::array<std::span<const u8>, Z80_TABLE_COUNT> cpc_cycle_tables = {
    cycles_op, cycles_cb, cycles_ed, cycles_xy, cycles_xycb, cycles_ex,
};

struct GateArray {
    u8 pen = 0;
    std::array<u8, 17> colours{};
    u8 ram_configuration = 0;
    std::array<u32, 4> ram_pages{}; ///< offsets into the RAM
    u32 upper_rom = DEFAULT_UPPER_ROM;
    bool has_disc_rom = true; ///< upper ROM 7 is the disc ROM
    int interrupt_counter = 0;

    // How far the 6845 has been brought.
    u64 last = 0;
    // Cycles short of a whole character clock, 0 to 3, carried to the next call so that none are
    // lost.
    u64 remainder = 0;

    std::array<std::span<const u8>, Z80_TABLE_EX> saved_cycle_tables{};
};

GateArray gate_array;

/// The part of the CPU's region from `offset`, or nothing where the region ends before it: the Plus models have
/// no firmware at all.
std::span<u8> region_part(u32 offset, u32 size) {
    const std::span<u8> region = memory_region(REGION_CPU1);
    if (offset + size > region.size()) return {};
    return region.subspan(offset, size);
}

std::span<u8> ram_page(int quarter) {
    // Block 7 ends at exactly 128 KB, so this one check keeps every configuration within the RAM;
    // with less, a quarter gets an empty span.
    return dorv_ram.size() < 128_KiB ? std::span<u8>{} : dorv_ram.subspan(gate_array.ram_pages[quarter], ROM_SIZE);
}

void set_ram_pages() {
    // Only the low three bits count: 0xC4 picks row 4, {0, 4, 2, 3}, and so the offsets 0x0000,
    // 0x10000, 0x8000 and 0xC000.
    for (int quarter = 0; quarter < 4; ++quarter)
        gate_array.ram_pages[quarter] = ram_configurations[gate_array.ram_configuration & 7][quarter] * ROM_SIZE;
}

/// A 16 KB block shown through the pair of 8 KB banks that begins with `bank`.
void map_pair(int bank, std::span<u8> block) {
    cpu_setbank(bank, block, 0);
    cpu_setbank(bank + 1, block, HALF);
}

void write_ram_configuration(u8 data) {
    gate_array.ram_configuration = data;
    set_ram_pages();
    Amstrad_RethinkMemory();
}

int acknowledge_interrupt(int) {
    // Bit 5 is cleared: a count of 40 becomes 8, and 20 stays 20. The result is at most 31, so the
    // next interrupt is at least 21 lines away.
    gate_array.interrupt_counter &= 0x1F;
    cpu_set_irq_line(0, 0, CLEAR_LINE);
    return 0xFF;
}

// Without this the 6845 would fall behind while a program touches no ports, and with it the line
// count that raises interrupts.
void catch_up_timer(int) { amstrad_update_crtc(); }

void common_init(u8 port_b_constant) {
    // AmstradCPC_GA_Write drops a colour equal to the stored one, so the stored set and the
    // picture's must start alike, or a first write of 20 would never reach the picture.
    gate_array.colours.fill(20);
    for (int index = 0; index <= BORDER; ++index) amstrad_vh_update_colour(index, 20); // for the picture too
    amstrad_ports_start(port_b_constant);
    cpc_state.rom_configuration = 0;
    timer_pulse(CATCH_UP_PERIOD, 0, catch_up_timer);
    gate_array.interrupt_counter = 0;
    // Reads use banks 1 to 8 and writes 9 to 16, two to a quarter, so that a quarter can show ROM
    // while writes go to the RAM beneath.
    for (int bank = 1; bank <= 8; ++bank) {
        memory_set_bankhandler_r(bank, 0, bank_handler(bank));
        memory_set_bankhandler_w(bank + 8, 0, bank_handler(bank + 8));
    }
    gate_array.last = cpunum_gettotalcycles64(0);
    gate_array.remainder = 0;
    cpu_irq_line_vector_w(0, 0, 0xFF);

    nec765_init();
    for (const int drive : {0, 1}) floppy_drive_set_geometry(floppy_slot(drive), FLOPPY_DRIVE_SS_40);
    cpu_set_irq_callback(0, acknowledge_interrupt);

    // The tables in use have to be saved before the next loop replaces them, for
    // amstrad_machine_stop to put back.
    for (int table = 0; table < Z80_TABLE_EX; ++table)
        gate_array.saved_cycle_tables[table] = cpunum_get_cycle_table(0, table);
    for (int table = 0; table < Z80_TABLE_COUNT; ++table) cpunum_set_cycle_tbl(0, table, cpc_cycle_tables[table]);
}

} // namespace

void AmstradCPC_GA_Write(u8 data) {
    switch (data >> 6) {
    case SELECT_PEN: gate_array.pen = data; return;
    case SET_COLOUR: {
        // Bit 4 wins over the pen number: 0x13 selects the border, index 16, and 0x03 pen 3.
        const int index = gate_array.pen & PEN_SELECTS_BORDER ? BORDER : gate_array.pen & 0x0F;
        const u8 colour = data & 0x1F;
        if (gate_array.colours[index] == colour) return;
        gate_array.colours[index] = colour;
        // The picture is drawn up to the beam in the old colour first; otherwise pixels already
        // passed would take the new one.
        amstrad_update_crtc();
        amstrad_vh_update_colour(index, colour);
        return;
    }
    case ROMS_AND_MODE: {
        const u8 old = std::exchange(cpc_state.rom_configuration, data);
        if (data & COUNTER_RESET) {
            // Lines that have already passed must be counted before bit 5 is cleared, or they
            // would be added afterwards.
            amstrad_update_crtc();
            gate_array.interrupt_counter &= 0x1F;
        }
        // 0x8D after 0x89 changes only a ROM bit, so the paging is redone and the picture is left
        // alone.
        if ((old ^ data) & SCREEN_MODE) {
            amstrad_update_crtc();
            amstrad_vh_update_mode(data & SCREEN_MODE);
        }
        Amstrad_RethinkMemory();
        return;
    }
    default: write_ram_configuration(data); return;
    }
}

void AmstradCPC_PALWrite(u8 data) {
    if ((data & 0xC0) == 0xC0) write_ram_configuration(data);
}

void AmstradCPC_SetUpperRom(u8 number) {
    // Any number but 7 gets the default ROM. The choice is kept while the upper ROM is switched
    // off, and shows once it is switched on.
    gate_array.upper_rom = number == 7 && gate_array.has_disc_rom ? DISC_ROM : DEFAULT_UPPER_ROM;
    logerror("upper rom %02x\n", number);
    Amstrad_RethinkMemory();
}

void Amstrad_RethinkMemory() {
    const u8 roms = cpc_state.rom_configuration;
    map_pair(1, roms & LOWER_ROM_OFF ? ram_page(0) : region_part(LOWER_ROM, ROM_SIZE));
    map_pair(3, ram_page(1));
    map_pair(5, ram_page(2));
    map_pair(7, roms & UPPER_ROM_OFF ? ram_page(3) : region_part(gate_array.upper_rom, ROM_SIZE));
    for (int quarter = 0; quarter < 4; ++quarter) map_pair(9 + 2 * quarter, ram_page(quarter));
    // This comes last, because the pairs laid above would cover the Multiface's memory.
    multiface_rethink_memory();
}

void Amstrad_Reset() {
    // 0x89 is function 2 with mode 1, the upper ROM off and the lower ROM on, which puts the lower
    // ROM, where there is one, at 0x0000, where a Z80 starts. 0xC0 then selects RAM blocks 0 to 3
    // in order and fills ram_pages.
    AmstradCPC_GA_Write(0x89);
    AmstradCPC_GA_Write(0xC0);
    multiface_reset();
}

void amstrad_interrupt_timer_update() {
    // The count runs from 0 to 51; the step to 52 wraps it to 0 and holds the interrupt line until
    // acknowledge_interrupt clears it.
    if (++gate_array.interrupt_counter != LINES_PER_INTERRUPT) return;
    gate_array.interrupt_counter = 0;
    cpu_set_irq_line(0, 0, HOLD_LINE);
}

// The beam follows the Z80's own count of cycles, so that it stands where the instruction that looks at it runs,
// wherever that is within the scan line; one character clock of the 6845 takes four.
void amstrad_update_crtc() {
    const u64 now = cpunum_gettotalcycles64(0);
    if (now < gate_array.last) gate_array.last = now; // the count restarts with the machine
    // Going from 100 to 110 with 3 cycles left over gives 13: 3 character clocks, and 1 cycle
    // kept. Both fields are stored before the renderer runs, so a call made from inside it would
    // not run the same cycles twice.
    const u64 delta = now - gate_array.last + gate_array.remainder;
    gate_array.last = now;
    gate_array.remainder = delta & 3;
    if (const u64 clocks = delta >> 2) amstrad_vh_execute_crtc_cycles(static_cast<int>(clocks));
}

void amstrad_video_eof() {
    if (readinputport(MULTIFACE_PORT) & MULTIFACE_STOP) multiface_stop();
    amstrad_update_crtc();
}

void machine_init_amstrad() {
    gate_array.has_disc_rom = true;
    const u8 settings = readinputport(SETTINGS_PORT);
    // The maker moves up to bits 1-3, while the refresh rate is already in bit 4: maker 7 at 50 Hz
    // gives 0x0E | 0x10 = 0x1E.
    common_init(((settings & MANUFACTURER) << 1) | (settings & REFRESH_50HZ));
    Amstrad_Reset();
    multiface_init();
}

void machine_init_kccomp() {
    gate_array.has_disc_rom = false;
    common_init(0x1A); // maker 5, 50 Hz
    Amstrad_Reset();
}

void amstrad_machine_stop() {
    // A span is empty when no table was saved, as before common_init has run, and is then skipped.
    for (int table = 0; table < Z80_TABLE_EX; ++table)
        if (!gate_array.saved_cycle_tables[table].empty())
            cpunum_set_cycle_tbl(0, table, gate_array.saved_cycle_tables[table]);
    cpu_set_irq_callback(0, nullptr);
}

} // namespace cpc
