// The main processor's map and registers, and the work of each scanline.
#include "systems/snes/machine.h"

#include "base/log.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "cpu/g65816/g65816.h"
#include "host/options.h"
#include "input/ports.h"
#include "systems/snes/cartridge.h"
#include "systems/snes/dma.h"
#include "systems/snes/ppu.h"
#include "systems/snes/sound.h"

#include <utility>

namespace snes {
namespace {

constexpr Offset WORK_RAM = 0x7E0000, WORK_RAM_SIZE = 128_KiB;
constexpr int LOW_WORK_RAM = 1; ///< a bank
constexpr Offset FIRST_REGISTER = 0x2000;
/// Every register that reads back anything lies in one of these pages; the rest of the registers' rows reads the open
/// bus, and what is written there is only kept.
constexpr Offset B_BUS_REGISTERS = 0x2100, OWN_REGISTERS = 0x4000, REGISTER_PAGE = 0x100, OWN_REGISTER_PAGES = 0x400;

constexpr u8 NMI_ENABLED = 0x80, LINE_IRQ_ENABLED = 0x20; // NMITIMEN
constexpr u8 IN_VBLANK = 0x80;                            // RDNMI and HVBJOY
constexpr u8 IN_HBLANK = 0x40, READING_PADS = 0x01;       // HVBJOY
constexpr u8 LINE_REACHED = 0x80;                         // TIMEUP
constexpr u8 PAL_CONSOLE = 0x10;                          // STAT78
constexpr double FAST_CLOCK_SCALE = 1.335820896;          // 3.58 MHz

// ---- The pads.

struct SnesJoypad {
    u16 buttons = 0;
    u8 serial_reads = 0;
};
std::array<SnesJoypad, PAD_COUNT> pads;

void latch_pads() {
    for (int pad = 0; pad < PAD_COUNT; ++pad)
        pads[pad].buttons = make_word(readinputport(2 * pad + 1), readinputport(2 * pad));
}

void strobe_pads(u8 data) {
    if (!bit(data, 0) || bit(stored(JOYSER0), 0)) return;
    for (SnesJoypad& pad : pads) pad.serial_reads = 0;
}

/// The sixteen bits are followed by a 1, which says that a pad is plugged in.
u8 read_serially(SnesJoypad& pad) {
    if (bit(stored(JOYSER0), 0)) return 0;
    const bool pressed = bit(pad.buttons, 15 - pad.serial_reads % 16);
    return ++pad.serial_reads % 17 == 0 || pressed;
}

// ---- The other registers.

u8& next_work_ram_byte() {
    const Offset address = bit(stored(WMADDH), 0) << 16 | stored_word(WMADDL);
    store_word(WMADDL, address + 1);
    stored(WMADDH) = (address + 1) % WORK_RAM_SIZE >> 16;
    return snes_ram[WORK_RAM + address];
}

void divide(u16 dividend, u8 divisor) {
    store_word(RDDIVL, divisor ? dividend / divisor : 0xFFFF);
    store_word(RDMPYL, divisor ? dividend % divisor : dividend);
}

bool reads_back(u16 address) {
    return is_between(address, WMADDL, WMADDH) || is_between(address, HTIMEL, MDMAEN) ||
           is_between(address, RDIO, RDMPYH) || is_dma_register(address);
}

u8 b_bus_r(Offset offset) { return snes_r_io(B_BUS_REGISTERS + offset); }
u8 own_registers_r(Offset offset) { return snes_r_io(OWN_REGISTERS + offset); }
void registers_w(Offset offset, u8 data) { snes_w_io(FIRST_REGISTER + offset, data); }

// ---- What the code has written since the last watch. A bank of its own stands behind the rows of writes of the work
// RAM in banks 0x7E and 0x7F, and one behind those of a LoROM's save RAM, both on the memory at the rows' addresses, as
// the map would have it; a watch puts a routine behind each until the first write, which takes it away again. The
// rows are put behind the banks at the first watch of a run, after the memory that states hold has been listed, so
// that states are as they were. A HiROM's save RAM is written through a routine anyway.

constexpr int WORK_RAM_WRITES = 6, SAVE_RAM_WRITES = 7; ///< banks; the cartridge's ROM has 3 to 5
constexpr u32 SAVE_RAM_SIZE = 512_KiB;

struct {
    RamWritten written;
} watch;

template <bool RamWritten::*kind, int bank, Offset start> void first_write(Offset offset, u8 data) {
    watch.written.*kind = true;
    memory_set_bankhandler_w(bank, 0, bank_handler(bank));
    snes_ram[start + offset] = data;
}

void written_by_state() { watch.written = {}; }

// ---- What is left of banks 0x00 to 0x3F, and of their mirror, beside the rows that every one of them has.

constexpr Offset HIROM_SAVE_BANKS = 0x300000, UPPER_MIRROR = 0x800000, UPPER_ROM = 0xC00000;

u8 snes_r_bank2(Offset offset) { return cartridge.hirom ? snes_ram[HIROM_SAVE_BANKS + offset] : OPEN_BUS; }

u8 snes_r_sram(Offset offset) { return cartridge.battery_kib ? snes_ram[LOROM_SAVE_RAM + offset] : OPEN_BUS; }

bool is_rom(Offset offset) { return bit(offset, 15); }

void snes_w_bank1(Offset offset, u8) {
    logerror("Attempt to write to %s address: %X\n", is_rom(offset) ? "ROM" : "reserved", offset);
}

void snes_w_bank2(Offset offset, u8 data) {
    if (cartridge.hirom && !is_rom(offset)) {
        snes_ram[HIROM_SAVE_BANKS + offset] = data;
        watch.written.hirom_save_ram = true;
    } else {
        snes_w_bank1(offset, data);
    }
}

void upper_rom_w(Offset offset, u8) {
    if (cartridge.hirom) logerror("Attempt to write to ROM address: %X\n", UPPER_ROM - UPPER_MIRROR + offset);
}

// ---- The maps. The loader puts the ROM in the memory at the addresses where it shows, so that they suit both
// layouts; but banks 0x40 to 0x5F and 0xC0 to 0xFF, where a LoROM's is kept in blocks of its own, are read through
// three banks that the machine's start puts over these rows, and that show those blocks or the memory as the layout
// asks (show_rom_banks).

/// The rows, repeated in banks 0x00 to 0x3F and 0x80 to 0xBF.
template <typename Row, std::size_t count> constexpr auto in_system_banks(const Row (&rows)[count]) {
    return tabulate<Row, 0x80 * count>([&](int index) {
        const Offset number = index / count;
        const Offset bank = (number < 0x40 ? number : number + 0x40) << 16;
        const Row& row = rows[index % count];
        return Row{bank + row.start, bank + row.end, row.handler};
    });
}

// clang-format off
constexpr ReadRange8 system_bank_reads[] = {
    {0x0000, 0x1FFF, bank_handler(LOW_WORK_RAM)},
    {B_BUS_REGISTERS, B_BUS_REGISTERS + REGISTER_PAGE - 1, b_bus_r},
    {OWN_REGISTERS, OWN_REGISTERS + OWN_REGISTER_PAGES - 1, own_registers_r},
    {0x2000, 0x5FFF, constant_r<OPEN_BUS>},
    {0x8000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 system_bank_writes[] = {
    {0x0000, 0x1FFF, bank_handler(LOW_WORK_RAM)},
    {0x2000, 0x5FFF, registers_w},
};

constexpr ReadRange8 other_reads[] = {
    {0x000000, 0x2FFFFF, constant_r<OPEN_BUS>},
    {0x300000, 0x3FFFFF, snes_r_bank2},
    {0x400000, 0x5FFFFF, HANDLER_ROM},
    {0x600000, 0x6FFFFF, HANDLER_NOP},
    {0x700000, 0x77FFFF, snes_r_sram},
    {0x780000, 0x7DFFFF, HANDLER_NOP},
    {0x7E0000, 0x7FFFFF, HANDLER_RAM},
    {0x800000, 0xAFFFFF, constant_r<OPEN_BUS>},
    {0xB00000, 0xBFFFFF, snes_r_bank2},
    {0xC00000, 0xFFFFFF, HANDLER_ROM},
};

constexpr WriteRange8 other_writes[] = {
    {0x000000, 0x2FFFFF, snes_w_bank1},
    {0x300000, 0x3FFFFF, snes_w_bank2},
    {0x400000, 0x5FFFFF, HANDLER_ROM},
    {0x600000, 0x6FFFFF, HANDLER_NOP},
    {0x700000, 0x77FFFF, HANDLER_RAM},
    {0x780000, 0x7DFFFF, HANDLER_NOP},
    {0x7E0000, 0x7FFFFF, HANDLER_RAM},
    {0x800000, 0xAFFFFF, snes_w_bank1},
    {0xB00000, 0xBFFFFF, snes_w_bank2},
    {0xC00000, 0xFFFFFF, upper_rom_w},
};
// clang-format on

constexpr auto read_map = join(in_system_banks(system_bank_reads), other_reads);
constexpr auto write_map = join(in_system_banks(system_bank_writes), other_writes);

// ---- The frame.

void begin_vblank() {
    stored(HVBJOY) |= IN_VBLANK;
    stored(RDNMI) |= IN_VBLANK;
    stored(STAT77) &= ~(RANGE_OVER | TIME_OVER);
    if (stored(NMITIMEN) & NMI_ENABLED) cpu_set_irq_line(0, G65816_LINE_NMI, HOLD_LINE);
}

void end_vblank() {
    reload_oam_address();
    stored(HVBJOY) &= ~IN_VBLANK;
    stored(RDNMI) &= ~IN_VBLANK;
    cpu_set_irq_line(0, G65816_LINE_NMI, CLEAR_LINE);
}

} // namespace

constinit const ReadMap snes_readmem = read_map;
constinit const WriteMap snes_writemem = write_map;

u8 snes_r_io(u16 address) {
    if (is_between(address, INIDISP, STAT78)) return ppu_read(address);
    if (is_between(address, APUIO0, APUIO3)) return fakespc_port_r(address - APUIO0);
    if (is_between(address, JOY1L, JOY4H)) return pads[(address - JOY1L) / 2].buttons >> 8 * (address % 2);

    switch (address) {
    case WMDATA: return next_work_ram_byte();
    case JOYSER0:
    case JOYSER1: return read_serially(pads[address - JOYSER0]);
    case RDNMI: return std::exchange(stored(RDNMI), stored(RDNMI) & 0x0F);
    case TIMEUP: return std::exchange(stored(TIMEUP), 0);
    // Neither state is timed, so both change with every look, which ends any wait for them.
    case HVBJOY: return stored(HVBJOY) ^= IN_HBLANK | READING_PADS;
    default: return reads_back(address) ? stored(address) : OPEN_BUS;
    }
}

void snes_w_io(u16 address, u8 data) {
    if (is_between(address, INIDISP, STAT78)) return ppu_write(address, data);
    if (is_between(address, APUIO0, APUIO3)) return fakespc_port_w(address - APUIO0, data);
    if (is_between(address, HVBJOY, JOY4H)) return;

    switch (address) {
    case WMDATA:
        next_work_ram_byte() = data;
        watch.written.work_ram = true;
        return;
    case MDMAEN: snes_gdma(data); return;
    case JOYSER0: strobe_pads(data); break;
    case WRMPYB: store_word(RDMPYL, stored(WRMPYA) * data); break;
    case WRDIVB: divide(stored_word(WRDIVL), data); break;
    case MEMSEL: cpunum_set_clockscale(0, bit(data, 0) ? FAST_CLOCK_SCALE : 1.0); break;
    default: break;
    }
    stored(address) = data;
}

RamWritten ram_written() {
    // The cheats and the debugger write the memory itself, as no watch sees.
    if (memory_edited_directly() || cpu_bankbase(SAVE_RAM_WRITES).empty()) return RamWritten{};
    return watch.written;
}

void watch_ram_writes() {
    if (memory_get_read_ptr(0, WORK_RAM).empty()) return; // no maps yet
    if (cpu_bankbase(SAVE_RAM_WRITES).empty()) {
        install_mem_write_handler(0, WORK_RAM, WORK_RAM + WORK_RAM_SIZE - 1, bank_handler(WORK_RAM_WRITES));
        install_mem_write_handler(0, LOROM_SAVE_RAM, LOROM_SAVE_RAM + SAVE_RAM_SIZE - 1, bank_handler(SAVE_RAM_WRITES));
        state_save_register_func_postload(written_by_state);
    }
    watch.written = {false, false, false};
    memory_set_bankhandler_w(WORK_RAM_WRITES, 0, first_write<&RamWritten::work_ram, WORK_RAM_WRITES, WORK_RAM>);
    memory_set_bankhandler_w(SAVE_RAM_WRITES, 0, first_write<&RamWritten::save_ram, SAVE_RAM_WRITES, LOROM_SAVE_RAM>);
}

void init_snes() {
    snes_ram = memory_region(REGION_CPU1);
    cpu_setbank(LOW_WORK_RAM, snes_ram, WORK_RAM);
    show_rom_banks();
    register_hirom_save_ram();
    pads = {};
    start_dma();
    start_ppu();
    start_fake_apu();
}

/// The console's reset clears the choice of fast ROM, so that a program starts again at slow ROM's speed and chooses
/// anew. The machine's reset left the clock as fast as the program had set it, so that a program restarted by a reset
/// ran its start at a speed it had not yet chosen, and a run's speed after a reset hung on what came before it.
void machine_init_snes() {
    cpunum_set_clockscale(0, 1.0);
    snes_video_reset();
    stored(STAT78) = Machine->description->frame_rate == 60 ? 0 : PAL_CONSOLE;
}

void machine_stop_snes() { snes_sram_store(cartridge_slot()); }

void snes_scanline_interrupt() {
    const int line = snes_ppu.line;
    if (line == snes_ppu.height) begin_vblank();
    if (line == 0) snes_hdma_init();

    if (line < snes_ppu.height) {
        if (stored(HDMAEN)) snes_hdma();
        snes_refresh_scanline(line);
    } else {
        latch_pads();
    }

    if ((stored(NMITIMEN) & LINE_IRQ_ENABLED) && line == (stored_word(VTIMEL) & 0x1FF)) {
        stored(TIMEUP) = LINE_REACHED;
        cpu_set_irq_line(0, G65816_LINE_IRQ, HOLD_LINE);
    }

    snes_ppu.line = (line + 1) % (stored(STAT78) ? PAL_LINES : NTSC_LINES);
    if (snes_ppu.line == 0) end_vblank();
}

} // namespace snes
