// The C128's memory management unit, which chooses for the Z80 and the 8502 what they see and which of them runs,
// the 8502's C64 mode, the I/O page and the chips' wiring.
//
// The 8502's processor port, the two CIAs' wiring, the interrupts and the C64 mode's banking are this file's own,
// not C128 branches inside the C64's machine: the C64 knows nothing of this machine, and what they share is the
// keyboard's matrix, the paddles and the cartridge files. So the port's tape and caps-lock bits, CIA 1's serial bus
// and VIC-II bank and the C64 map of 0x8000-0xFFFF are here, as the C64's are in its machine. The CIAs are set up
// and reset at every machine reset, which starts their clocks. The NMI of RESTORE and CIA 1 goes to whichever
// processor runs.
#include "systems/c64/c128.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/disk/cbm_drive.h"
#include "chips/disk/vc1541.h"
#include "chips/io/cia6526.h"
#include "chips/sound/dac.h"
#include "chips/sound/sid6581.h"
#include "chips/video/vdc8563.h"
#include "chips/video/vic2.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "cpu/m6502/m6502.h"
#include "input/ports.h"
#include "media/cbm_tape.h"
#include "media/formats/cbm_files.h"
#include "media/indicators.h"
#include "systems/c64/machine.h"
#include "video/screen.h"

#include <algorithm>
#include <array>

namespace c128 {
namespace {

using c64::C128_80_COLUMNS;
using c64::C128_CAPSLOCK;
using c64::C128_KEYS_PORT;
using c64::C128_RGBI;
using c64::CARTRIDGE_TYPE;
using c64::SETTINGS_PORT;

// The banks of the maps. The 8502 and the Z80 use different ones, so each view stays while the other runs.
enum Bank : u8 {
    ZERO_PAGE = 1,
    STACK,
    LOW_0200,
    LOW_0400,
    LOW_1000,
    LOW_2000,
    WINDOW_4000,
    WINDOW_8000,
    WINDOW_A000,
    Z80_LOW,
    Z80_HIGH,
    WINDOW_C000,
    WINDOW_D000,
    WINDOW_E000,
    WINDOW_FF00,
    WINDOW_FF05,
};

enum MmuRegister : u8 { CR, PCR_A, MCR = 5, RCR, P0L, P0H, P1L, P1H, MMU_REGISTERS };
enum Configuration : u8 { HIDE_IO = 0x01, RAM_4000 = 0x02 };
enum Mode : u8 { SELECT_8502 = 0x01, C64_MODE = 0x40 };
enum PortBit : u8 {
    LORAM = 0x01,
    HIRAM = 0x02,
    CHAREN = 0x04,
    CASSETTE_OUT = 0x08,
    CASSETTE_SENSE = 0x10,
    CASSETTE_MOTOR = 0x20,
    CAPSLOCK_SENSE = 0x40
};

constexpr Offset COMMON_SIZES[4] = {1024, 4096, 8192, 16384};
constexpr Offset VIC_BANKS[4] = {0xC000, 0x8000, 0x4000, 0x0000};

struct Board {
    std::span<u8> memory;
    bool pal = false;
    bool builtin_drive = false; // the serial bus holds only the built-in drive, which runs its own processor
    std::array<u8, MMU_REGISTERS> mmu{};
    Offset block = 0;         // the RAM block's offset in the RAM area
    bool block_fitted = true; // within the 128 KB fitted
    Offset zero_page = 0, stack = 0x100;
    Offset bottom_common = 0, top_common = 0x10000;
    Offset va1617 = 0;
    bool io_visible = true;
    bool c64_mode = false;
    int running = Z80_CPU;
    u8 port = 0xFF, ddr = 0;
    u8 game = 1, exrom = 1;
    int last_c64_config = -1;
    Offset vic_bank = 0;
    bool vic_irq = false, cia0_irq = false, cia1_irq = false;
    bool irq = false, nmi = false;
    u8 cia0_a = 0xFF, cia0_b = 0xFF;
    bool clock_out = true, data_out = true, atn_out = true;
    int shown_monitor = -1; // the last "DIN,TV/RGBI" setting applied
};

Board board;

u8 effective_port() { return ~board.ddr | board.port; }

void show(int bank, Offset offset) {
    cpu_setbank(bank, board.memory, offset);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
}

/// A window at `start` of RAM: the common block 0 where `common` says so, else the selected block.
Offset ram_at(Offset start, bool common) { return (common ? 0 : board.block) + start; }

u8 read_io(Offset offset);
u8 mmu_ff00_r(Offset offset);

// ---- The views.

void compute_block() {
    const u8 rcr = board.mmu[RCR], cr = board.mmu[CR];
    board.block = Offset(rcr & 0x30) << 14 | Offset(cr & 0xC0) << 10;
    board.block_fitted = board.block < FITTED_RAM;
    board.va1617 = Offset(rcr & 0xC0) << 10;
}

void z80_view() {
    compute_block();
    show(Z80_LOW, Z80_BIOS);
    show(Z80_HIGH, board.block + 0x1000);
}

void c64_view(bool reset);

void m8502_view(bool reset) {
    if (board.mmu[MCR] & C64_MODE) {
        board.c64_mode = true;
        board.block = 0;
        board.block_fitted = true;
        board.va1617 = 0;
        board.bottom_common = 0;
        board.top_common = 0x10000;
        show(ZERO_PAGE, 0x0002);
        show(STACK, 0x0100);
        show(LOW_0200, 0x0200);
        show(LOW_0400, 0x0400);
        show(LOW_1000, 0x1000);
        show(LOW_2000, 0x2000);
        show(WINDOW_4000, 0x4000);
        show(WINDOW_C000, 0xC000);
        c64_view(reset);
        return;
    }
    board.c64_mode = false;
    board.last_c64_config = -1;
    compute_block();
    const u8 cr = board.mmu[CR], rcr = board.mmu[RCR];
    const Offset common = COMMON_SIZES[rcr & 3];
    board.bottom_common = rcr & 0x04 ? common : 0;
    board.top_common = 0x10000 - (rcr & 0x08 ? common : 0);

    show(ZERO_PAGE, board.zero_page + 2);
    show(STACK, board.stack);
    for (const auto& [bank, start] :
         {std::pair{LOW_0200, 0x0200}, {LOW_0400, 0x0400}, {LOW_1000, 0x1000}, {LOW_2000, 0x2000}})
        show(bank, ram_at(start, board.bottom_common > Offset(start)));
    show(WINDOW_4000, cr & RAM_4000 ? board.block + 0x4000 : BASIC);

    switch (cr >> 2 & 3) {
    case 0:
        show(WINDOW_8000, BASIC + 0x4000);
        show(WINDOW_A000, BASIC + 0x6000);
        break;
    case 1:
        show(WINDOW_8000, INTERNAL_FUNCTION);
        show(WINDOW_A000, INTERNAL_FUNCTION + 0x2000);
        break;
    case 2:
        show(WINDOW_8000, EXTERNAL_FUNCTION);
        show(WINDOW_A000, EXTERNAL_FUNCTION + 0x2000);
        break;
    default:
        show(WINDOW_8000, board.block + 0x8000);
        show(WINDOW_A000, board.block + 0xA000);
        break;
    }

    memory_set_bankhandler_r(WINDOW_FF00, 0, mmu_ff00_r);

    switch (cr >> 4 & 3) {
    case 3:
        show(WINDOW_C000, ram_at(0xC000, board.top_common <= 0xC000));
        show(WINDOW_D000, ram_at(0xD000, board.top_common <= 0xD000));
        show(WINDOW_E000, ram_at(0xE000, board.top_common <= 0xE000));
        show(WINDOW_FF05, ram_at(0xFF05, board.top_common <= 0xFF05));
        break;
    case 0:
        show(WINDOW_C000, EDITOR);
        show(WINDOW_D000, CHARGEN);
        show(WINDOW_E000, KERNAL);
        show(WINDOW_FF05, KERNAL + 0x1F05);
        break;
    default: {
        const Offset rom = (cr >> 4 & 3) == 1 ? INTERNAL_FUNCTION : EXTERNAL_FUNCTION;
        show(WINDOW_C000, rom);
        show(WINDOW_D000, rom + 0x1000);
        show(WINDOW_E000, rom + 0x2000);
        show(WINDOW_FF05, rom + 0x3F05);
        break;
    }
    }
    board.io_visible = !(cr & HIDE_IO);
    if (board.io_visible) memory_set_bankhandler_r(WINDOW_D000, 0, read_io);
}

/// What the 8502 sees of 0x8000-0xFFFF in C64 mode, from the processor port and the cartridge lines.
void c64_view(bool reset) {
    const u8 p = effective_port() & 7;
    const int config = p | (board.game ? 8 : 0) | (board.exrom ? 16 : 0);
    if (config == board.last_c64_config && !reset) return;
    board.last_c64_config = config;
    const bool loram = p & LORAM, hiram = p & HIRAM, charen = p & CHAREN;
    const bool game = board.game, exrom = board.exrom;
    const bool ultimax = !game && exrom;
    // A cartridge's data has no place on this machine; where its lines call for it, the RAM stays.
    show(WINDOW_8000, 0x8000);
    if (!exrom || (!game && hiram))
        show(WINDOW_A000, 0xA000);
    else if (loram && hiram)
        show(WINDOW_A000, C64_BASIC);
    else
        show(WINDOW_A000, 0xA000);

    board.io_visible = ultimax || (charen && (loram || hiram));
    if (board.io_visible)
        memory_set_bankhandler_r(WINDOW_D000, 0, read_io);
    else
        show(WINDOW_D000, !charen && (loram || hiram) ? C64_CHARGEN : 0xD000);

    if (!ultimax && hiram) {
        show(WINDOW_E000, C64_KERNAL);
        show(WINDOW_FF00, C64_KERNAL + 0x1F00);
        show(WINDOW_FF05, C64_KERNAL + 0x1F05);
    } else {
        show(WINDOW_E000, 0xE000);
        show(WINDOW_FF00, 0xFF00);
        show(WINDOW_FF05, 0xFF05);
    }
}

void bankswitch(bool reset) {
    const int wanted = board.mmu[MCR] & SELECT_8502 ? M8502_CPU : Z80_CPU;
    if (wanted == M8502_CPU)
        m8502_view(reset);
    else
        z80_view();
    if (wanted != board.running) {
        cpunum_set_halt_line(wanted, CLEAR_LINE);
        cpunum_set_halt_line(wanted == M8502_CPU ? Z80_CPU : M8502_CPU, ASSERT_LINE);
        board.running = wanted;
        if (activecpu >= 0) activecpu_abort_timeslice();
    }
}

void mmu_reset() {
    board.mmu = {};
    board.mmu[P1L] = 1;
    board.mmu[MCR] = 0x38;
    board.running = Z80_CPU;
    board.zero_page = 0;
    board.stack = 0x100;
    m8502_view(true);
    z80_view();
}

Offset page_base(u8 low, u8 high) { return (Offset(high & 0x0F) << 8 | low) << 8; }

u8 mmu_ff00_r(Offset offset) { return board.mmu[offset]; }

void mmu_ff00_w(Offset offset, u8 data) {
    if (offset == 0)
        board.mmu[CR] = data;
    else if (offset <= 4)
        board.mmu[CR] = board.mmu[offset];
    else
        return;
    bankswitch(false);
}

// ---- Writes.

/// The selected block, or the common block 0 from the top common area up.
void write_block(Offset address, u8 data, bool may_be_common) {
    if (may_be_common && address >= board.top_common) {
        board.memory[address] = data;
        return;
    }
    if (board.block_fitted) board.memory[board.block + address] = data;
}

void write_0000(Offset offset, u8 data) { write_block(offset, data, false); }
void write_1000(Offset offset, u8 data) { write_block(0x1000 + offset, data, false); }
void write_4000(Offset offset, u8 data) { write_block(0x4000 + offset, data, false); }
void write_8000(Offset offset, u8 data) { write_block(0x8000 + offset, data, false); }
void write_a000(Offset offset, u8 data) { write_block(0xA000 + offset, data, true); }
void write_e000(Offset offset, u8 data) { write_block(0xE000 + offset, data, true); }
void write_ff05(Offset offset, u8 data) { write_block(0xFF05 + offset, data, true); }

void write_ff00(Offset offset, u8 data) {
    if (board.c64_mode)
        board.memory[0xFF00 + offset] = data;
    else
        mmu_ff00_w(offset, data);
}

void write_io(Offset offset, u8 data);

void write_d000(Offset offset, u8 data) {
    if (board.io_visible)
        write_io(offset, data);
    else
        write_block(0xD000 + offset, data, true);
}

// ---- Interrupts, on the 8502.

void update_irq() {
    const bool level = board.vic_irq || board.cia0_irq;
    if (level == board.irq) return;
    board.irq = level;
    cpu_set_irq_line(M8502_CPU, M6502_IRQ_LINE, level ? ASSERT_LINE : CLEAR_LINE);
}

void update_nmi() {
    const bool restore = !(readinputport(c64::RESTORE_PORT) & c64::RESTORE_KEY);
    const bool level = restore || board.cia1_irq;
    if (level == board.nmi) return;
    board.nmi = level;
    cpu_set_nmi_line(board.running == Z80_CPU ? Z80_CPU : M8502_CPU, level ? ASSERT_LINE : CLEAR_LINE);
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

// ---- The CIAs' ports: the keyboard, with the VIC-IIe's three lines, and the serial bus with the VIC-II's bank.

u8 cia0_port_a_r(int) { return c64::c64_keyboard_columns(board.cia0_b); }
u8 cia0_port_b_r(int) {
    const u8 lines = u8(vic2e_k0_r() | vic2e_k1_r() | vic2e_k2_r());
    return c64::c128_keyboard_rows(board.cia0_a, lines);
}
void cia0_port_a_w(int, u8 levels) { board.cia0_a = levels; }
void cia0_port_b_w(int, u8 levels) {
    board.cia0_b = levels;
    vic2_lightpen_write(levels & 0x10);
}

u8 cia1_port_a_r(int) {
    const bool builtin = board.builtin_drive;
    u8 value = 0xFF;
    if (!(board.clock_out && (builtin ? vc1541_serial_clock_read() : cbm_serial_clock_read()))) value &= ~0x40;
    if (!(board.data_out && (builtin ? vc1541_serial_data_read() : cbm_serial_data_read()))) value &= ~0x80;
    return value;
}

void cia1_port_a_w(int, u8 levels) {
    board.clock_out = !(levels & 0x10);
    board.data_out = !(levels & 0x20);
    board.atn_out = !(levels & 0x08);
    if (board.builtin_drive) {
        vc1541_serial_clock_write(0, board.clock_out);
        vc1541_serial_data_write(0, board.data_out);
        vc1541_serial_atn_write(0, board.atn_out);
    } else {
        cbm_serial_clock_write(board.clock_out);
        cbm_serial_data_write(board.data_out);
        cbm_serial_atn_write(board.atn_out);
    }
    board.vic_bank = VIC_BANKS[levels & 3];
}

// ---- Colour RAM: two banks of 1 KB, the 8502's port bits 0 and 1 choosing in C128 mode.

Offset color_index(Offset offset) {
    const Offset bank = board.c64_mode ? 0 : (board.port & 3) * 0x400;
    return COLOR_RAM + ((bank + (offset & 0x3FF)) & 0x7FF); // banks 2 and 3 are banks 0 and 1 again
}

u8 color_r(Offset offset) { return board.memory[COLOR_RAM + (offset & 0x3FF)]; }
void color_w(Offset offset, u8 data) { board.memory[color_index(offset)] = data | 0xF0; }
/// The Z80's ports reach the first 1 KB alone, whatever the 8502's port says, so what it writes it reads back.
void z80_color_w(Offset offset, u8 data) { board.memory[COLOR_RAM + (offset & 0x3FF)] = data | 0xF0; }

// ---- The I/O page.

u8 read_io(Offset offset) {
    switch (offset & 0xF00) {
    case 0x000:
    case 0x100:
    case 0x200:
    case 0x300: return vic2_port_r(offset);
    case 0x400: return sid6581_0_port_r(offset);
    case 0x500: return c128_mmu8722_port_r(offset);
    case 0x600:
    case 0x700: return vdc8563_port_r(offset);
    case 0x800:
    case 0x900:
    case 0xA00:
    case 0xB00: return color_r(offset);
    case 0xC00: return cia6526_0_port_r(offset);
    case 0xD00: return cia6526_1_port_r(offset);
    default: return 0xFF;
    }
}

void write_io(Offset offset, u8 data) {
    switch (offset & 0xF00) {
    case 0x000:
    case 0x100:
    case 0x200:
    case 0x300: return vic2_port_w(offset, data);
    case 0x400: return sid6581_0_port_w(offset & 0x3F, data);
    case 0x500: return c128_mmu8722_port_w(offset, data);
    case 0x600:
    case 0x700: return vdc8563_port_w(offset, data);
    case 0x800:
    case 0x900:
    case 0xA00:
    case 0xB00: return color_w(offset, data);
    case 0xC00: return cia6526_0_port_w(offset, data);
    case 0xD00: return cia6526_1_port_w(offset, data);
    default: return;
    }
}

// ---- The 8502's port.

u8 port_r(Offset offset) {
    if (offset == 0) return board.ddr;
    u8 value = effective_port();
    if (!(board.ddr & CASSETTE_SENSE) && !cbm_tape_switch()) value &= ~CASSETTE_SENSE;
    if (readinputport(C128_KEYS_PORT) & C128_CAPSLOCK) value &= ~CAPSLOCK_SENSE;
    return value;
}

void port_w(Offset offset, u8 data) {
    (offset == 0 ? board.ddr : board.port) = data;
    cbm_tape_write(!(effective_port() & CASSETTE_OUT));
    cbm_tape_motor(effective_port() & CASSETTE_MOTOR);
    if (board.c64_mode) c64_view(false);
}

// ---- What the VIC-II sees.

u8 dma_read(Offset offset) {
    if (board.c64_mode) {
        if (!board.game && board.exrom) return board.memory[offset & 0xFFFF]; // no cartridge data to show
        const Offset address = board.vic_bank + offset;
        if ((address & 0x7000) == 0x1000) return board.memory[C64_CHARGEN + (offset & 0xFFF)];
        return board.memory[address & 0xFFFF];
    }
    const Offset address = board.vic_bank + offset;
    if ((board.port & CHAREN) || (address & 0x7000) != 0x1000) return board.memory[(board.va1617 + address) & 0x1FFFF];
    return board.memory[CHARGEN + (offset & 0xFFF)];
}

/// The same, a block of 1 KB at a time.
std::span<const u8> dma_block(int block) {
    const Offset offset = Offset(block) << 10;
    const auto from = [](Offset start) { return board.memory.subspan(start, 0x400); };
    if (board.c64_mode) {
        if (!board.game && board.exrom) return from(offset);
        const Offset address = board.vic_bank + offset;
        if ((address & 0x7000) == 0x1000) return from(C64_CHARGEN + (offset & 0xFFF));
        return from(address & 0xFFFF);
    }
    const Offset address = board.vic_bank + offset;
    if ((board.port & CHAREN) || (address & 0x7000) != 0x1000) return from((board.va1617 + address) & 0x1FFFF);
    return from(CHARGEN + (offset & 0xFFF));
}

u8 dma_read_color(Offset offset) { return board.memory[color_index(offset)] & 0x0F; }

// ---- Cartridges: their lines, as on the C64; their data has nowhere to go on this machine.

void load_cartridge_lines() {
    board.game = board.exrom = 1;
    const auto entries = cbm_rom();
    if (entries.empty()) return;
    bool ultimax = false;
    for (const CbmRomEntry& entry : entries) {
        const long end = long{entry.address} + long(entry.data.size());
        if (entry.address <= 0xBFFF && end > 0xA000)
            ultimax = false;
        else if (entry.address <= 0xFFFF && end > 0xE000)
            ultimax = true;
    }
    const int setting = readinputport(SETTINGS_PORT) & CARTRIDGE_TYPE;
    if (setting == 0x04) ultimax = true;
    if (setting == 0x08) ultimax = false;
    if (cbm_c64_exrom() != 255 && cbm_c64_game() != 255) {
        board.exrom = cbm_c64_exrom();
        board.game = cbm_c64_game();
    } else if (ultimax) {
        board.game = 0;
    } else {
        board.exrom = 0;
    }
}

void tape_read(bool level) { cia6526_set_input_flag(0, level); }
void tape_sound(u8 level) { DAC_data_w(0, level); }

/// Each line as a buffer of 70 characters holds it: 69 of them.
void show_state() {
    for (const std::string& line : {cbm_tape_status(), cbm_drive_status(0), cbm_drive_status(1)})
        if (!line.empty()) statetext_display_text(std::string_view(line).substr(0, 69));
}

/// The monitor shows the VDC's screen (RGBI) or the VIC-II's (a television), as the switch says from the first frame
/// on: the PAL models too, which start on the television only until the switch, at RGBI by default, is first read.
void choose_monitor() {
    const int rgbi = readinputport(SETTINGS_PORT) & C128_RGBI ? 1 : 0;
    if (rgbi == board.shown_monitor) return;
    board.shown_monitor = rgbi;
    vic2_set_rastering(!rgbi);
    vdc8563_set_rastering(rgbi);
    set_visible_area(0, rgbi ? 655 : VIC2_WIDTH - 1, 0, VIC2_HEIGHT - 1);
}

void driver_init(bool pal) {
    board = {};
    board.pal = pal;
    c64::c64_start_inputs();
    statetext_add_function(show_state);
    vdc8563_init(false, 16);
    std::ranges::fill(memory_region(REGION_CPU1).first(0x100000), 0xFF);
    // Once a run: a reset leaves a playing tape playing, its keys as they were, and the drives with what they hold.
    cbm_tape_open({.read = tape_read, .sound = tape_sound});
    cbm_drive_open();
}

} // namespace

void c128_driver_init() { driver_init(false); }
void c128pal_driver_init() { driver_init(true); }

void c128d_driver_init() {
    driver_init(false);
    board.builtin_drive = true;
    vc1541_config(C128D_DRIVE_CPU, 8);
}

/// The machine is meant to set up its CIAs and its VIC-II once, at the start. Here every reset starts them afresh, as
/// on the C64, with the board's CIA latches and serial lines, so that each run of the firmware meets the same chips.
void machine_init_c128() {
    logerror("reset\n");
    const bool pal = board.pal, builtin_drive = board.builtin_drive;
    const std::span<u8> memory = memory_region(REGION_CPU1);
    board = {.memory = memory, .pal = pal, .builtin_drive = builtin_drive};
    cia6526_config(0, {.port_a_read = cia0_port_a_r,
                       .port_b_read = cia0_port_b_r,
                       .port_a_write = cia0_port_a_w,
                       .port_b_write = cia0_port_b_w,
                       .interrupt = cia0_interrupt,
                       .tod_50hz = pal});
    cia6526_config(1, {.port_a_read = cia1_port_a_r,
                       .port_a_write = cia1_port_a_w,
                       .interrupt = cia1_interrupt,
                       .port_a_default = 0xC7,
                       .tod_50hz = pal});
    cia6526_reset();
    vic2_init({.vic2e = true,
               .pal = pal,
               .dma_read = dma_read,
               .dma_read_color = dma_read_color,
               .dma_block = dma_block,
               .interrupt = vic_interrupt});
    const u16 settings = readinputport(SETTINGS_PORT);
    if (builtin_drive) {
        // The built-in drive is device 8; the drives that answer whole commands are not on this bus.
        vc1541_reset();
    } else {
        cbm_serial_reset_write(false);
        cbm_drive_config(0, settings & c64::SERIAL_DEVICE_8 ? CBM_SERIAL : CBM_NO_DRIVE, 8);
        cbm_drive_config(1, settings & c64::SERIAL_DEVICE_9 ? CBM_SERIAL : CBM_NO_DRIVE, 9);
    }
    sid6581_reset(0);
    sid6581_set_type(0, settings & c64::SID_8580 ? MOS8580 : MOS6581);
    load_cartridge_lines();
    mmu_reset();
    choose_monitor();
    cpunum_resume(Z80_CPU, SUSPEND_REASON_HALT);
    cpunum_suspend(M8502_CPU, SUSPEND_REASON_HALT, true);
}

u8 c128_mmu8722_port_r(Offset offset) {
    const int number = offset & 0x0F;
    switch (number) {
    case MCR: {
        u8 value = board.mmu[MCR] | 0x06;
        if (!board.game) value &= ~0x10;
        if (!board.exrom) value &= ~0x20;
        if (readinputport(C128_KEYS_PORT) & C128_80_COLUMNS) value &= ~0x80;
        return value;
    }
    case 11: return 0x2F;
    case 12:
    case 13:
    case 14:
    case 15: return 0xFF;
    default: return board.mmu[number];
    }
}

void c128_mmu8722_port_w(Offset offset, u8 data) {
    const int number = offset & 0x0F;
    if (number >= MMU_REGISTERS) return;
    board.mmu[number] = data;
    switch (number) {
    case CR:
    case MCR:
    case RCR: bankswitch(false); break;
    case P0L: board.zero_page = page_base(board.mmu[P0L], board.mmu[P0H]); break;
    case P1L:
        board.stack = page_base(board.mmu[P1L], board.mmu[P1H]);
        bankswitch(false);
        break;
    default: break;
    }
}

int c128_paddle_read(int which) { return c64::c64_paddle(board.cia0_a, which); }

void c128_frame_interrupt() {
    update_nmi();
    choose_monitor();
    c64::c128_sample_inputs();
    const u16 settings = readinputport(SETTINGS_PORT);
    cbm_tape_config(settings & c64::TAPE_ON, settings & c64::TAPE_SOUND);
    cbm_tape_buttons(settings & c64::TAPE_PLAY, settings & c64::TAPE_RECORD, settings & c64::TAPE_STOP);
    set_led_status(c64::SHIFT_LOCK_LED, !(readinputport(c64::SHIFT_LOCK_PORT) & c64::SHIFT_LOCK));
    set_led_status(c64::SWAP_LED, readinputport(c64::GAMEPORTS_PORT) & c64::SWAP_GAMEPORTS);
}

// clang-format off
constexpr ReadRange8 m8502_read_map[] = {
    {0x0000, 0x0001, port_r},
    {0x0002, 0x00FF, HANDLER_BANK1},
    {0x0100, 0x01FF, HANDLER_BANK2},
    {0x0200, 0x03FF, HANDLER_BANK3},
    {0x0400, 0x0FFF, HANDLER_BANK4},
    {0x1000, 0x1FFF, HANDLER_BANK5},
    {0x2000, 0x3FFF, HANDLER_BANK6},
    {0x4000, 0x7FFF, HANDLER_BANK7},
    {0x8000, 0x9FFF, HANDLER_BANK8},
    {0xA000, 0xBFFF, HANDLER_BANK9},
    {0xC000, 0xCFFF, HANDLER_BANK12},
    {0xD000, 0xDFFF, HANDLER_BANK13},
    {0xE000, 0xFEFF, HANDLER_BANK14},
    {0xFF00, 0xFF04, HANDLER_BANK15},
    {0xFF05, 0xFFFF, HANDLER_BANK16},
};

constexpr WriteRange8 m8502_write_map[] = {
    {0x0000, 0x0001, port_w},
    {0x0002, 0x00FF, HANDLER_BANK1},
    {0x0100, 0x01FF, HANDLER_BANK2},
    {0x0200, 0x03FF, HANDLER_BANK3},
    {0x0400, 0x0FFF, HANDLER_BANK4},
    {0x1000, 0x1FFF, HANDLER_BANK5},
    {0x2000, 0x3FFF, HANDLER_BANK6},
    {0x4000, 0x7FFF, write_4000},
    {0x8000, 0x9FFF, write_8000},
    {0xA000, 0xCFFF, write_a000},
    {0xD000, 0xDFFF, write_d000},
    {0xE000, 0xFEFF, write_e000},
    {0xFF00, 0xFF04, write_ff00},
    {0xFF05, 0xFFFF, write_ff05},
};

constexpr ReadRange8 z80_read_map[] = {
    {0x0000, 0x0FFF, HANDLER_BANK10},
    {0x1000, 0xBFFF, HANDLER_BANK11},
    {0xC000, 0xFFFF, HANDLER_RAM},
};

constexpr WriteRange8 z80_write_map[] = {
    {0x0000, 0x0FFF, write_0000},
    {0x1000, 0xBFFF, write_1000},
    {0xC000, 0xFFFF, HANDLER_RAM},
};

constexpr ReadRange8 z80_read_ports[] = {
    {0x1000, 0x13FF, color_r},
    {0xD000, 0xD3FF, vic2_port_r},
    {0xD400, 0xD4FF, sid6581_0_port_r},
    {0xD500, 0xD5FF, c128_mmu8722_port_r},
    {0xD600, 0xD7FF, vdc8563_port_r},
    {0xDC00, 0xDCFF, cia6526_0_port_r},
    {0xDD00, 0xDDFF, cia6526_1_port_r},
};

constexpr WriteRange8 z80_write_ports[] = {
    {0x1000, 0x13FF, z80_color_w},
    {0xD000, 0xD3FF, vic2_port_w},
    {0xD400, 0xD4FF, sid6581_0_port_w},
    {0xD500, 0xD5FF, c128_mmu8722_port_w},
    {0xD600, 0xD7FF, vdc8563_port_w},
    {0xDC00, 0xDCFF, cia6526_0_port_w},
    {0xDD00, 0xDDFF, cia6526_1_port_w},
};
// clang-format on

constinit const std::span<const ReadRange8> z80_readmem = z80_read_map, m8502_readmem = m8502_read_map,
                                            z80_readport = z80_read_ports;
constinit const std::span<const WriteRange8> z80_writemem = z80_write_map, m8502_writemem = m8502_write_map,
                                             z80_writeport = z80_write_ports;

} // namespace c128
