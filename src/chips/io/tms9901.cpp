// The TMS9901. In interrupt mode CRU bits 1-15 are the inputs and their mask; in clock mode, chosen by bit 0, bits
// 1-14 are the timer's register and bit 15 a software reset. Bits 16-31 are the pins P0-P15, of which P7-P15 share
// their package pins with the inputs INT15-INT7: a pin once written is an output and no longer interrupts.
#include "chips/io/tms9901.h"

#include "base/bits.h"
#include "core/timer.h"

#include <bit>
#include <cmath>

namespace {

constexpr int CLOCK_BITS = 14, TIMER_LEVEL = 3, MODE_BIT = 0, SOFTWARE_RESET_BIT = 15, FIRST_PIN_BIT = 16;
constexpr u16 CLOCK_MASK = (1 << CLOCK_BITS) - 1;
constexpr int NOTHING_ACTIVE = 15;

struct Tms9901 {
    TMS9901Interface interface;
    u16 external_lines = 0;
    bool timer_pending = false;
    u16 interrupt_mask = 0;
    bool interrupt_output = false;
    u16 pin_directions = 0, pin_outputs = 0;
    u16 output_mask = 0, output_values = 0; ///< pins P7-P15 at interrupt bits 15-7
    Timer timer = {};
    u16 clock_register = 0;
    u16 latched_count = 0;
    bool clock_mode = false;
};

std::array<Tms9901, 2> chips;

Tms9901& chip_at(int chip) { return chips[std::size_t(chip) % chips.size()]; }

/// A pin P7-P15 in the place of its interrupt input.
constexpr int interrupt_bit_of_pin(int pin) { return 22 - pin; }

void evaluate(Tms9901& chip) {
    u16 active = chip.external_lines;
    if (chip.clock_register) set_bits(active, 1 << TIMER_LEVEL, chip.timer_pending);
    active &= chip.interrupt_mask & ~chip.output_mask;
    chip.interrupt_output = active != 0;
    notify(chip.interface.interrupt_callback, chip.interrupt_output,
           active ? std::countr_zero(active) : NOTHING_ACTIVE);
}

void timer_expired(int number) {
    Tms9901& chip = chip_at(number);
    chip.timer_pending = true;
    evaluate(chip);
}

/// A register of 0 stops the timer; any other starts it afresh, a whole period from now.
void reload_timer(Tms9901& chip, int number) {
    if (!chip.clock_register) return timer_adjust(chip.timer, TIME_NEVER);
    const double period = chip.clock_register * 64.0 / chip.interface.clock_rate;
    timer_adjust(chip.timer, period, number, period);
}

/// The count is read back as it was when clock mode began.
void enter_mode(Tms9901& chip, bool clock_mode) {
    if (chip.clock_mode == clock_mode) return;
    chip.clock_mode = clock_mode;
    if (!clock_mode) return;
    if (!chip.clock_register) {
        chip.latched_count = 0;
        return;
    }
    const double count = std::ceil(timer_timeleft(chip.timer) * chip.interface.clock_rate / 64);
    chip.latched_count = count > 0 && count < CLOCK_MASK + 1.0 ? u16(count) : count > 0 ? CLOCK_MASK : 0;
}

/// Inputs read 0 while active, unwired ones 0 too; pins programmed as outputs read what was written.
u8 interrupt_group(const Tms9901& chip, int group) {
    const int shift = group * 8;
    u8 value = u8((~chip.external_lines & chip.interface.supported_interrupts) >> shift);
    if (const auto handler = chip.interface.read_handlers[group]) value |= handler(group);
    const u8 outputs = u8(chip.output_mask >> shift);
    return u8((value & ~outputs) | (chip.output_values >> shift & outputs));
}

u8 pin_group(Tms9901& chip, int group) {
    chip.clock_mode = false;
    const int shift = (group - 2) * 8;
    const auto handler = chip.interface.read_handlers[group];
    const u8 value = handler ? handler(group) : 0;
    const u8 outputs = u8(chip.pin_directions >> shift);
    return u8((value & ~outputs) | (chip.pin_outputs >> shift & outputs));
}

/// The bits below the pins. They are written far less often than the pins, which are kept apart from them so that
/// a pin's write takes a short way.
[[gnu::noinline]] void write_control_bit(Tms9901& state, int chip, int number, bool value) {
    if (number == MODE_BIT) return enter_mode(state, value);
    if (state.clock_mode) {
        if (number == SOFTWARE_RESET_BIT) {
            if (!value) state.pin_directions = state.output_mask = state.interrupt_mask = 0;
            return;
        }
        set_bits(state.clock_register, u16(1 << (number - 1)), value);
        return reload_timer(state, chip);
    }
    set_bits(state.interrupt_mask, u16(1 << number), value);
    if (number == TIMER_LEVEL) state.timer_pending = false;
    evaluate(state);
}

} // namespace

void tms9901_init(int chip, const TMS9901Interface& interface) {
    Tms9901& state = chip_at(chip);
    state = {.interface = interface, .timer = timer_alloc(timer_expired)};
    tms9901_reset(chip);
}

void tms9901_reset(int chip) {
    Tms9901& state = chip_at(chip);
    state.timer_pending = false;
    state.interrupt_mask = state.pin_directions = state.pin_outputs = 0;
    state.output_mask = state.output_values = 0;
    evaluate(state);
    state.clock_register = 0;
    state.clock_mode = false;
    reload_timer(state, chip);
}

void tms9901_set_single_int(int chip, int line, bool active) {
    Tms9901& state = chip_at(chip);
    set_bits(state.external_lines, u16(1 << (line & 15)), active);
    evaluate(state);
}

u8 tms9901_CRU_read(int chip, Offset offset) {
    Tms9901& state = chip_at(chip);
    const int group = int(offset & 3);
    if (group >= 2) return pin_group(state, group);
    if (!state.clock_mode) return interrupt_group(state, group);
    if (group == 0) return u8(1 | (state.latched_count & 0x7F) << 1);
    return u8((state.latched_count >> 7 & 0x7F) | (state.interrupt_output ? 0 : 0x80));
}

void tms9901_CRU_write(int chip, Offset offset, u8 data) {
    Tms9901& state = chip_at(chip);
    const int number = int(offset & 31);
    const bool value = data & 1;
    if (number < FIRST_PIN_BIT) return write_control_bit(state, chip, number, value);
    const int pin = number - FIRST_PIN_BIT;
    state.clock_mode = false;
    set_bits(state.pin_directions, u16(1 << pin), true);
    set_bits(state.pin_outputs, u16(1 << pin), value);
    if (pin >= 7) {
        const u16 place = u16(1 << interrupt_bit_of_pin(pin));
        state.output_mask |= place;
        set_bits(state.output_values, place, value);
    }
    notify(state.interface.write_handlers[pin], pin, value);
}
