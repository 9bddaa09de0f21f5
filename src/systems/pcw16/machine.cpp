// The PCW16's board: each 16 KB quarter a page of the boot ROM, of a flash chip or of DRAM; the interrupt status of
// the counter, the keyboard, the UARTs and the floppy controller; the floppy controller's interrupt routed to NMI, to
// the interrupt line or nowhere; the system commands; and the flash kept in files between runs.
#include "systems/pcw16/pcw16.h"

#include "chips/disk/pc_fdc.h"
#include "chips/io/at_keyboard.h"
#include "chips/io/intel_flash.h"
#include "chips/io/uart8250.h"
#include "chips/sound/beep.h"
#include "core/autosave.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/pc_lpt.h"
#include "media/pc_mouse.h"
#include "media/ram.h"

namespace pcw16 {

Pcw16State pcw16_state;

namespace {

constexpr u32 PAGE = 0x4000;
constexpr std::size_t BOOT_ROM = 0x10000;
constexpr const char* FLASH_FILES[] = {"pcw16f1.nv", "pcw16f2.nv"};

// Status bits.
constexpr u8 TIMER = 0x01, KEYBOARD = 0x02, VBLANK = 0x04, UART_1 = 0x08, UART_0 = 0x10, FDC = 0x40;
constexpr u8 POWER_SWITCH = 0x40;

enum Routing { TO_NMI, TO_INTERRUPT, NOWHERE };

struct Board {
    std::array<u8, 4> banks{};
    u8 status = 0;
    u8 counter = 0;
    Routing routing = NOWHERE;
    bool previous_fdc_interrupt = false;
    u8 system_control = 0; ///< kept from command 15; nothing reads it
};

Board board;

void pcw16_refresh_ints() { cpu_set_irq_line(0, 0, board.status & ~VBLANK ? ASSERT_LINE : CLEAR_LINE); }

void set_status(u8 bit, bool on) { board.status = on ? board.status | bit : board.status & ~bit; }

// ---- Memory.

template <int chip> u8 flash_r(Offset offset) { return flash_bank_handler_r(chip, offset); }
template <int chip> void flash_w(Offset offset, u8 data) { flash_bank_handler_w(chip, offset, data); }

/// DRAM from 0x80, boot ROM pages 0-3, flash chip 0 for 4-0x3F and chip 1 for 0x40-0x7F. The CPU takes code from
/// flash through the chip as well, so that it sees what the chip shows in each mode.
void pcw16_update_bank(int quarter) {
    const u8 value = board.banks[std::size_t(quarter)];
    const int read_bank = quarter + 1, write_bank = quarter + 5;
    if (value & 0x80) {
        cpu_setbank(read_bank, dorv_ram, (value & 0x7F) * PAGE);
        cpu_setbank(write_bank, dorv_ram, (value & 0x7F) * PAGE);
        memory_set_bankhandler_r(read_bank, 0, bank_handler(read_bank));
        memory_set_bankhandler_w(write_bank, 0, bank_handler(write_bank));
    } else if (value < 4) {
        cpu_setbank(read_bank, memory_region(REGION_CPU1), BOOT_ROM + value * PAGE);
        memory_set_bankhandler_r(read_bank, 0, bank_handler(read_bank));
        memory_set_bankhandler_w(write_bank, 0, HANDLER_NOP);
    } else {
        const bool second = value & 0x40;
        const Offset offset = (second ? value & 0x3F : value) * PAGE;
        memory_set_bankhandler_r(read_bank, offset, second ? Reader<u8>(flash_r<1>) : Reader<u8>(flash_r<0>));
        memory_set_bankhandler_w(write_bank, offset, second ? Writer<u8>(flash_w<1>) : Writer<u8>(flash_w<0>));
    }
}

void pcw16_update_memory() {
    for (int quarter = 0; quarter < 4; ++quarter) pcw16_update_bank(quarter);
}

// ---- Interrupts.

void pcw16_timer_callback(int) {
    if (board.counter != 15) {
        ++board.counter;
        set_status(TIMER, true);
    }
    if (board.counter) pcw16_refresh_ints();
}

void pcw16_trigger_fdc_int() {
    const bool level = board.status & FDC;
    switch (board.routing) {
    case TO_NMI:
        if (level && !board.previous_fdc_interrupt) cpu_set_nmi_line(0, PULSE_LINE);
        break;
    case TO_INTERRUPT: pcw16_refresh_ints(); break;
    case NOWHERE: break;
    }
    board.previous_fdc_interrupt = level;
}

void pcw16_fdc_interrupt(bool state) {
    set_status(FDC, state);
    pcw16_trigger_fdc_int();
}

void pcw16_com_interrupt(int uart, bool state) {
    set_status(uart == 0 ? UART_0 : UART_1, state);
    pcw16_refresh_ints();
}

/// The second UART's far end is there while the power switch is on.
void pcw16_com_refresh_connected(int uart) {
    if (uart == 1) uart8250_handshake_in(1, readinputport(0) & POWER_SWITCH ? 0x40 : 0);
}

void pcw16_reset() {
    board.routing = NOWHERE;
    pc_fdc_set_tc_state(false);
    board.banks[0] = 0;
    pcw16_update_memory();
    pcw16_rtc_init();
    pcw16_keyboard_init();
    uart8250_reset(0);
    uart8250_reset(1);
    flash_reset(0);
    flash_reset(1);
}

} // namespace

void pcw16_set_keyboard_interrupt(bool on) {
    set_status(KEYBOARD, on);
    pcw16_refresh_ints();
}

// ---- Ports.

u8 pcw16_bank_select_r(Offset quarter) { return board.banks[quarter & 3]; }

void pcw16_bank_select_w(Offset quarter, u8 data) {
    board.banks[quarter & 3] = data;
    pcw16_update_memory();
}

void pcw16_palette_w(Offset entry, u8 data) { pcw16_state.colour_palette[entry & 0x0F] = data & 0x1F; }

u8 pcw16_interrupt_counter_r(Offset) {
    const u8 count = board.counter;
    board.counter = 0;
    set_status(TIMER, false);
    pcw16_refresh_ints();
    return count;
}

void pcw16_video_control_w(Offset, u8 data) { pcw16_state.video_control = data; }

u8 pcw16_system_status_r(Offset) { return u8((readinputport(0) & VBLANK) | board.status); }

void pcw16_system_control_w(Offset, u8 data) {
    switch (data & 0x0F) {
    case 2: board.routing = TO_NMI; break;
    case 3: board.routing = TO_INTERRUPT; break;
    case 4: board.routing = NOWHERE; break;
    case 5: pc_fdc_set_tc_state(true); break;
    case 6: pc_fdc_set_tc_state(false); break;
    case 11: beep_set_state(0, true); break;
    case 12: beep_set_state(0, false); break;
    case 15: board.system_control = data >> 4 & 0x0F; break;
    default: break;
    }
}

// ---- Start and stop.

/// The registers, the palette and the video control start at 0 with the run, not at a reset, which keeps banks 1-3.
void pcw16_driver_init() {
    board = {};
    pcw16_state = {};
}

void pcw16_machine_init() {
    board.status = 0;
    board.counter = 0;
    for (const int chip : {0, 1}) {
        flash_init(chip);
        flash_restore(chip, FLASH_FILES[chip]);
        autosave_watch({.contents = [](int flash) -> std::span<const u8> { return flash_get_base(flash); },
                        .save = [](int flash) { flash_store(flash, FLASH_FILES[flash]); },
                        .unit = chip});
    }
    timer_pulse(0.00583, 0, pcw16_timer_callback);
    timer_pulse(1.0 / 256, 0, pcw16_rtc_timer_callback);
    timer_pulse(0.02, 0, pcw16_keyboard_timer_callback);
    pc_fdc_init({.interrupt = pcw16_fdc_interrupt});
    uart8250_init(0, {.interrupt = pcw16_com_interrupt, .handshake_out = pc_mouse_handshake_in});
    uart8250_init(1, {.interrupt = pcw16_com_interrupt, .refresh_connected = pcw16_com_refresh_connected});
    pc_lpt_config(0);
    centronics_config(0, {.type = CENTRONICS_PRINTER, .handshake_out = pc_lpt_handshake_in});
    pc_lpt_set_device(0, CENTRONICS_PRINTER_DEVICE);
    // The mouse is set up after it starts, which would undo a set-up that came before.
    pc_mouse_initialise(uart8250_mouse_uart);
    pc_mouse_set_protocol(MouseProtocol::MOUSE_SYSTEMS);
    pc_mouse_set_input_base(1);
    pc_mouse_set_serial_port(0);
    at_keyboard_init(AT_KEYBOARD_TYPE_AT);
    at_keyboard_set_scan_code_set(3);
    at_keyboard_set_input_port_base(4);
    pcw16_reset();
    beep_set_state(0, false);
    beep_set_frequency(0, 3750);
}

/// Every way of ending a run stops the machine, which keeps the flash.
void pcw16_machine_stop() {
    for (const int chip : {0, 1}) {
        flash_store(chip, FLASH_FILES[chip]);
        flash_finish(chip);
    }
}

} // namespace pcw16
