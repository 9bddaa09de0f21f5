// The TMS5501.
#include "chips/io/tms5501.h"

#include "core/timer.h"

#include <array>
#include <bit>
#include <utility>

namespace {

// Timer expiries, the sensor and external input 7 each set a bit in one set of flags, and a check
// then picks one that the mask lets through. The pick becomes a restart instruction, which goes to
// the interrupt callback or waits in a register for the guest to poll, as the command register
// decides. Writing a timer register starts that timer at once. Calls for a chip other than 0 do
// nothing, and reads give 0xFF.
constexpr u8 STATUS_RECEIVED = 0x08, STATUS_INTERRUPT = 0x20;
constexpr u8 COMMAND_RESET = 0x01, COMMAND_INPUT_7 = 0x04, COMMAND_ACKNOWLEDGE = 0x08;
constexpr u8 SENSOR_FLAG = 0x04, TRANSMITTER_EMPTY = 0x20, INPUT_7_FLAG = 0x80;
constexpr int TIMERS = 5, STEP = 128;
constexpr u8 RESTART_0 = 0xC7; ///< RST 0; interrupt n is RST n

/// The flag bit that each timer raises; timer 5's only while the external input does not stand in for it.
constexpr std::array<u8, TIMERS> timer_flags = {0x01, 0x02, 0x08, 0x40, 0x80};

struct Chip {
    u8 status = 0, command = 0, rate = 0, receive_buffer = 0, transmit_buffer = 0;
    u8 input_7 = 0, discrete_output = 0, mask = 0, flags = 0, interrupt_address = 0, sensor = 0;
    std::array<u8, TIMERS> timer_registers{};
    std::array<Timer, TIMERS> timers{};
    Tms5501Interface interface;
};

Chip chip;

bool exists(int which) { return which == 0; }

/// Presents the lowest pending unmasked request, one a check.
void check_interrupt() {
    const u8 pending = chip.flags & chip.mask;
    if (pending == 0) {
        // A flag is cleared as it is presented, so the line drops at the first check that finds
        // nothing else pending.
        notify(chip.interface.interrupt, 0, u8{0});
        return;
    }
    // With 0x28 pending, bit 3 wins: its flag is cleared and the address becomes 0xC7 + 24 = 0xDF,
    // RST 3. Bit 5 stays for a later check.
    const int bit = std::countr_zero(pending);
    chip.flags &= u8(~(1 << bit));
    chip.interrupt_address = u8(RESTART_0 + 8 * bit);
    // Without the acknowledge bit the callback is not called; the guest sees the status bit and
    // reads register 2, which clears it.
    if (chip.command & COMMAND_ACKNOWLEDGE)
        notify(chip.interface.interrupt, 1, chip.interrupt_address);
    else
        chip.status |= STATUS_INTERRUPT;
}

void timer_expired(int timer) {
    if (timer < TIMERS - 1 || !(chip.command & COMMAND_INPUT_7)) chip.flags |= timer_flags[std::size_t(timer)];
    check_interrupt();
}

void start_timer(int timer) {
    const u8 value = chip.timer_registers[std::size_t(timer)];
    const Timer handle = chip.timers[std::size_t(timer)];
    timer_adjust(handle, TIME_NEVER);
    // A value of 0 expires at once, a single time, within the register write itself.
    if (value == 0) {
        timer_expired(timer);
        return;
    }
    if (chip.interface.clock <= 0) return;
    // A value of 125 at 2 MHz gives 125 * 128 / 2000000 s = 8 ms, repeated until the register is
    // written again or the chip is reset.
    const double period = value * STEP / chip.interface.clock;
    timer_adjust(handle, period, timer, period);
}

} // namespace

void tms5501_init(int which, const Tms5501Interface& interface) {
    if (!exists(which)) return;
    const u8 status = chip.status; // the reset keeps some of its bits
    chip = {.status = status, .interface = interface};
    for (Timer& timer : chip.timers) timer = timer_alloc(timer_expired);
    tms5501_reset(which);
}

void tms5501_cleanup(int which) {
    if (!exists(which)) return;
    // Leaves empty handles behind, so a second cleanup does not remove the same timers again.
    for (Timer& timer : chip.timers) timer_remove(std::exchange(timer, Timer{}));
}

/// No interrupt check follows.
void tms5501_reset(int which) {
    if (!exists(which)) return;
    // Bits 0 and 5 keep their values, bits 2 and 4 are set and the rest cleared. The mask and the
    // command are left alone.
    chip.status = u8((chip.status & 0x35) | 0x14);
    chip.flags = TRANSMITTER_EMPTY;
    chip.timer_registers = {};
    for (const Timer timer : chip.timers) timer_adjust(timer, TIME_NEVER);
}

u8 tms5501_read(int which, Offset offset) {
    if (!exists(which)) return 0xFF;
    switch (offset & 0x0F) {
    case 0: chip.status &= u8(~STATUS_RECEIVED); return chip.receive_buffer;
    case 1: return chip.interface.input ? chip.interface.input() : 0;
    case 2: chip.status &= u8(~STATUS_INTERRUPT); return chip.interrupt_address;
    case 3: return chip.status;
    case 4: return chip.command;
    case 5: return chip.rate;
    case 8: return chip.mask;
    default: return 0;
    }
}

void tms5501_write(int which, Offset offset, u8 data) {
    if (!exists(which)) return;
    switch (const int reg = offset & 0x0F) {
    case 4:
        // The reset bit acts once and is not stored, so it never reads back from register 4.
        chip.command = data & 0x3E;
        if (data & COMMAND_RESET) tms5501_reset(which);
        break;
    case 5: chip.rate = data; break;
    case 6: chip.transmit_buffer = data; break;
    case 7:
        chip.discrete_output = data;
        notify(chip.interface.output, data);
        break;
    case 8: chip.mask = data; break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        chip.timer_registers[std::size_t(reg - 9)] = data;
        start_timer(reg - 9);
        break;
    default: break;
    }
}

void tms5501_set_pio_bit_7(int which, u8 level) {
    if (!exists(which)) return;
    // Only a rise from 0 counts, and only while the command selects this input. The level is
    // stored regardless, so selecting the input while it is high raises nothing.
    if (chip.input_7 == 0 && level != 0 && (chip.command & COMMAND_INPUT_7)) chip.flags |= INPUT_7_FLAG;
    chip.input_7 = level;
    check_interrupt();
}

void tms5501_sensor(int which, u8 level) {
    if (!exists(which)) return;
    if (chip.sensor == 0 && level != 0) chip.flags |= SENSOR_FLAG;
    chip.sensor = level;
    check_interrupt();
}
