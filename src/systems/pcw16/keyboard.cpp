// The PCW16's keyboard controller, which exchanges bytes with the AT keyboard through a data register and a
// status and control register; and the clock that the machine keeps itself, ticked 256 times a second.
#include "systems/pcw16/pcw16.h"

#include "chips/io/at_keyboard.h"

#include <array>
#include <bit>

namespace pcw16 {
namespace {

// The status register.
constexpr u8 CONTROL_LINES = 0x03, CLOCK_LINE = 0x02, DATA_LINE = 0x01, DONE = 0x10, LOADED = 0x40, PARITY = 0x80;

struct Controller {
    u8 data_shift = 0;
    u8 status = 0;
    u8 input_state = 1; ///< bit 0: ready to take a byte from the keyboard
    bool interrupt = false;
};

Controller controller;

/// Bit 0 of the input state, unless the program holds the clock line.
u8 effective_state() { return controller.status & CLOCK_LINE ? controller.input_state & ~1 : controller.input_state; }

void set_ready(bool ready) {
    controller.input_state = ready ? controller.input_state | 1 : controller.input_state & ~1;
}

void set_interrupt(bool on) {
    controller.interrupt = on;
    pcw16_set_keyboard_interrupt(on);
}

void pcw16_keyboard_signal_byte_received(u8 data) {
    set_ready(false);
    controller.data_shift = data;
    controller.status = u8(((controller.status | DONE | LOADED) & 0x5F) | (std::popcount(data) % 2 ? 0 : PARITY));
    set_interrupt(true);
}

// ---- The clock.

struct Clock {
    u8 fractions = 0; ///< 256ths of a second
    u8 seconds = 0, minutes = 0, hours = 0, day = 1, month = 1, year = 0;
    u8 days_in_month = 0;
    u8 control = 1; ///< bit 0: it runs
};

Clock clock;

constexpr std::array<u8, 12> MONTH_LENGTHS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

/// A month that the program set outside 1-12 has no length, so the next day change moves on to January.
void pcw16_rtc_setup_max_days() {
    if (clock.month < 1 || clock.month > 12)
        clock.days_in_month = 0;
    else if (clock.month == 2 && (clock.year & 3) == 0)
        clock.days_in_month = 29;
    else
        clock.days_in_month = MONTH_LENGTHS[clock.month - 1u];
}

} // namespace

void pcw16_keyboard_init() {
    controller = {};
    set_interrupt(false);
}

void pcw16_keyboard_timer_callback(int) {
    at_keyboard_polling();
    if (!(effective_state() & 1)) return;
    if (const std::optional<u8> data = at_keyboard_read()) pcw16_keyboard_signal_byte_received(*data);
}

u8 pcw16_keyboard_data_shift_r(Offset) {
    controller.status &= ~DONE;
    set_interrupt(false);
    set_ready(true);
    return controller.data_shift;
}

void pcw16_keyboard_data_shift_w(Offset, u8 data) {
    controller.status = (controller.status & 0x5F) | LOADED;
    controller.data_shift = data;
}

u8 pcw16_keyboard_status_r(Offset) { return controller.status & 0xF3; }

/// Releasing the clock line with the data line held sends the data register to the keyboard.
void pcw16_keyboard_control_w(Offset, u8 data) {
    const u8 previous = controller.status;
    if (data & 0x80) controller.status |= PARITY;
    controller.status = u8((controller.status & ~CONTROL_LINES) | (data & CONTROL_LINES));
    if (data & 0x04) set_ready(true);
    if (data & DATA_LINE && previous & CLOCK_LINE && !(controller.status & CLOCK_LINE)) {
        controller.status |= DONE;
        at_keyboard_write(controller.data_shift);
        set_ready(false);
        set_interrupt(true);
    }
    if (previous & DATA_LINE && !(controller.status & DATA_LINE) && controller.interrupt) set_interrupt(false);
}

// ---- The clock's ports.

void pcw16_rtc_init() {
    clock = {};
    clock.control = 1;
}

void pcw16_rtc_timer_callback(int) {
    if (clock.control & 1) {
        if (clock.fractions == 255) ++clock.seconds;
        ++clock.fractions;
    }
    if (clock.seconds <= 59) return;
    clock.seconds = 0;
    if (++clock.minutes <= 59) return;
    clock.minutes = 0;
    if (++clock.hours <= 23) return;
    clock.hours = 0;
    if (++clock.day <= clock.days_in_month) return;
    clock.day = 1;
    if (++clock.month > 12) {
        clock.month = 1;
        clock.year = (clock.year + 1) & 0x7F;
    }
    pcw16_rtc_setup_max_days();
}

/// Ports 0xF9-0xFF.
u8 pcw16_rtc_r(Offset offset) {
    switch (offset) {
    case 0: return clock.fractions;
    case 1: return clock.seconds;
    case 2: return clock.minutes;
    case 3: return clock.hours;
    case 4: return clock.day;
    case 5: return clock.month;
    default: return u8((clock.year & 0x7F) | (clock.control & 1 ? 0 : 0x80));
    }
}

void pcw16_rtc_w(Offset offset, u8 data) {
    switch (offset) {
    case 0: clock.control = data; break;
    case 1: clock.seconds = data; break;
    case 2: clock.minutes = data; break;
    case 3: clock.hours = data; break;
    case 4: clock.day = data; break;
    case 5:
        clock.month = data;
        pcw16_rtc_setup_max_days();
        break;
    default:
        clock.year = data;
        pcw16_rtc_setup_max_days();
        break;
    }
}

} // namespace pcw16
