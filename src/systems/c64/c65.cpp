// The C65: the 4510's C64-style banking of 0x8000-0xFFFF, the I/O page with the VIC-III, two SIDs, the DMA controller
// and the floppy controller's registers, and the VIC-III's view of memory.
//
// The processor port, the two CIAs' wiring, the interrupts and the banking are this file's own, not C65 branches
// inside the C64's machine, which knows nothing of this one; they share the keyboard's matrix and the paddles. The
// machine has neither cartridge nor tape, so its cartridge lines stay high: the banking reads no GAME or EXROM, the
// port no tape sense. The CIAs are set up and reset at every machine reset.
#include "systems/c64/c65.h"

#include "chips/disk/cbm_drive.h"
#include "chips/io/cia6526.h"
#include "chips/sound/sid6581.h"
#include "chips/video/vic2.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/m6502/m4510.h"
#include "input/ports.h"
#include "media/formats/cbm_files.h"
#include "media/indicators.h"
#include "systems/c64/machine.h"
#include "video/screen.h"

#include <algorithm>
#include <array>

namespace c65 {
namespace {

using c64::SETTINGS_PORT;

// The banks of the map: reads at 0x8000, 0xA000, 0xC000, 0xD000, 0xD800, 0xDC00 and 0xE000, writes at 0xD000, 0xD800
// and 0xDC00.
enum Bank : u8 {
    READ_8000 = 1,
    READ_A000,
    READ_C000,
    READ_D000,
    WRITE_D000,
    READ_D800,
    WRITE_D800,
    READ_DC00,
    WRITE_DC00,
    READ_E000,
};

enum PortBit : u8 { LORAM = 0x01, HIRAM = 0x02, CHAREN = 0x04, CAPSLOCK_SENSE = 0x40 };
enum Banking : u8 { COLOR_AT_DC00 = 0x01, INTERFACE_ROM = 0x20, C65_CHARACTERS = 0x40 };
enum Expansion : u16 { NO_EXPANSION = 0, EXPANSION_512K = 0x0100, EXPANSION_4M = 0x0200, EXPANSION_MASK = 0x0300 };
enum DmaCommand : u8 { DMA_COPY = 0x00, DMA_FILL = 0x03, DMA_COPY_DOWN = 0x30 };

constexpr u16 CAPSLOCK = 0x1000;
constexpr int KEYS_PORT = 13;
constexpr Offset VIC_BANKS[4] = {0xC000, 0x8000, 0x4000, 0x0000};
constexpr Offset DMA_DOWN = 0x400000; // bit 22 of an address, a direction in the first controller's lists

struct Floppy {
    std::array<u8, 16> registers{};
    u16 status = 0;
    u8 track = 0, sector = 0, side = 0;
    std::array<u8, 512> buffer{};
    unsigned index = 0;
};

struct Board {
    std::span<u8> memory;
    bool pal = false;
    int dma_version = 2;
    std::array<u8, 3> dma_list{};
    u8 banking = 0;
    bool c65_characters = false, cia_visible = true, io_visible = true;
    int last_config = -1;
    u8 port = 0xFF, ddr = 0;
    u8 port_6511 = 0xFF;
    u8 expansion_control = 0;
    Floppy floppy;
    Offset vic_bank = 0;
    bool vic_irq = false, cia0_irq = false, cia1_irq = false;
    bool irq = false, nmi = false;
    u8 cia0_a = 0xFF, cia0_b = 0xFF;
    bool clock_out = true, data_out = true, atn_out = true;
};

Board board;

u8 effective_port() { return ~board.ddr | board.port; }

void show(int bank, Offset offset) {
    cpu_setbank(bank, board.memory, offset);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
}

void write_ram(int bank, Offset offset) {
    cpu_setbank(bank, board.memory, offset);
    memory_set_bankhandler_w(bank, 0, bank_handler(bank));
}

u8 read_io(Offset offset);
void write_io(Offset offset, u8 data);
u8 cia_r(Offset offset);
void cia_w(Offset offset, u8 data);

/// 0xDC00-0xDFFF while I/O shows: the CIAs, or the upper 1 KB of colour RAM.
void map_dc00() {
    if (board.cia_visible) {
        memory_set_bankhandler_r(READ_DC00, 0, cia_r);
        memory_set_bankhandler_w(WRITE_DC00, 0, cia_w);
    } else {
        show(READ_DC00, COLOR_RAM + 0x400);
        write_ram(WRITE_DC00, COLOR_RAM + 0x400);
    }
}

void bankswitch() {
    const u8 p = effective_port() & 7;
    if (p == board.last_config) return;
    board.last_config = p;
    const bool loram = p & LORAM, hiram = p & HIRAM, charen = p & CHAREN;
    // With both cartridge lines high, 0x8000 is RAM, and 0xA000 BASIC or RAM.
    show(READ_8000, 0x8000);
    show(READ_A000, loram && hiram ? C64_BASIC : 0xA000);

    board.io_visible = charen && (loram || hiram);
    if (board.io_visible) {
        memory_set_bankhandler_r(READ_D000, 0, read_io);
        memory_set_bankhandler_w(WRITE_D000, 0, write_io);
        show(READ_D800, COLOR_RAM);
        write_ram(WRITE_D800, COLOR_RAM);
        map_dc00();
    } else {
        write_ram(WRITE_D000, 0xD000);
        write_ram(WRITE_D800, 0xD800);
        write_ram(WRITE_DC00, 0xDC00);
        const bool ram = charen || !(loram || hiram);
        show(READ_D000, ram ? 0xD000 : C64_CHARGEN);
        show(READ_D800, ram ? 0xD800 : C64_CHARGEN + 0x800);
        show(READ_DC00, ram ? 0xDC00 : C64_CHARGEN + 0xC00);
    }
    show(READ_E000, hiram ? C64_KERNAL : 0xE000);
}

/// What the VIC-III writes to its register 0x30.
void vic3_banking(u8 value) {
    board.cia_visible = !(value & COLOR_AT_DC00);
    if (board.io_visible) map_dc00();
    if ((value ^ board.banking) & INTERFACE_ROM) show(READ_C000, value & INTERFACE_ROM ? INTERFACE : 0xC000);
    board.c65_characters = value & C65_CHARACTERS;
    board.banking = value;
}

// ---- Interrupts.

void update_irq() {
    const bool level = board.vic_irq || board.cia0_irq;
    if (level == board.irq) return;
    board.irq = level;
    cpu_set_irq_line(0, M4510_IRQ_LINE, level ? ASSERT_LINE : CLEAR_LINE);
}

void update_nmi() {
    const bool restore = !(readinputport(c64::RESTORE_PORT) & c64::RESTORE_KEY);
    const bool level = restore || board.cia1_irq;
    if (level == board.nmi) return;
    board.nmi = level;
    cpu_set_nmi_line(0, level ? ASSERT_LINE : CLEAR_LINE);
}

void vic_interrupt(bool level) {
    board.vic_irq = level;
    update_irq();
}

void cia0_interrupt(bool level) {
    board.cia0_irq = level;
    update_irq();
}

void cia1_interrupt(bool level) {
    board.cia1_irq = level;
    update_nmi();
}

// ---- The CIAs' ports.

u8 cia0_port_a_r(int) { return c64::c64_keyboard_columns(board.cia0_b); }
u8 cia0_port_b_r(int) { return c64::c65_keyboard_rows(board.cia0_a, !(board.port_6511 & 0x02)); }
void cia0_port_a_w(int, u8 levels) { board.cia0_a = levels; }
void cia0_port_b_w(int, u8 levels) {
    board.cia0_b = levels;
    vic2_lightpen_write(levels & 0x10);
}

u8 cia1_port_a_r(int) {
    u8 value = 0xFF;
    if (!(board.clock_out && cbm_serial_clock_read())) value &= ~0x40;
    if (!(board.data_out && cbm_serial_data_read())) value &= ~0x80;
    return value;
}

void cia1_port_a_w(int, u8 levels) {
    board.clock_out = !(levels & 0x10);
    board.data_out = !(levels & 0x20);
    board.atn_out = !(levels & 0x08);
    cbm_serial_clock_write(board.clock_out);
    cbm_serial_data_write(board.data_out);
    cbm_serial_atn_write(board.atn_out);
    board.vic_bank = VIC_BANKS[levels & 3];
}

u8 cia_r(Offset offset) {
    switch (offset >> 8 & 3) {
    case 0: return cia6526_0_port_r(offset);
    case 1: return cia6526_1_port_r(offset);
    default: return 0xFF;
    }
}

void cia_w(Offset offset, u8 data) {
    switch (offset >> 8 & 0xF) {
    case 0: return cia6526_0_port_w(offset, data);
    case 1: return cia6526_1_port_w(offset, data);
    default: return;
    }
}

// ---- The DMA controller: lists of nine bytes anywhere in the 8 MB it reaches.

u16 expansion() { return readinputport(SETTINGS_PORT) & EXPANSION_MASK; }

u8 dma_read(Offset address) { return address < REGION_SIZE ? board.memory[address] : 0; }

void dma_write(Offset address, u8 data) {
    const bool reached = address < 0x20000 ||
                         (address >= EXPANSION && address < EXPANSION + 0x80000 && expansion() == EXPANSION_512K) ||
                         (address >= BIG_EXPANSION && address < REGION_SIZE && expansion() == EXPANSION_4M);
    if (reached) board.memory[address] = data;
}

Offset dma_address(const std::array<u8, 9>& list, int first) {
    return Offset(list[first]) | Offset(list[first + 1]) << 8 | Offset(list[first + 2]) << 16;
}

void run_dma_list() {
    const Offset at = Offset(board.dma_list[0]) | Offset(board.dma_list[1]) << 8 | Offset(board.dma_list[2]) << 16;
    std::array<u8, 9> list{};
    for (Offset i = 0; i < list.size(); ++i) list[i] = dma_read((at + i) & 0xFFFFFF);
    const int count = list[1] | list[2] << 8;
    Offset source = dma_address(list, 3), target = dma_address(list, 6);
    if (count == 0) return;
    switch (list[0]) {
    case DMA_COPY: {
        const bool source_down = board.dma_version == 1 && (source & DMA_DOWN);
        const bool target_down = board.dma_version == 1 && (target & DMA_DOWN);
        if (board.dma_version == 1) {
            source &= ~DMA_DOWN;
            target &= ~DMA_DOWN;
        }
        for (int n = 0; n < count; ++n) {
            if (source_down && target_down) {
                --source;
                --target;
                dma_write(target & 0xFFFFFF, dma_read(source & 0xFFFFFF));
                continue;
            }
            dma_write(target & 0xFFFFFF, dma_read(source & 0xFFFFFF));
            source += source_down ? -1 : 1;
            target += target_down ? -1 : 1;
        }
        return;
    }
    case DMA_FILL:
        for (int n = 0; n < count; ++n) dma_write(target++ & 0xFFFFFF, list[3]);
        return;
    case DMA_COPY_DOWN:
        for (int n = 0; n < count; ++n) dma_write(target-- & 0xFFFFFF, dma_read(source-- & 0xFFFFFF));
        return;
    default: return;
    }
}

void dma_w(Offset offset, u8 data) {
    switch (offset & 3) {
    case 0:
        board.dma_list[0] = data;
        run_dma_list();
        return;
    case 1:
    case 2: board.dma_list[offset & 3] = data; return;
    default: return;
    }
}

// ---- The floppy controller, with no disk behind it: a command never completes by itself.

void floppy_w(Offset offset, u8 data) {
    Floppy& fdc = board.floppy;
    const int number = offset & 0x0F;
    switch (number) {
    case 1:
        fdc.registers[1] = data;
        if ((data & 0xF9) == 0x00) fdc.status &= ~0x80;
        if ((data & 0xF9) == 0x20) fdc.status = (fdc.status & 0xFDE3) | 0x80;
        return;
    case 2:
    case 3: return;
    case 4: fdc.track = fdc.registers[4] = data; return;
    case 5: fdc.sector = fdc.registers[5] = data; return;
    case 6: fdc.side = fdc.registers[6] = data; return;
    case 7:
        fdc.registers[7] = data;
        fdc.buffer[fdc.index++ % fdc.buffer.size()] = data;
        fdc.index %= fdc.buffer.size();
        return;
    default: fdc.registers[number] = data; return;
    }
}

u8 floppy_r(Offset offset) {
    Floppy& fdc = board.floppy;
    const int number = offset & 0x0F;
    switch (number) {
    case 2: return fdc.status & 0xFF;
    case 3: return fdc.status >> 8;
    case 4: return fdc.track;
    case 5: return fdc.sector;
    case 6: return fdc.side;
    case 7: {
        const u8 value = fdc.buffer[fdc.index++ % fdc.buffer.size()];
        fdc.index %= fdc.buffer.size();
        return value;
    }
    default: return fdc.registers[number];
    }
}

// ---- The I/O page, 0xD000-0xD7FF.

u8 read_io(Offset offset) {
    if (offset < 0x080) return vic3_port_r(offset & 0x7F);
    if (offset < 0x0A0) return floppy_r(offset & 0x1F);
    if (offset < 0x100) return expansion() == EXPANSION_4M ? board.expansion_control : 0xFF;
    if (offset < 0x400) return 0xFF;
    if (offset < 0x420) return sid6581_0_port_r(offset & 0x3F);
    if (offset < 0x440) return sid6581_1_port_r(offset & 0x3F);
    if (offset < 0x600) return 0xFF;
    if (offset < 0x700) return (offset & 0xFF) == 7 && (readinputport(KEYS_PORT) & CAPSLOCK) ? 0xFE : 0xFF;
    return 0x7F;
}

void write_io(Offset offset, u8 data) {
    if (offset < 0x080) return vic3_port_w(offset & 0x7F, data);
    if (offset < 0x0A0) return floppy_w(offset & 0x1F, data);
    if (offset < 0x100) {
        board.expansion_control = data;
        return;
    }
    if (offset < 0x400) return vic3_palette_w(offset - 0x100, data);
    if (offset < 0x420) return sid6581_0_port_w(offset & 0x3F, data);
    if (offset < 0x440) return sid6581_1_port_w(offset & 0x3F, data);
    if (offset < 0x600) return;
    if (offset < 0x700) {
        if ((offset & 0xFF) == 7) board.port_6511 = data;
        return;
    }
    dma_w(offset, data);
}

// ---- The processor's port.

u8 port_r(Offset offset) {
    if (offset == 0) return board.ddr;
    u8 value = effective_port();
    if (readinputport(KEYS_PORT) & CAPSLOCK) value &= ~CAPSLOCK_SENSE;
    return value;
}

void port_w(Offset offset, u8 data) {
    (offset == 0 ? board.ddr : board.port) = data;
    bankswitch();
}

// ---- What the VIC-III sees.

u8 vic_fetch(Offset offset) {
    if ((board.vic_bank == 0x0000 || board.vic_bank == 0x8000) && (offset & 0xF000) == 0x1000)
        return board.memory[(board.c65_characters ? C65_CHARGEN : C64_CHARGEN) + (offset & 0xFFF)];
    return board.memory[board.vic_bank + (offset & 0x3FFF)];
}

/// The same, a block of 1 KB at a time.
std::span<const u8> vic_block(int block) {
    const Offset offset = Offset(block) << 10;
    if ((board.vic_bank == 0x0000 || board.vic_bank == 0x8000) && (offset & 0xF000) == 0x1000)
        return board.memory.subspan((board.c65_characters ? C65_CHARGEN : C64_CHARGEN) + (offset & 0xFFF), 0x400);
    return board.memory.subspan(board.vic_bank + offset, 0x400);
}

u8 vic_fetch_color(Offset offset) { return board.memory[COLOR_RAM + (offset & 0x7FF)]; }

/// Each line as a buffer of 70 characters holds it: 69 of them.
void show_state() {
    for (const std::string& line : {cbm_drive_status(0), cbm_drive_status(1)})
        if (!line.empty()) statetext_display_text(std::string_view(line).substr(0, 69));
}

void driver_init(bool pal, int dma_version) {
    board = {.pal = pal, .dma_version = dma_version};
    c64::c64_start_inputs();
    statetext_add_function(show_state);
    // Once a run: a reset leaves the drives with what they hold.
    cbm_drive_open();
}

} // namespace

void c65_driver_init() { driver_init(false, 2); }
void c65pal_driver_init() { driver_init(true, 1); }

/// A reset starts the whole board afresh, the DMA list's address, the expansion control, the 6511 port and the floppy
/// controller's registers and buffer index with it, rather than keeping them from before: a reset of the machine
/// resets the chips that hold them, and a program finds them as at power-on. The VIC-III is meant to be set up once,
/// at the start, and to keep its registers and raster over a reset; here it starts afresh as well, with its raster
/// at line 0, as the C64's VIC-II does, so that each run of the firmware meets the same chip.
void machine_init_c65() {
    const std::span<u8> memory = memory_region(REGION_CPU1);
    board = {.memory = memory, .pal = board.pal, .dma_version = board.dma_version};
    std::fill(memory.begin() + 0x40000, memory.begin() + 0x100000, 0xFF);
    cia6526_config(0, {.port_a_read = cia0_port_a_r,
                       .port_b_read = cia0_port_b_r,
                       .port_a_write = cia0_port_a_w,
                       .port_b_write = cia0_port_b_w,
                       .interrupt = cia0_interrupt,
                       .tod_50hz = board.pal});
    cia6526_config(1, {.port_a_read = cia1_port_a_r,
                       .port_a_write = cia1_port_a_w,
                       .interrupt = cia1_interrupt,
                       .port_a_default = 0xC7,
                       .tod_50hz = board.pal});
    vic2_init({.pal = board.pal,
               .dma_read = vic_fetch,
               .dma_read_color = vic_fetch_color,
               .dma_block = vic_block,
               .interrupt = vic_interrupt,
               .vic3 = true,
               .port_changed = vic3_banking,
               .bitplane_ram = memory.first(0x20000)});
    sid6581_reset(0);
    sid6581_reset(1);
    const u16 settings = readinputport(SETTINGS_PORT);
    cbm_serial_reset_write(false);
    cbm_drive_config(0, settings & c64::SERIAL_DEVICE_8 ? CBM_SERIAL : CBM_NO_DRIVE, 10);
    cbm_drive_config(1, settings & c64::SERIAL_DEVICE_9 ? CBM_SERIAL : CBM_NO_DRIVE, 11);
    cia6526_reset();
    board.banking = 0; // so that the interface ROM's window is set
    vic3_banking(0xFF);
    bankswitch();
}

int c65_paddle_read(int which) { return c64::c64_paddle(board.cia0_a, which); }

void c65_frame_interrupt() {
    update_nmi();
    c64::c65_sample_inputs();
    set_led_status(c64::SHIFT_LOCK_LED, !(readinputport(c64::SHIFT_LOCK_PORT) & c64::SHIFT_LOCK));
    set_led_status(c64::SWAP_LED, readinputport(c64::GAMEPORTS_PORT) & c64::SWAP_GAMEPORTS);
}

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x00000, 0x00001, port_r},
    {0x00002, 0x07FFF, HANDLER_RAM},
    {0x08000, 0x09FFF, HANDLER_BANK1},
    {0x0A000, 0x0BFFF, HANDLER_BANK2},
    {0x0C000, 0x0CFFF, HANDLER_BANK3},
    {0x0D000, 0x0D7FF, HANDLER_BANK4},
    {0x0D800, 0x0DBFF, HANDLER_BANK6},
    {0x0DC00, 0x0DFFF, HANDLER_BANK8},
    {0x0E000, 0x0FFFF, HANDLER_BANK10},
    {0x10000, 0x1FFFF, HANDLER_RAM},
    {0x20000, 0x3FFFF, HANDLER_ROM},
    {0x40000, 0x7FFFF, HANDLER_NOP},
    {0x80000, 0xFFFFF, HANDLER_RAM},
};

constexpr WriteRange8 write_map[] = {
    {0x00000, 0x00001, port_w},
    {0x00002, 0x0CFFF, HANDLER_RAM},
    {0x0D000, 0x0D7FF, HANDLER_BANK5},
    {0x0D800, 0x0DBFF, HANDLER_BANK7},
    {0x0DC00, 0x0DFFF, HANDLER_BANK9},
    {0x0E000, 0x1FFFF, HANDLER_RAM},
    {0x20000, 0x3FFFF, HANDLER_ROM},
    {0x40000, 0x7FFFF, HANDLER_NOP},
    {0x80000, 0xFFFFF, HANDLER_RAM},
};
// clang-format on

constinit const std::span<const ReadRange8> c65_readmem = read_map;
constinit const std::span<const WriteRange8> c65_writemem = write_map;

} // namespace c65
