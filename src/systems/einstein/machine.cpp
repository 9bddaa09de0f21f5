// The Einstein's board: the boot ROM that a port write switches out, the interrupts of the keyboard and the
// analogue converter beside the CTC and the PIO on the daisy chain, the keyboard behind the sound chip, the floppy
// controller's latches and the printer on the PIO.
#include "base/log.h"
#include "chips/disk/wd179x.h"
#include "chips/io/msm8251.h"
#include "chips/io/z80ctc.h"
#include "chips/io/z80pio.h"
#include "chips/sound/ay8910.h"
#include "chips/video/tms9928a.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/centronics.h"
#include "media/floppy_drive.h"
#include "media/image.h"
#include "media/ram.h"
#include "systems/einstein/einstein.h"

namespace einstein {
namespace {

constexpr std::size_t BOOT_ROM = 0x10000;
constexpr int SHIFT_KEYS_PORT = 8, FIRE_PORT = 9;

enum InterruptBit : u8 { KEYBOARD = 0x01, ADC = 0x02, FIRE = 0x04 };

/// Places on the daisy chain, where the last has the highest priority: the keyboard, then the CTC, the analogue
/// converter and the PIO.
enum Device { PIO_DEVICE, ADC_DEVICE, CTC_DEVICE, KEYBOARD_DEVICE };

struct Board {
    bool rom_enabled = true;
    u8 interrupt_status = 0, interrupt_mask = 0;
    u8 keyboard_line = 0, keyboard_data = 0xFF;
};

Board board;

void report(int device, bool requesting) {
    cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, z80_daisy_vector(device, requesting ? Z80_INT_REQUEST : 0));
}

/// The keyboard and the converter ask while their status and mask bits are both set; the fire buttons only set
/// their status bit. Each asks through its own place on the chain, where the board would pulse the place after the
/// keyboard's for a keyboard request and the one after that for none: the CTC's and the converter's places would
/// then answer for requests that they never made, and the keyboard's own acknowledge would never run.
void update_interrupts() {
    report(KEYBOARD_DEVICE, board.interrupt_status & board.interrupt_mask & KEYBOARD);
    report(ADC_DEVICE, board.interrupt_status & board.interrupt_mask & ADC);
}

void scan_keyboard() {
    u8 data = 0xFF;
    for (int row = 0; row < 8; ++row)
        if (!(board.keyboard_line & 1 << row)) data &= u8(readinputport(row));
    board.keyboard_data = data;
}

void update_rom() {
    if (board.rom_enabled)
        cpu_setbank(1, memory_region(REGION_CPU1), BOOT_ROM);
    else
        cpu_setbank(1, dorv_ram, 0);
}

// ---- The daisy chain's own devices.

template <u8 bit> void clear_mask(int) {
    board.interrupt_mask &= u8(~bit);
    update_interrupts();
}

int keyboard_acknowledge(int) {
    logerror("keyboard int routine in daisy chain\n");
    return 0xFF;
}

int adc_acknowledge(int) {
    logerror("adc int routine in daisy chain\n");
    return 0xFF;
}

void einstein_ctc_interrupt(int state) {
    logerror("ctc irq state: %02x\n", state);
    cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, z80_daisy_vector(CTC_DEVICE, state));
}

void einstein_pio_interrupt(int state) {
    logerror("pio irq state: %02x\n", state);
    cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, z80_daisy_vector(PIO_DEVICE, state));
}

// ---- The printer.

void einstein_printer_strobe(bool ready) {
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
    centronics_write_handshake(0, ready ? CENTRONICS_STROBE : 0, CENTRONICS_STROBE);
}

void einstein_printer_handshake_in(int, u8 data, u8 mask) {
    if (mask & CENTRONICS_ACKNOWLEDGE) z80pio_astb_w(0, !(data & CENTRONICS_ACKNOWLEDGE));
}

// ---- Ports.

u8 key_int_r() {
    board.interrupt_status &= u8(~KEYBOARD);
    update_interrupts();
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
    const u8 data = u8((readinputport(SHIFT_KEYS_PORT) & 7) << 5 | (readinputport(FIRE_PORT) & 3) | 0x1C);
    logerror("key int r: %02x\n", data);
    return data;
}

/// A 1 in bit 0 disables the source, a 0 enables it.
void mask_w(u8 bit, u8 data, const char* name) {
    logerror("%s int w: %02x\n", name, data);
    if (data & 1) {
        board.interrupt_mask &= u8(~bit);
        logerror("%s int is disabled\n", name);
    } else {
        board.interrupt_mask |= bit;
        logerror("%s int is enabled\n", name);
    }
    update_interrupts();
}

/// Bits 0-3 choose a drive, the lowest set one winning; with none the drive stays. Bit 4 is the side.
void drive_select_w(Offset port, u8 data) {
    logerror("drive w: PC: %04x %04x %02x\n", activecpu_get_pc(), port, data);
    wd179x_set_side(data >> 4 & 1);
    for (int drive = 0; drive < 4; ++drive)
        if (data & 1 << drive) return wd179x_set_drive(drive);
}

/// Each switch turns the boot ROM over; on the way out the RAM under it is kept in a file.
void rom_switch_w() {
    if (board.rom_enabled) ram_dump("einstein.bin");
    board.rom_enabled = !board.rom_enabled;
    update_rom();
}

u8 unhandled_r(Offset port) {
    logerror("unhandled port r: %04x\n", port);
    return 0xFF;
}

void timer_keyboard(int) {
    scan_keyboard();
    board.interrupt_status &= u8(~(FIRE | KEYBOARD));
    if (readinputport(FIRE_PORT) & 3) board.interrupt_status |= FIRE;
    if (board.keyboard_data != 0xFF) board.interrupt_status |= KEYBOARD;
    update_interrupts();
}

constexpr Z80CtcInterface ctc = {
    .baseclock = 4'000'000,
    .intr = einstein_ctc_interrupt,
    .zc0 =
        [](Offset, u8 level) {
            if (level) msm8251_transmit_clock();
        },
    .zc1 =
        [](Offset, u8 level) {
            if (level) msm8251_receive_clock();
        },
    .zc2 = z80ctc_0_trg3_w,
    // Triggers 0 and 1 take a 1 MHz square wave.
    .trigger_hz = {1'000'000, 1'000'000},
};

constexpr Z80PioInterface pio = {.intr = einstein_pio_interrupt, .rdyA = einstein_printer_strobe};

constexpr Z80DaisyChainEntry daisy_entries[] = {
    z80pio_daisy_entry,
    {clear_mask<ADC>, adc_acknowledge, nullptr, 0},
    z80ctc_daisy_entry(0),
    {clear_mask<KEYBOARD>, keyboard_acknowledge, nullptr, 0},
};

} // namespace

const Z80DaisyChain daisy_chain = daisy_entries;

u8 einstein_keyboard_data_r(Offset) {
    scan_keyboard();
    return board.keyboard_data;
}

void einstein_keyboard_line_w(Offset, u8 data) {
    board.keyboard_line = data;
    scan_keyboard();
}

u8 einstein_port_r(Offset port) {
    const u8 low = u8(port);
    switch (low & 0xF8) {
    case 0x00: return (low & 3) == 2 ? AY8910_read_port_0_r(0) : 0xFF;
    case 0x08: return low & 1 ? TMS9928A_register_r(0) : TMS9928A_vram_r(0);
    case 0x10: return low & 1 ? msm8251_status_r(0) : msm8251_data_r(0);
    case 0x18: logerror("fdc r: PC: %04x %04x\n", activecpu_get_pc(), port); return wd179x_r(low & 3);
    case 0x20: return low == 0x20 ? key_int_r() : unhandled_r(port);
    case 0x28: logerror("ctc r: %04x\n", port); return z80ctc_0_r(low & 3);
    case 0x30:
        logerror("pio r: %04x\n", port);
        return low & 1 ? z80pio_c_r(0, low >> 1 & 1) : z80pio_d_r(0, low >> 1 & 1);
    default: return unhandled_r(port);
    }
}

void einstein_port_w(Offset port, u8 data) {
    const u8 low = u8(port);
    switch (low & 0xF8) {
    case 0x00:
        if ((low & 3) == 2) AY8910_control_port_0_w(0, data);
        if ((low & 3) == 3) AY8910_write_port_0_w(0, data);
        return;
    case 0x08:
        if (low & 1)
            TMS9928A_register_w(0, data);
        else
            TMS9928A_vram_w(0, data);
        return;
    case 0x10:
        if (low & 1)
            msm8251_control_w(0, data);
        else
            msm8251_data_w(0, data);
        return;
    case 0x18: logerror("fdc w: PC: %04x %04x %02x\n", activecpu_get_pc(), port, data); return wd179x_w(low & 3, data);
    case 0x28: logerror("ctc w: %04x %02x\n", port, data); return z80ctc_0_w(low & 3, data);
    case 0x30:
        logerror("pio w: %04x %02x\n", port, data);
        if (low & 1) return z80pio_c_w(0, low >> 1 & 1, data);
        z80pio_d_w(0, low >> 1 & 1, data);
        if (!(low & 2)) centronics_write_data(0, data);
        return;
    default: break;
    }
    switch (low) {
    case 0x20: return mask_w(KEYBOARD, data, "key");
    case 0x21: return mask_w(ADC, data, "adc");
    case 0x23: return drive_select_w(port, data);
    case 0x24: return rom_switch_w();
    case 0x25: return mask_w(FIRE, data, "fire");
    default: logerror("unhandled port w: %04x %02x\n", port, data);
    }
}

void einstein_machine_init() {
    cpu_setbank(2, dorv_ram, 0x2000);
    cpu_setbank(3, dorv_ram, 0);
    cpu_setbank(4, dorv_ram, 0x2000);
    z80ctc_init(ctc);
    z80pio_init(pio);
    msm8251_init();
    z80ctc_reset(0);
    z80pio_reset(0);
    TMS9928A_reset();
    board.rom_enabled = true;
    update_rom();
    wd179x_init(WD_TYPE_177X);
    board.interrupt_status = board.interrupt_mask = 0;
    floppy_drive_set_geometry(floppy_slot(0), FLOPPY_DRIVE_SS_40);
    timer_pulse(0.02, 0, timer_keyboard);
    centronics_config(0, {.type = CENTRONICS_SELECTABLE, .handshake_out = einstein_printer_handshake_in});
    centronics_write_handshake(0, CENTRONICS_NO_RESET | CENTRONICS_SELECT, CENTRONICS_NO_RESET | CENTRONICS_SELECT);
}

} // namespace einstein
