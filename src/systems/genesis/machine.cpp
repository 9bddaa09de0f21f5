// The Mega Drive's maps, its pads, and the ways by which the 68000 and the Z80 reach each other.
#include "systems/genesis/machine.h"

#include "base/log.h"
#include "base/spans.h"
#include "chips/sound/fm/ym2612.h"
#include "chips/sound/sn76496.h"
#include "core/bus.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "input/ports.h"
#include "systems/genesis/cartridge.h"
#include "systems/genesis/vdp.h"

namespace genesis {
namespace {

// Routes the accesses of the 68000 and the Z80 through four address maps and one port map to
// memory, to the chips or to the handlers here. The 68000 stops the Z80 by a bus request, fills
// its RAM through soundram_w and lets it go again; the Z80 reaches back through a 32 KB window
// whose base is set bit by bit. What must last between accesses is kept in state. Offsets of the
// 16-bit handlers count words from the start of their range, those of the 8-bit ones bytes.
// machine_init_genesis needs the Z80's region, which loading a cartridge makes.
constexpr Offset WORK_RAM_START = 0xFF0000;

struct State {
    // Goes with the Z80's halt line; let_z80_run sets both.
    bool z80_running = false;
    Offset window_base = 0; ///< of the 32 KB of the 68000's space that the Z80 sees
    // From 0 to 8 between writes. Anything but 0 means that window_base is half built.
    int window_bits_written = 0;
    // The byte last written for each pad, of which the select line is used.
    std::array<u8, 2> pad_outputs{};
} state;

// Looked up at each call, because loading a cartridge makes the region anew and a kept span would
// still show the old one.
std::span<u8> z80_ram() { return memory_region(REGION_CPU2); }

// The memory holds words in the host's order, so a 68000 byte address has to be converted before
// it can index bytes. The result is a reference, which lets the window's writes use it too.
u8& byte_at(std::span<u16> memory, Offset address) { return bytes_of(memory)[Bus16be::host_offset<u8>(address)]; }

// ---- The version register and the pads.

enum IoRegister { VERSION, PAD_1, PAD_2 };

// On automatic, the first letter of the header's country field decides alone: J is Japan, E is
// Europe, and anything else counts as USA. The result is 0x00 for Japan, 0x80 for USA and 0xC0 for
// Europe.
u8 version() {
    constexpr u8 OVERSEAS = 0x80, PAL = 0x40;
    constexpr Offset HEADER_COUNTRY = 0x1F0;

    int country = readinputport(COUNTRY_PORT);
    if (country == COUNTRY_AUTO) {
        const u8 letter = byte_at(cartridge(), HEADER_COUNTRY);
        country = letter == 'J' ? COUNTRY_JAPAN : letter == 'E' ? COUNTRY_EUROPE : COUNTRY_USA;
    }
    return country == COUNTRY_JAPAN ? 0 : country == COUNTRY_EUROPE ? OVERSEAS | PAL : OVERSEAS;
}

u16 genesis_io_r(Offset offset, u16) {
    constexpr u8 SELECT_LINE = 0x40;
    if (offset == VERSION) return version();
    if (offset > PAD_2) return 0;
    const int pad = offset - PAD_1;
    // Each pad has two ports in a row, the first for a high select line. Until a program writes to
    // the pad its output is 0, which selects the second.
    return readinputport(PORTS_PER_PAD * pad + (state.pad_outputs[pad] & SELECT_LINE ? 0 : 1));
}

void genesis_io_w(Offset offset, u16 data, u16 mem_mask) {
    if (offset == PAD_1 || offset == PAD_2) state.pad_outputs[offset - PAD_1] = low_byte(data & ~mem_mask);
}

// ---- The Z80's side, as the 68000 sees it.

enum ControlRegister { MEMORY_MODE = 0x00, Z80_BUS_REQUEST = 0x80, Z80_RESET = 0x100 };
// Bit 0 of the even byte at 0xA11100, seen as part of a word.
constexpr u16 BUS_REQUEST_BIT = 0x100;

void let_z80_run(bool running) {
    state.z80_running = running;
    cpunum_set_halt_line(SOUND_CPU, line_state(!running));
}

// The bus request reads as 0 as soon as the Z80 is halted, which tells a waiting program that it
// has the bus. While the Z80 runs, the bit is set.
u16 genesis_ctrl_r(Offset offset, u16) {
    if (offset == MEMORY_MODE || offset == Z80_RESET) return 0xFFFF;
    return offset == Z80_BUS_REQUEST && state.z80_running ? BUS_REQUEST_BIT : 0;
}

/// After a reset the Z80 waits for the bus to be released.
void genesis_ctrl_w(Offset offset, u16 data, u16 mem_mask) {
    // The bits set in mem_mask are those that the access leaves alone. A byte write of 1 to
    // 0xA11100 arrives with mask 0x00FF and becomes 0x0100, the same as the word write.
    data &= ~mem_mask;
    if (offset == Z80_BUS_REQUEST) let_z80_run(data != BUS_REQUEST_BIT);
    if (offset == Z80_RESET && data == 0) {
        // Halting comes before the pulse, so that the Z80 does not start on RAM that the 68000 has
        // yet to fill. It begins at address 0 once the bus is released.
        let_z80_run(false);
        cpunum_set_reset_line(SOUND_CPU, PULSE_LINE);
    }
}

u16 soundram_r(Offset offset, u16) {
    if (state.z80_running) logerror("Z80 read whilst running!\n");
    // The Z80's RAM is plain bytes, so the word is put together with the lower address in its high
    // half: offset 1 takes bytes 2 and 3.
    const u16 word = load_be<u16>(&z80_ram()[2 * offset]);
    logerror("soundram_r returning %x\n", word);
    return word;
}

void soundram_w(Offset offset, u16 data, u16 mem_mask) {
    if (state.z80_running) logerror("Z80 written whilst running!\n");
    logerror("68000->z80 sound write, %x to %x\n", data, offset);
    // The halves are stored apart, so that a byte write leaves its neighbour as it was.
    if (accessing_msb(mem_mask)) z80_ram()[2 * offset] = high_byte(data);
    if (accessing_lsb(mem_mask)) z80_ram()[2 * offset + 1] = low_byte(data);
}

u16 YM2612_68000_r(Offset offset, u16) {
    if (offset == 0) return make_word(YM2612_status_port_0_A_r(0), YM2612_status_port_0_B_r(0));
    return make_word(YM2612_read_port_0_r(0), 0);
}

/// Each word is one part's address and data ports. A write to both delivers the data first.
void YM2612_68000_w(Offset part, u16 data, u16 mem_mask) {
    // Part 1 has ports 2 and 3. With the data first, a word write stores to the register chosen
    // earlier, and its high byte chooses the register for the next data.
    if (accessing_lsb(mem_mask)) YM2612Write(0, 2 * part + 1, low_byte(data));
    if (accessing_msb(mem_mask)) YM2612Write(0, 2 * part, high_byte(data));
}

void genesis_sn76496_w(Offset, u16 data, u16) { SN76496_0_w(0, low_byte(data)); }

void genesis_videoram1_w(Offset offset, u16 data, u16) { logerror("what is this doing? %x, %x\n", offset, data); }

// ---- The Z80's window into the 68000's space.

/// Takes address bits 15 to 23 one at a time, the lowest first.
void genesis_z80_bank_w(Offset offset, u8 data) {
    constexpr int FIRST_BIT = 15, BIT_COUNT = 9;
    // The 68000's range also covers a second word, at 0xA06002, which must not count as a bit.
    if (offset != 0) return;
    if (!state.z80_running) logerror("undead Z80 latch write!\n");

    // The first bit of a new series drops the old base, since the later ones are merely ORed in.
    if (state.window_bits_written == 0) state.window_base = 0;
    // To reach 0xFF0000 a program writes 0 for bit 15, then 1 eight times for bits 16 to 23.
    state.window_base |= bit(data, 0) << (FIRST_BIT + state.window_bits_written);
    logerror("value %x written to latch\n", data);
    if (++state.window_bits_written < BIT_COUNT) return;
    state.window_bits_written = 0;
    logerror("latch set, value %x\n", state.window_base);
}

// Shares the bit counter with the Z80's own writes, so bits from both processors join one series.
void genesis_68k_bank_w(Offset offset, u16 data, u16) { genesis_z80_bank_w(offset, low_byte(data)); }

u8 genesis_z80_68000_r(Offset offset) {
    if (!state.z80_running) logerror("undead Z80->68000 read!\n");
    if (state.window_bits_written != 0) logerror("reading whilst latch being set!\n");
    const Offset address = state.window_base + offset;
    logerror("z80 read from address %x\n", address);
    // The window reaches all 4 MB of cartridge space. Between that and the work RAM it reads 0xFF.
    // The highest base, 0xFF8000, plus the highest offset, 0x7FFF, gives 0xFFFFFF, so the index
    // stays within 64 KB of work RAM.
    if (address < CARTRIDGE_SPACE) return byte_at(cartridge(), address);
    return address >= WORK_RAM_START ? byte_at(work_ram, address - WORK_RAM_START) : 0xFF;
}

void genesis_z80_68000_w(Offset offset, u8 data) {
    if (!state.z80_running) logerror("undead Z80->68000 write!\n");
    if (state.window_bits_written != 0) logerror("writing whilst latch being set!\n");
    const Offset address = state.window_base + offset;
    // Writes to any other address, the cartridge's included, are logged and dropped.
    if (address >= WORK_RAM_START) byte_at(work_ram, address - WORK_RAM_START) = data;
    logerror("z80 poke to address %x\n", address);
}

// ---- Maps.

// clang-format off
constexpr ReadRange16 main_reads[] = {
    {0x000000, 0x1FFFFF, HANDLER_ROM},
    {0x200000, 0x20FFFF, HANDLER_RAM},
    {0xA00000, 0xA01FFF, soundram_r},
    {0xA04000, 0xA04003, YM2612_68000_r},
    {0xA10000, 0xA1001F, genesis_io_r},
    {0xA11000, 0xA11203, genesis_ctrl_r},
    {0xA11204, 0xBFFFFF, HANDLER_NOP},
    {0xC00000, 0xC00003, genesis_vdp_data_r},
    {0xC00004, 0xC00007, genesis_vdp_ctrl_r},
    {0xC00008, 0xC0000B, HANDLER_NOP}, // the beam counter stands at 0
    {0xC00010, 0xFEFFFF, HANDLER_NOP},
    {0xFF0000, 0xFFFFFF, HANDLER_RAM},
};

// The last row names work_ram, by which the Z80's window reaches the same memory.
constexpr WriteRange16 main_writes[] = {
    {0x000000, 0x1FFFFF, HANDLER_ROM},
    {0x200000, 0x20FFFF, HANDLER_RAM},
    {0xA00000, 0xA01FFF, soundram_w},
    {0xA04000, 0xA04003, YM2612_68000_w},
    {0xA06000, 0xA06003, genesis_68k_bank_w},
    {0xA07F10, 0xA07F13, genesis_sn76496_w},
    {0xA10000, 0xA1001F, genesis_io_w},
    {0xA11000, 0xA11203, genesis_ctrl_w},
    {0xA11204, 0xBFFFFF, HANDLER_NOP},
    {0xC00000, 0xC00003, genesis_vdp_data_w},
    {0xC00004, 0xC00007, genesis_vdp_ctrl_w},
    {0xC00008, 0xC0000B, HANDLER_NOP},
    {0xC00010, 0xC00013, genesis_sn76496_w},
    {0xC00014, 0xCFFFFF, HANDLER_NOP},
    {0xD00000, 0xD03FFF, genesis_videoram1_w},
    {0xFF0000, 0xFFFFFF, HANDLER_RAM, &work_ram},
};

// The last row hands over offsets from 0x8000 on: with a base of 0xFF0000, a read of 0x8123
// reaches 0xFF0123.
constexpr ReadRange8 sound_reads[] = {
    {0x0000, 0x1FFF, HANDLER_RAM},
    {0x4000, 0x4000, YM2612_status_port_0_A_r},
    {0x4001, 0x4001, YM2612_read_port_0_r},
    {0x4002, 0x4002, YM2612_status_port_0_B_r},
    {0x7F11, 0x7F11, HANDLER_NOP},
    {0x8000, 0xFFFF, genesis_z80_68000_r},
};

// The four YM2612 addresses are the chip's ports 0 to 3, the same numbers that YM2612_68000_w
// works out from part and byte.
constexpr WriteRange8 sound_writes[] = {
    {0x0000, 0x1FFF, HANDLER_RAM},
    {0x4000, 0x4003, bound<YM2612Write, 0>},
    {0x6000, 0x6000, genesis_z80_bank_w},
    {0x7F11, 0x7F11, SN76496_0_w},
    {0x8000, 0xFFFF, genesis_z80_68000_w},
};
// clang-format on

constexpr WriteRange8 sound_port_writes[] = {{0x7F, 0x7F, SN76496_0_w}};

} // namespace

// Being constinit, the maps are ready before any code runs that initialises other globals.
constinit const ReadMap main_read_map = main_reads, sound_read_map = sound_reads;
constinit const WriteMap main_write_map = main_writes, sound_write_map = sound_writes,
                         sound_port_write_map = sound_port_writes;

// Resets the window and the pad outputs as well, which machine_init_genesis leaves alone, but does
// not touch the halt line.
void init_genesis() { state = {}; }

void machine_init_genesis() {
    constexpr u8 HALT = 0x76;
    constexpr Offset RESET_ENTRY = 0x0000, INTERRUPT_ENTRY = 0x0038;
    // A Z80 released before a program has been loaded halts at once, at the reset address or at
    // the one to which its interrupt leads.
    z80_ram()[RESET_ENTRY] = z80_ram()[INTERRUPT_ENTRY] = HALT;
    let_z80_run(false);
    logerror("Machine init\n");
}

/// There is no line counter: the horizontal interrupt too comes once a frame.
void genesis_interrupt() {
    constexpr int VERTICAL_LEVEL = 6, HORIZONTAL_LEVEL = 4;
    if (vdp.vertical_interrupt_enabled()) {
        logerror("Interrupt\n");
        cpu_set_irq_line(MAIN_CPU, VERTICAL_LEVEL, HOLD_LINE);
    }
    // Tested on its own, so both can be raised in one call. The 68000 then takes level 6 first,
    // and level 4 stays held until it is accepted.
    if (vdp.horizontal_interrupt_enabled()) {
        logerror("H Interrupt\n");
        cpu_set_irq_line(MAIN_CPU, HORIZONTAL_LEVEL, HOLD_LINE);
    }
}

// The vector 0xFF is the opcode of RST 38h, so in interrupt mode 0 the Z80 goes to 0x0038, as it
// does in mode 1.
void genesis_s_interrupt() { cpu_set_irq_line_and_vector(SOUND_CPU, 0, HOLD_LINE, 0xFF); }

} // namespace genesis
