// The Z80 counter/timer circuit.
#include "chips/io/z80ctc.h"

#include "core/timer.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int MAX_CTC = 2, CHANNELS = 4;

enum Mode : u8 {
    CONTROL_WORD = 0x01,
    RESET = 0x02,
    CONSTANT_FOLLOWS = 0x04,
    WAIT_FOR_TRIGGER = 0x08,
    RISING_EDGE = 0x10,
    PRESCALE_256 = 0x20,
    COUNTER = 0x40,
    INTERRUPT_ENABLE = 0x80,
};

struct Channel {
    Timer timer;
    WriteHandler8 zero_count = nullptr;
    int trigger_hz = 0; ///< of a clock on the trigger
    u8 mode = RESET;
    int constant = 256;
    /// Below 1 only in a counter that has never been given a time constant: its edges count it on down from 0, and it
    /// never times out, as a channel of the chip times out only once a constant has been loaded. Were it held in 16
    /// bits, it would reach zero after 65,536 edges. Only its low byte is read.
    int down = 0;
    bool timing = false;
    bool waiting = false; // for the trigger that starts the timer
    bool trigger = false;
    int int_state = 0;
};

struct Z80CtcChip {
    Z80CtcInterface interface;
    u8 vector = 0;
    std::array<Channel, CHANNELS> channels;
};

std::array<Z80CtcChip, MAX_CTC> chips;

Z80CtcChip& chip_at(int which) { return chips[which & 1]; }
Channel& channel_at(int which, int number) { return chip_at(which).channels[number & 3]; }

/// A counter whose trigger has a known clock runs as a timer.
bool clocked_counter(const Channel& channel) { return channel.mode & COUNTER && channel.trigger_hz > 0; }

double count_rate(int which, const Channel& channel) {
    if (clocked_counter(channel)) return channel.trigger_hz;
    return chip_at(which).interface.baseclock / (channel.mode & PRESCALE_256 ? 256.0 : 16.0);
}

double period_of(int which, const Channel& channel) {
    return time_in_hz(count_rate(which, channel)) * channel.constant;
}

/// A channel in service hides those after it.
void report_interrupts(const Z80CtcChip& ctc) {
    int state = 0;
    for (const Channel& channel : ctc.channels) {
        state |= channel.int_state;
        if (state & Z80_INT_IN_SERVICE) break;
    }
    notify(ctc.interface.intr, state);
}

void stop_timer(Channel& channel) {
    channel.timing = false;
    timer_enable(channel.timer, false);
}

void start_timer(int which, int number) {
    Channel& channel = channel_at(which, number);
    if (chip_at(which).interface.notimer & 1 << number) return;
    const double period = period_of(which, channel);
    channel.timing = true;
    timer_adjust(channel.timer, period, which * CHANNELS + number, period);
}

void reach_zero(int place) {
    const int which = place / CHANNELS;
    Channel& channel = channel_at(which, place % CHANNELS);
    if (channel.mode & INTERRUPT_ENABLE && !(channel.int_state & Z80_INT_REQUEST)) {
        channel.int_state |= Z80_INT_REQUEST;
        report_interrupts(chip_at(which));
    }
    drive_pins(channel.zero_count, 1);
    drive_pins(channel.zero_count, 0);
    channel.down = channel.constant;
}

void write_constant(int which, int number, u8 data) {
    Channel& channel = channel_at(which, number);
    channel.down = channel.constant = data ? data : 256;
    channel.mode &= ~(RESET | CONSTANT_FOLLOWS);
    if (clocked_counter(channel)) return start_timer(which, number);
    // A control word without the reset bit leaves a running timer running, even one that turns the channel into a
    // counter; the documented behaviour lets that timer go on reaching zero in counter mode, on top of the edges it
    // counts. Here the time constant that completes the switch stops it, since a counter counts only its trigger.
    if (channel.mode & COUNTER) return stop_timer(channel);
    // A clocked trigger's next edge comes within one of its periods, so a timer waiting for it starts at once.
    channel.waiting = channel.mode & WAIT_FOR_TRIGGER && channel.trigger_hz == 0;
    if (!channel.waiting) start_timer(which, number);
}

void write_mode(int which, int number, u8 data) {
    Channel& channel = channel_at(which, number);
    channel.mode = data;
    channel.waiting = false;
    logerror("CTC ch.%d mode = %02x\n", number, data);
    if (!(data & RESET)) return;
    stop_timer(channel);
    if (std::exchange(channel.int_state, 0)) report_interrupts(chip_at(which));
}

} // namespace

void z80ctc_init(std::span<const Z80CtcInterface> interfaces) {
    for (const Z80CtcChip& ctc : chips)
        for (const Channel& channel : ctc.channels) timer_remove(channel.timer);
    chips = {};
    for (int which = 0; which < std::min<int>(interfaces.size(), MAX_CTC); ++which) {
        Z80CtcChip& ctc = chips[which];
        ctc.interface = interfaces[which];
        ctc.channels[0].zero_count = ctc.interface.zc0;
        ctc.channels[1].zero_count = ctc.interface.zc1;
        ctc.channels[2].zero_count = ctc.interface.zc2;
        for (int number = 0; number < CHANNELS; ++number)
            ctc.channels[number].trigger_hz = ctc.interface.trigger_hz[number];
        for (Channel& channel : ctc.channels) channel.timer = timer_alloc(reach_zero);
        z80ctc_reset(which);
    }
}

void z80ctc_reset(int which) {
    for (Channel& channel : chip_at(which).channels) {
        stop_timer(channel);
        channel = {.timer = channel.timer,
                   .zero_count = channel.zero_count,
                   .trigger_hz = channel.trigger_hz,
                   .down = channel.down,
                   .trigger = channel.trigger};
    }
    report_interrupts(chip_at(which));
}

u8 z80ctc_r(int which, Offset offset) {
    const Channel& channel = channel_at(which, offset);
    if (channel.mode & COUNTER && !clocked_counter(channel)) return static_cast<u8>(channel.down);
    const double rate = count_rate(which, channel);
    logerror("CTC clock %f\n", rate);
    if (!channel.timing) return channel.constant;
    // The documented count is the time left in counts, plus 1, which is one above the time constant at the very
    // moment of loading; here it is held to the constant, as the chip reads right after a load.
    return std::min<u64>(whole_cycles(timer_timeleft(channel.timer), rate) + 1, channel.constant);
}

void z80ctc_w(int which, Offset offset, u8 data) {
    const int number = offset & 3;
    if (channel_at(which, number).mode & CONSTANT_FOLLOWS) return write_constant(which, number, data);
    if (data & CONTROL_WORD) return write_mode(which, number, data);
    if (number != 0) return;
    chip_at(which).vector = data & 0xF8;
    logerror("CTC Vector = %02x\n", chip_at(which).vector);
}

void z80ctc_trg_w(int which, int number, bool level) {
    Channel& channel = channel_at(which, number);
    if (channel.trigger_hz > 0) return;
    if (std::exchange(channel.trigger, level) == level || level != bool(channel.mode & RISING_EDGE)) return;
    if (std::exchange(channel.waiting, false)) {
        logerror("CTC clock %f\n", count_rate(which, channel));
        start_timer(which, number);
    }
    if (!(channel.mode & COUNTER)) return;
    const int before = std::exchange(channel.down, (channel.down - 1) % 256);
    if (before == 1) reach_zero(which * CHANNELS + number);
}

double z80ctc_getperiod(int which, int number) {
    const Channel& channel = channel_at(which, number);
    if (channel.mode & RESET) return 0;
    if (!(channel.mode & COUNTER) || clocked_counter(channel)) return period_of(which, channel);
    logerror("CTC %d is CounterMode : Can't calcrate period\n", number);
    return 0;
}

int z80ctc_interrupt(int which) {
    Z80CtcChip& ctc = chip_at(which);
    int number = 0;
    while (number < CHANNELS && !ctc.channels[number].int_state) ++number;
    if (number == CHANNELS) {
        logerror("CTC entry INT : non IRQ\n");
        number = 0;
    }
    int& state = ctc.channels[number].int_state;
    if (state == Z80_INT_REQUEST) state = Z80_INT_IN_SERVICE;
    report_interrupts(ctc);
    return ctc.vector + 2 * number;
}

void z80ctc_reti(int which) {
    for (Channel& channel : chip_at(which).channels) {
        if (!(channel.int_state & Z80_INT_IN_SERVICE)) continue;
        channel.int_state &= ~Z80_INT_IN_SERVICE;
        break;
    }
    report_interrupts(chip_at(which));
}
