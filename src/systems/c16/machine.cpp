// The C16 family's main board: the 7501's port with the serial bus and the cassette, 16, 32 or 64 KB of RAM under
// four ROM slots that writes to 0xFDD0 choose and writes to 0xFF3E and 0xFF3F show or hide, what the TED fetches,
// the SID card, and the C1551 drives' parallel ports on two TPIs.
#include "base/bits.h"
#include "chips/disk/cbm_drive.h"
#include "chips/disk/vc1541.h"
#include "chips/io/tpi6525.h"
#include "chips/sound/dac.h"
#include "chips/sound/sid6581.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/m6502/m6502.h"
#include "input/ports.h"
#include "media/cbm_tape.h"
#include "media/indicators.h"
#include "systems/c16/c16.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <string>

namespace c16 {
namespace {

constexpr Offset SLOTS = 0x10000, SLOT_SIZE = 0x8000, KERNAL_PAGE_FC = 0x17C00;

// The banks of the maps.
enum Bank : u8 {
    READ_4000 = 1,
    READ_8000,
    READ_C000,
    READ_FC00,
    WRITE_4000,
    WRITE_8000,
    WRITE_C000,
    READ_FF20,
};

enum PortBit : u8 { SERIAL_DATA = 0x01, SERIAL_CLOCK = 0x02, SERIAL_ATN = 0x04, MOTOR = 0x08, TAPE_IN = 0x10 };

struct Board {
    std::span<u8> memory;
    int low_slot = 0, high_slot = 0;
    bool roms = true;
    u8 ddr = 0, port = 0;
    bool irq = false;
};

Board board;

int memory_size() {
    const u16 machine = readinputport(MACHINE_PORT);
    return machine & PLUS4_LAYOUT ? MEMORY_64K : machine & MEMORY_SIZE;
}

/// The RAM that the processor reaches at `address`, folded into the RAM fitted.
Offset ram_address(Offset address) {
    switch (memory_size()) {
    case MEMORY_16K: return address & 0x3FFF;
    case MEMORY_32K: return address & 0x7FFF;
    default: return address & 0xFFFF;
    }
}

// ---- The ROM slots.

void map_roms() {
    cpu_setbank(READ_8000, board.memory, SLOTS + board.low_slot * SLOT_SIZE);
    cpu_setbank(READ_C000, board.memory, SLOTS + 0x4000 + board.high_slot * SLOT_SIZE);
    cpu_setbank(READ_FF20, board.memory, SLOTS + 0x7F20 + board.high_slot * SLOT_SIZE);
    cpu_setbank(READ_FC00, board.memory, KERNAL_PAGE_FC); // the KERNAL's page 0xFC, whatever the selection
}

void c16_select_roms(Offset offset, u8) {
    board.low_slot = offset & 3;
    board.high_slot = (offset >> 2) & 3;
    if (board.roms) map_roms();
}

void c16_switch_to_rom(Offset, u8) {
    board.roms = true;
    map_roms();
}

void switch_to_ram(int size) {
    board.roms = false;
    const Offset top = size == MEMORY_16K ? 0x4000 : size == MEMORY_32K ? 0x8000 : 0x10000;
    cpu_setbank(READ_8000, board.memory, ram_address(0x8000));
    cpu_setbank(READ_C000, board.memory, size == MEMORY_16K ? 0 : ram_address(0xC000));
    cpu_setbank(READ_FC00, board.memory, top - 0x400);
    cpu_setbank(READ_FF20, board.memory, top - 0xE0);
}

void c16_switch_to_ram(Offset, u8) { switch_to_ram(memory_size()); }
void plus4_switch_to_ram(Offset, u8) { switch_to_ram(MEMORY_64K); }

// ---- The processor's port.

u8 port_levels() { return u8(~board.ddr | board.port); }

void c16_m7501_port_w(Offset offset, u8 data) {
    (offset == 0 ? board.ddr : board.port) = data;
    const u8 p = port_levels();
    cbm_serial_atn_write(!(p & SERIAL_ATN));
    cbm_serial_clock_write(!(p & SERIAL_CLOCK));
    cbm_serial_data_write(!(p & SERIAL_DATA));
    cbm_tape_write(!(p & SERIAL_CLOCK));
    cbm_tape_motor(p & MOTOR);
}

u8 c16_m7501_port_r(Offset offset) {
    if (offset == 0) return board.ddr;
    u8 p = port_levels();
    const u8 driven = board.ddr & board.port;
    if (!(board.ddr & 0x80) && ((driven & SERIAL_DATA) || !cbm_serial_data_read())) p &= ~0x80;
    if (!(board.ddr & 0x40) && ((driven & SERIAL_CLOCK) || !cbm_serial_clock_read())) p &= ~0x40;
    if (!(board.ddr & TAPE_IN) && !cbm_tape_read()) p &= ~TAPE_IN;
    return p;
}

// ---- The other chips' pages.

u8 c16_fd1x_r(Offset) { return cbm_tape_switch() ? 4 : 0; }
u8 c16_6551_port_r(Offset) { return 0; }
void ignore_w(Offset, u8) {}

template <int size> void c16_write_high(Offset offset, u8 data) {
    board.memory[(size == MEMORY_16K ? 0x3F20 : 0x7F20) + offset] = data;
}
template <int size> void c16_write_higher(Offset offset, u8 data) {
    board.memory[(size == MEMORY_16K ? 0x3F40 : 0x7F40) + offset] = data;
}

/// Writes to the SID at 0xD400 reach the RAM there too, in every mirror of the RAM fitted.
template <int size> void c16_sid_mirror_w(Offset offset, u8 data) {
    offset &= 0x1F;
    if (size == MEMORY_16K)
        for (const Offset base : {0x1400, 0x5400, 0x9400, 0xD400}) board.memory[base + offset] = data;
    else if (size == MEMORY_32K)
        for (const Offset base : {0x5400, 0xD400}) board.memory[base + offset] = data;
    else
        board.memory[0xD400 + offset] = data;
    sid6581_0_port_w(offset, data);
}

// ---- What the TED fetches.

/// The RAM, mirrored through the 64 KB; and a block of 1 KB of it.
template <Offset MASK> u8 dma_read(Offset address) { return board.memory[address & MASK]; }
template <Offset MASK> std::span<const u8> ram_block(int block) {
    return board.memory.subspan((Offset(block) << 10) & MASK, 0x400);
}

u8 dma_read_rom(Offset address) {
    address &= 0xFFFF;
    if (address >= 0xC000) {
        const int slot = address >= 0xFC00 && address < 0xFD00 ? 0 : board.high_slot;
        return board.memory[SLOTS + slot * SLOT_SIZE + (address & 0x7FFF)];
    }
    if (address >= 0x8000) return board.memory[SLOTS + board.low_slot * SLOT_SIZE + (address & 0x7FFF)];
    return board.memory[ram_address(address)];
}

/// The same a block at a time; the last block's first page is always the first slot's.
std::span<const u8> rom_block(int block) {
    const Offset address = Offset(block) << 10;
    if (address >= 0xFC00 && board.high_slot != 0) return {};
    if (address >= 0xC000) return board.memory.subspan(SLOTS + board.high_slot * SLOT_SIZE + (address & 0x7FFF), 0x400);
    if (address >= 0x8000) return board.memory.subspan(SLOTS + board.low_slot * SLOT_SIZE + (address & 0x7FFF), 0x400);
    return board.memory.subspan(ram_address(address), 0x400);
}

// ---- The C1551's parallel ports.

template <int slot> u8 c1551_data() { return c1551_read_data(slot); }
template <int slot> void c1551_data_w(u8 data) { c1551_write_data(slot, data); }
template <int slot> u8 c1551_status() { return c1551_read_status(slot); }
template <int slot> u8 c1551_handshake() { return c1551_read_handshake(slot); }
template <int slot> void c1551_handshake_w(u8 data) { c1551_write_handshake(slot, data); }

/// The second processor's, of the drive that runs its own.
constexpr int DRIVE_CPU = 1;

template <int slot> Tpi6525Interface c1551_port() {
    return {.in_a = c1551_data<slot>,
            .in_b = c1551_status<slot>,
            .in_c = c1551_handshake<slot>,
            .out_a = c1551_data_w<slot>,
            .out_c = c1551_handshake_w<slot>};
}

void tape_sound(u8 level) { DAC_data_w(0, level); }

u16 drive_processor() { return readinputport(DRIVES_PORT) & DRIVE_PROCESSOR; }

CbmDriveInterface drive_kind(int kind) {
    switch (kind) {
    case DEVICE_C1551: return CBM_C1551;
    case DEVICE_SERIAL: return CBM_SERIAL;
    default: return CBM_NO_DRIVE;
    }
}

/// Each reset installs the whole of what the RAM size writes to, so that another size undoes the last.
void install_memory() {
    const u16 machine = readinputport(MACHINE_PORT);
    const int size = machine & PLUS4_LAYOUT ? MEMORY_64K : machine & MEMORY_SIZE;
    switch (size) {
    case MEMORY_16K:
    case MEMORY_32K: {
        const bool small = size == MEMORY_16K;
        cpu_setbank(READ_4000, board.memory, small ? 0x0000 : 0x4000);
        cpu_setbank(WRITE_4000, board.memory, small ? 0x0000 : 0x4000);
        cpu_setbank(WRITE_8000, board.memory, 0x0000);
        cpu_setbank(WRITE_C000, board.memory, small ? 0x0000 : 0x4000);
        install_mem_write_handler(0, 0x4000, 0x7FFF, HANDLER_BANK5);
        install_mem_write_handler(0, 0x8000, 0xBFFF, HANDLER_BANK6);
        install_mem_write_handler(0, 0xC000, 0xFCFF, HANDLER_BANK7);
        install_mem_write_handler(0, 0xFF20, 0xFF3D, small ? c16_write_high<MEMORY_16K> : c16_write_high<MEMORY_32K>);
        install_mem_write_handler(0, 0xFF40, 0xFFFF,
                                  small ? c16_write_higher<MEMORY_16K> : c16_write_higher<MEMORY_32K>);
        if (machine & SID_D400)
            install_mem_write_handler(0, 0xD400, 0xD41F,
                                      small ? c16_sid_mirror_w<MEMORY_16K> : c16_sid_mirror_w<MEMORY_32K>);
        if (small)
            ted7360_set_dma(dma_read<0x3FFF>, ram_block<0x3FFF>);
        else
            ted7360_set_dma(dma_read<0x7FFF>, ram_block<0x7FFF>);
        return;
    }
    default:
        cpu_setbank(READ_4000, board.memory, 0x4000);
        install_mem_write_handler(0, 0x4000, 0xFCFF, HANDLER_RAM);
        install_mem_write_handler(0, 0xFF20, 0xFF3D, HANDLER_RAM);
        install_mem_write_handler(0, 0xFF40, 0xFFFF, HANDLER_RAM);
        if (machine & SID_D400) install_mem_write_handler(0, 0xD400, 0xD41F, c16_sid_mirror_w<MEMORY_64K>);
        ted7360_set_dma(dma_read<0xFFFF>, ram_block<0xFFFF>);
        return;
    }
}

} // namespace

std::span<u8> c16_memory() { return memory_region(REGION_CPU1); }
bool c16_roms_visible() { return board.roms; }

std::array<std::string, 4> c16_status_lines() {
    return {cbm_tape_status(), drive_processor() == REAL_C1551 ? vc1541_drive_status() : "", cbm_drive_status(0),
            cbm_drive_status(1)};
}

void c16_interrupt(bool level) {
    if (level == board.irq) return;
    board.irq = level;
    cpu_set_irq_line(0, M6502_IRQ_LINE, level ? ASSERT_LINE : CLEAR_LINE);
}

void c16_driver_init() {
    board = {.memory = memory_region(REGION_CPU1)};
    c16_inputs_init();
    // Device 8's port reaches the pins of a real C1551's TPI where there is one, else the simulated drive's.
    if (drive_processor() == REAL_C1551)
        tpi6525_config(2, {.in_a = c1551x_0_read_data,
                           .in_b = c1551x_0_read_status,
                           .in_c = c1551x_0_read_handshake,
                           .out_a = c1551x_0_write_data,
                           .out_c = c1551x_0_write_handshake});
    else
        tpi6525_config(2, c1551_port<0>());
    tpi6525_config(3, c1551_port<1>());
    std::fill_n(board.memory.begin() + 0xFDC0, 0x40, 0xFF);
    std::fill_n(board.memory.begin() + 0xFD40, 0x20, 0xFF);
    ted7360_init({.pal = !(readinputport(MACHINE_PORT) & NTSC),
                  .dma_read = dma_read<0xFFFF>,
                  .dma_read_rom = dma_read_rom,
                  .ram_block = ram_block<0xFFFF>,
                  .rom_block = rom_block});
    // Once a run: a reset leaves a playing tape playing, its keys as they were, and the drives with what they hold.
    cbm_tape_open({.sound = tape_sound, .c16_timing = true});
    cbm_drive_open();
    if (drive_processor() == REAL_C1551) c1551_config(DRIVE_CPU);
    // A VC1541 runs its firmware with its own chips set up, but nothing joins it to the serial port.
    if (drive_processor() == REAL_VC1541) vc1541_config(DRIVE_CPU, 8);
}

void machine_init_c16() {
    tpi6525_reset(2);
    tpi6525_reset(3);
    c364_speech_init();
    sid6581_reset(0);
    // Every reset starts from the first ROM slot, shown, whatever the program had chosen: with the RAM or a
    // cartridge's slot left in view the processor would take its reset vector from there, and not start the KERNAL.
    c16_select_roms(0, 0);
    c16_switch_to_rom(0, 0);
    // The processor's port is 0 at the start of the run and keeps what the program last wrote over a reset. The
    // interrupt level last given is meant to be 0 only at the start as well; here it is forgotten at every reset,
    // which releases the processor's line: remembered as raised, it would swallow the TED's next interrupt.
    board.irq = false;

    const u16 machine = readinputport(MACHINE_PORT), drives = readinputport(DRIVES_PORT);
    if (machine & SID_CARD) {
        sid6581_set_type(0, MOS8580);
        install_mem_read_handler(0, 0xFD40, 0xFD5F, sid6581_0_port_r);
        install_mem_write_handler(0, 0xFD40, 0xFD5F, sid6581_0_port_w);
        install_mem_read_handler(0, 0xFE80, 0xFE9F, sid6581_0_port_r);
        install_mem_write_handler(0, 0xFE80, 0xFE9F, sid6581_0_port_w);
    } else {
        for (const Offset start : {0xFD40, 0xFE80}) {
            install_mem_read_handler(0, start, start + 0x1F, HANDLER_NOP);
            install_mem_write_handler(0, start, start + 0x1F, HANDLER_NOP);
        }
    }
    install_memory();

    const int device_8 = (drives >> 3) & 7, device_9 = drives & 7;
    const bool real_c1551 = (drives & DRIVE_PROCESSOR) == REAL_C1551;
    if (device_8 == DEVICE_C1551 || real_c1551) {
        install_mem_read_handler(0, 0xFEE0, 0xFEFF, tpi6525_2_port_r);
        install_mem_write_handler(0, 0xFEE0, 0xFEFF, tpi6525_2_port_w);
    } else {
        install_mem_read_handler(0, 0xFEE0, 0xFEFF, HANDLER_NOP);
        install_mem_write_handler(0, 0xFEE0, 0xFEFF, HANDLER_NOP);
    }
    if (device_9 == DEVICE_C1551) {
        install_mem_read_handler(0, 0xFEC0, 0xFEDF, tpi6525_3_port_r);
        install_mem_write_handler(0, 0xFEC0, 0xFEDF, tpi6525_3_port_w);
    } else {
        install_mem_read_handler(0, 0xFEC0, 0xFEDF, HANDLER_NOP);
        install_mem_write_handler(0, 0xFEC0, 0xFEDF, HANDLER_NOP);
    }

    if (drive_processor()) vc1541_reset();
    cbm_serial_reset_write(false);
    cbm_drive_config(0, drive_kind(device_8), 8);
    cbm_drive_config(1, drive_kind(device_9), 9);
    c16_load_cartridges();
}

void c16_frame_interrupt() {
    sid6581_update();
    c16_sample_inputs();
    ted7360_frame_interrupt();
    const u16 settings = readinputport(DEVICE_SETTINGS_PORT), keys = readinputport(FUNCTION_KEYS_PORT);
    cbm_tape_config(settings & TAPE_ON, settings & TAPE_SOUND);
    cbm_tape_buttons(!(keys & TAPE_PLAY), !(keys & TAPE_RECORD), !(keys & TAPE_STOP));
    set_led_status(1, !(readinputport(SHIFT_LOCK_PORT) & SHIFT_LOCK));
    set_led_status(0, !(keys & SWAP_GAMEPORTS));
}

// clang-format off
constexpr ReadRange8 c16_read_map[] = {
    {0x0000, 0x0001, c16_m7501_port_r},
    {0x0002, 0x3FFF, HANDLER_RAM},
    {0x4000, 0x7FFF, HANDLER_BANK1},
    {0x8000, 0xBFFF, HANDLER_BANK2},
    {0xC000, 0xFBFF, HANDLER_BANK3},
    {0xFC00, 0xFCFF, HANDLER_BANK4},
    {0xFD10, 0xFD1F, c16_fd1x_r},
    {0xFD30, 0xFD3F, c16_6529_port_r},
    {0xFF00, 0xFF1F, ted7360_port_r},
    {0xFF20, 0xFFFF, HANDLER_BANK8},
};

constexpr WriteRange8 c16_write_map[] = {
    {0x0000, 0x0001, c16_m7501_port_w},
    {0x0002, 0x3FFF, HANDLER_RAM},
    {0x4000, 0x7FFF, HANDLER_BANK5},
    {0x8000, 0xBFFF, HANDLER_BANK6},
    {0xC000, 0xFCFF, HANDLER_BANK7},
    {0xFD30, 0xFD3F, c16_6529_port_w},
    {0xFDD0, 0xFDDF, c16_select_roms},
    {0xFF00, 0xFF1F, ted7360_port_w},
    {0xFF3E, 0xFF3E, c16_switch_to_rom},
    {0xFF3F, 0xFF3F, c16_switch_to_ram},
};

constexpr ReadRange8 plus4_read_map[] = {
    {0x0000, 0x0001, c16_m7501_port_r},
    {0x0002, 0x7FFF, HANDLER_RAM},
    {0x8000, 0xBFFF, HANDLER_BANK2},
    {0xC000, 0xFBFF, HANDLER_BANK3},
    {0xFC00, 0xFCFF, HANDLER_BANK4},
    {0xFD00, 0xFD0F, c16_6551_port_r},
    {0xFD10, 0xFD1F, c16_fd1x_r},
    {0xFD30, 0xFD3F, c16_6529_port_r},
    {0xFF00, 0xFF1F, ted7360_port_r},
    {0xFF20, 0xFFFF, HANDLER_BANK8},
};

constexpr WriteRange8 plus4_write_map[] = {
    {0x0000, 0x0001, c16_m7501_port_w},
    {0x0002, 0xFCFF, HANDLER_RAM},
    {0xFD00, 0xFD0F, c16_6529_port_w}, // no ACIA is fitted: a write there sets the keyboard's row latch
    {0xFD10, 0xFD1F, ignore_w},
    {0xFD30, 0xFD3F, c16_6529_port_w},
    {0xFDD0, 0xFDDF, c16_select_roms},
    {0xFF00, 0xFF1F, ted7360_port_w},
    {0xFF20, 0xFF3D, HANDLER_RAM},
    {0xFF3E, 0xFF3E, c16_switch_to_rom},
    {0xFF3F, 0xFF3F, plus4_switch_to_ram},
    {0xFF40, 0xFFFF, HANDLER_RAM},
};

constexpr ReadRange8 c364_read_map[] = {
    {0x0000, 0x0001, c16_m7501_port_r},
    {0x0002, 0x7FFF, HANDLER_RAM},
    {0x8000, 0xBFFF, HANDLER_BANK2},
    {0xC000, 0xFBFF, HANDLER_BANK3},
    {0xFC00, 0xFCFF, HANDLER_BANK4},
    {0xFD00, 0xFD0F, c16_6551_port_r},
    {0xFD10, 0xFD1F, c16_fd1x_r},
    {0xFD20, 0xFD2F, c364_speech_r},
    {0xFD30, 0xFD3F, c16_6529_port_r},
    {0xFF00, 0xFF1F, ted7360_port_r},
    {0xFF20, 0xFFFF, HANDLER_BANK8},
};

constexpr WriteRange8 c364_write_map[] = {
    {0x0000, 0x0001, c16_m7501_port_w},
    {0x0002, 0xFCFF, HANDLER_RAM},
    {0xFD00, 0xFD0F, c16_6529_port_w},
    {0xFD10, 0xFD1F, ignore_w},
    {0xFD20, 0xFD2F, c364_speech_w},
    {0xFD30, 0xFD3F, c16_6529_port_w},
    {0xFDD0, 0xFDDF, c16_select_roms},
    {0xFF00, 0xFF1F, ted7360_port_w},
    {0xFF20, 0xFF3D, HANDLER_RAM},
    {0xFF3E, 0xFF3E, c16_switch_to_rom},
    {0xFF3F, 0xFF3F, plus4_switch_to_ram},
    {0xFF40, 0xFFFF, HANDLER_RAM},
};
// clang-format on

constinit const std::span<const ReadRange8> c16_readmem = c16_read_map, plus4_readmem = plus4_read_map,
                                            c364_readmem = c364_read_map;
constinit const std::span<const WriteRange8> c16_writemem = c16_write_map, plus4_writemem = plus4_write_map,
                                             c364_writemem = c364_write_map;

} // namespace c16
