// The TMS9902. After a reset its four register-load flags are set, so the program's first data bits go to the
// control register, then to the interval, then to both rate registers, and only then to the transmitter; each step
// ends with the write of its last bit, or with a write of its load flag.
#include "chips/io/tms9902.h"

#include "base/bits.h"
#include "core/timer.h"

#include <array>

namespace {

// The values follow the CRU layout: CRU bit 11 + n sets or clears flag 1 << n, so bit 13 gives 1
// << 2, LOAD_INTERVAL. Keep them in step with FIRST_LOAD_FLAG, because tms9902_CRU_write computes
// the flag from the bit number.
enum LoadFlag : u8 { LOAD_TRANSMIT_RATE = 1, LOAD_RECEIVE_RATE = 2, LOAD_INTERVAL = 4, LOAD_CONTROL = 8 };
constexpr u8 ALL_LOAD_FLAGS = 0x0F;

enum CruBit {
    LAST_DATA_BIT = 10,
    FIRST_LOAD_FLAG = 11,
    LAST_LOAD_FLAG = 14,
    RTS_ON = 16,
    BREAK_ON = 17,
    RECEIVER_ENABLE = 18,
    TRANSMIT_ENABLE = 19,
    TIMER_ENABLE = 20,
    DATA_SET_ENABLE = 21,
    RESET = 31,
};

// Indexed by character_length: a length of 2 means 7 data bits and selects 0x7F.
constexpr std::array<u8, 4> character_masks = {0x1F, 0x3F, 0x7F, 0xFF};

struct Tms9902 {
    TMS9902Interface interface;
    Timer timer = {};
    // Cleared by cleanup while the timer handle and the registers remain. reload_timer checks it
    // before it arms anything.
    bool made = false;

    u8 receive_buffer = 0;
    bool receive_loaded = false, receive_overrun = false;
    // The program fills the buffer, and transmit moves it to the shift register before it calls
    // out, so a callback can write the next byte while this one is being delivered.
    u8 transmit_buffer = 0, transmit_shift = 0;
    bool transmit_empty = true, shift_empty = true;

    bool cts = false, dsr = false, rts = false;
    // The requested flags hold what the program last wrote; rts and break_active hold what the
    // machine was told. The two differ while a change waits for the transmitter to finish or for
    // CTS.
    bool rts_requested = false, break_requested = false, break_active = false;
    bool data_set_changed = false, timer_elapsed = false, timer_error = false;
    bool receiver_enable = false, transmit_enable = false, timer_enable = false, data_set_enable = false;
    bool interrupt_output = false;

    u8 load_flags = ALL_LOAD_FLAGS;
    u8 character_length = 0; ///< 0-3 for 5-8 data bits
    bool divide_by_4 = false;
    u16 receive_rate = 0, transmit_rate = 0; ///< ten bits and the divide-by-8 bit at bit 10; they time nothing
    u8 interval = 0;
};

std::array<Tms9902, 2> chips;

int number_of(int chip) { return int(std::size_t(chip) % chips.size()); }

// Call this after any change to a status flag or to its enable. The new level is stored before the
// callback runs, so a callback that reads the CRU sees it, and an unchanged level is not reported
// again.
void evaluate(Tms9902& chip, int number) {
    const bool active = (chip.data_set_changed && chip.data_set_enable) ||
                        (chip.receive_loaded && chip.receiver_enable) ||
                        (chip.transmit_empty && chip.transmit_enable) || (chip.timer_elapsed && chip.timer_enable);
    if (active == chip.interrupt_output) return;
    chip.interrupt_output = active;
    notify(chip.interface.interrupt_callback, number, active);
}

void set_rts(Tms9902& chip, int number, bool state) {
    if (chip.rts == state) return;
    chip.rts = state;
    notify(chip.interface.rts_callback, number, state);
}

void set_break(Tms9902& chip, int number, bool state) {
    if (chip.break_active == state) return;
    chip.break_active = state;
    notify(chip.interface.break_callback, number, state);
}

// The first expiry sets timer_elapsed. If the program has not cleared it by the next one, that
// expiry sets timer_error instead. A write to CRU bit 20 clears both.
void timer_expired(int number) {
    Tms9902& chip = chips[std::size_t(number)];
    (chip.timer_elapsed ? chip.timer_error : chip.timer_elapsed) = true;
    evaluate(chip, number);
}

/// An interval of 0 stops the timer.
void reload_timer(Tms9902& chip, int number) {
    if (!chip.made) return;
    if (!chip.interval) return timer_adjust(chip.timer, TIME_NEVER);
    // An interval of 100 at 3 MHz gives 100 * 192 / 3,000,000 = 6.4 ms, or about 8.5 ms with
    // divide_by_4. The period is passed a second time to make the timer repeat, which timer_error
    // depends on.
    const double period = chip.interval * (chip.divide_by_4 ? 256.0 : 192.0) / chip.interface.clock_rate;
    timer_adjust(chip.timer, period, number, period);
}

// Sends the buffered byte and then any that the callbacks write meanwhile. While shift_empty is
// false, may_transmit refuses, so a byte written from a callback waits for the next pass of this
// loop instead of starting a nested transmit.
void transmit(Tms9902& chip, int number) {
    for (;;) {
        chip.transmit_shift = chip.transmit_buffer;
        chip.transmit_empty = true;
        chip.shift_empty = false;
        evaluate(chip, number);
        notify(chip.interface.transmit_callback, number,
               u8(chip.transmit_shift & character_masks[chip.character_length]));
        chip.shift_empty = true;
        // The callback may have dropped CTS. A byte still in the buffer then stays there until CTS
        // returns or RTS is written on again with CTS present.
        if (chip.transmit_empty || !chip.cts) break;
    }
    // With CTS still on, the loop can only have ended on an empty buffer, so a requested break
    // begins after the last character and never cuts one off.
    if (chip.break_requested && chip.cts) return set_break(chip, number, true);
    // Carries out an RTS-off that write_rts_on put off because the transmitter was busy.
    if (!chip.rts_requested && (!chip.cts || (chip.transmit_empty && !chip.break_active))) set_rts(chip, number, false);
}

bool may_transmit(const Tms9902& chip) {
    return chip.shift_empty && !chip.transmit_empty && chip.rts && chip.cts && !chip.break_active;
}

// The three callbacks are called even if their lines were already off, so the machine learns the
// levels at init too. The interval, the rates, the character length, the running timer and the
// latched timer and modem changes are kept.
void reset(Tms9902& chip, int number) {
    chip.data_set_enable = chip.receiver_enable = chip.transmit_enable = chip.timer_enable = false;
    chip.interrupt_output = false;
    notify(chip.interface.interrupt_callback, number, false);
    chip.transmit_empty = chip.shift_empty = true;
    chip.receive_loaded = false;
    chip.rts_requested = chip.rts = false;
    notify(chip.interface.rts_callback, number, false);
    chip.load_flags = ALL_LOAD_FLAGS;
    chip.break_requested = chip.break_active = false;
    notify(chip.interface.break_callback, number, false);
    evaluate(chip, number);
}

// The highest load flag still set chooses the register. After a reset, bits 0-7 fill the control
// register, the next 0-7 the interval, the next 0-10 both rates, and later ones the transmit
// buffer.
void write_data_bit(Tms9902& chip, int number, int bit_number, bool value) {
    if (chip.load_flags & LOAD_CONTROL) {
        if (bit_number < 2) set_bits(chip.character_length, u8(1 << bit_number), value);
        if (bit_number == 3) chip.divide_by_4 = value;
        if (bit_number == 7) chip.load_flags &= ~LOAD_CONTROL;
    } else if (chip.load_flags & LOAD_INTERVAL) {
        if (bit_number > 7) return;
        set_bits(chip.interval, u8(1 << bit_number), value);
        if (bit_number == 7) {
            // The timer starts only here, once the last bit is in, so bits 0-6 must be written
            // before bit 7.
            reload_timer(chip, number);
            chip.load_flags &= ~LOAD_INTERVAL;
        }
    } else if (chip.load_flags & (LOAD_RECEIVE_RATE | LOAD_TRANSMIT_RATE)) {
        // With both flags set, one pass loads the same value into both rates. To give them
        // different values, the program sets or clears one flag on its own.
        if (chip.load_flags & LOAD_RECEIVE_RATE) set_bits(chip.receive_rate, u16(1 << bit_number), value);
        if (chip.load_flags & LOAD_TRANSMIT_RATE) set_bits(chip.transmit_rate, u16(1 << bit_number), value);
        if (bit_number == LAST_DATA_BIT) chip.load_flags &= ~(LOAD_RECEIVE_RATE | LOAD_TRANSMIT_RATE);
    } else {
        if (bit_number > 7) return;
        set_bits(chip.transmit_buffer, u8(1 << bit_number), value);
        // Bit 7 marks the byte as complete, even for 5-bit characters; the unused high bits are
        // masked off in transmit.
        if (bit_number != 7) return;
        chip.transmit_empty = false;
        if (may_transmit(chip)) transmit(chip, number);
    }
}

// Turning RTS on acts at once. Turning it off while a byte or a break is pending only records the
// request, and transmit or write_break_on drops the line later.
void write_rts_on(Tms9902& chip, int number, bool value) {
    chip.rts_requested = value;
    if (value) {
        set_rts(chip, number, true);
    } else if (chip.transmit_empty && chip.shift_empty && !chip.break_active) {
        set_rts(chip, number, false);
    }
    if (!value || !chip.cts) return;
    // A waiting byte goes before a requested break, which transmit itself starts when it has
    // finished.
    if (may_transmit(chip)) return transmit(chip, number);
    if (chip.break_requested) set_break(chip, number, true);
}

// A break can start here only when the transmitter is empty and both RTS and CTS are on; otherwise
// the request stays recorded. Ending one first releases a byte that was held back by it.
void write_break_on(Tms9902& chip, int number, bool value) {
    chip.break_requested = value;
    if (chip.break_active && !value) {
        set_break(chip, number, false);
        if (!chip.transmit_empty && chip.cts) return transmit(chip, number);
        if (!chip.rts_requested) set_rts(chip, number, false);
    } else if (chip.transmit_empty && chip.shift_empty && chip.rts && chip.cts) {
        set_break(chip, number, value);
    }
}

} // namespace

/// The chip has no reset pin: its registers, its flags and its modem inputs start at zero with the run and outlast a
/// reset of the machine, whose start only resets the chip as CRU bit 31 does. The timer lives as long as the run, so
/// that a chip whose timer is gone has yet to be made in this run; a reset leaves it disarmed.
void tms9902_init(int chip, const TMS9902Interface& interface) {
    const int number = number_of(chip);
    Tms9902& state = chips[std::size_t(number)];
    if (!state.timer) state = {.timer = timer_alloc(timer_expired, TimerLife::run)};
    // The callbacks must be in place before the reset, which calls them.
    state.interface = interface;
    state.made = true;
    reset(state, number);
}

void tms9902_cleanup(int chip) {
    Tms9902& state = chips[std::size_t(number_of(chip))];
    if (state.made) timer_enable(state.timer, false);
    state.made = false;
}

// Any change of the line latches data_set_changed until CRU bit 21 is written. CTS coming on also
// releases what was waiting for it: the buffered byte first, or else the break. Called from within
// transmit, it leaves the sending to that loop, since shift_empty is false.
void tms9902_set_cts(int chip, bool state) {
    const int number = number_of(chip);
    Tms9902& tms = chips[std::size_t(number)];
    if (tms.cts == state) return;
    tms.cts = state;
    tms.data_set_changed = true;
    evaluate(tms, number);
    if (!state || !tms.rts || !tms.shift_empty) return;
    if (!tms.transmit_empty && !tms.break_active) return transmit(tms, number);
    if (tms.break_requested) set_break(tms, number, true);
}

void tms9902_set_dsr(int chip, bool state) {
    const int number = number_of(chip);
    Tms9902& tms = chips[std::size_t(number)];
    if (tms.dsr == state) return;
    tms.dsr = state;
    tms.data_set_changed = true;
    evaluate(tms, number);
}

// A byte is taken even while the receiver is disabled, but enabling the receiver then clears
// receive_loaded, so an old byte raises no interrupt.
void tms9902_push_data(int chip, u8 data) {
    const int number = number_of(chip);
    Tms9902& tms = chips[std::size_t(number)];
    tms.receive_buffer = data;
    if (tms.receive_loaded) {
        tms.receive_overrun = true;
        return;
    }
    tms.receive_loaded = true;
    evaluate(tms, number);
}

// Reading changes nothing: flags are acknowledged by writes to the enable bits.
u8 tms9902_CRU_read(int chip, Offset offset) {
    const Tms9902& tms = chips[std::size_t(number_of(chip))];
    switch (offset & 3) {
    case 0: return tms.receive_buffer;
    case 1: return tms.receive_overrun ? 0x0A : 0; // bits 9 and 11
    case 2:
        // The low bits are flags gated by their enables, the top three the raw flags. An idle
        // transmitter with its interrupt enabled and nothing else pending reads 0x02 | 0x40 | 0x80
        // = 0xC2.
        return u8((tms.receive_loaded && tms.receiver_enable) | (tms.transmit_empty && tms.transmit_enable) << 1 |
                  (tms.timer_elapsed && tms.timer_enable) << 3 | (tms.data_set_changed && tms.data_set_enable) << 4 |
                  tms.receive_loaded << 5 | tms.transmit_empty << 6 | tms.shift_empty << 7);
    default:
        return u8(tms.timer_error | tms.timer_elapsed << 1 | tms.rts << 2 | tms.dsr << 3 | tms.cts << 4 |
                  tms.data_set_changed << 5 | (tms.load_flags != 0) << 6 | tms.interrupt_output << 7);
    }
}

void tms9902_CRU_write(int chip, Offset offset, u8 data) {
    const int number = number_of(chip);
    Tms9902& tms = chips[std::size_t(number)];
    const int bit_number = int(offset & 31);
    const bool value = data & 1;
    if (bit_number <= LAST_DATA_BIT) return write_data_bit(tms, number, bit_number, value);
    if (bit_number <= LAST_LOAD_FLAG) {
        const u8 flag = u8(1 << (bit_number - FIRST_LOAD_FLAG));
        // Clearing the interval flag by hand starts the timer with the bits entered so far. If the
        // flag is already clear, the write leaves a running timer alone.
        if (flag == LOAD_INTERVAL && !value && (tms.load_flags & LOAD_INTERVAL)) reload_timer(tms, number);
        set_bits(tms.load_flags, flag, value);
        return;
    }
    switch (bit_number) {
    case RTS_ON: return write_rts_on(tms, number, value);
    case BREAK_ON: return write_break_on(tms, number, value);
    case RECEIVER_ENABLE:
        // Writing either value acknowledges the received byte. Bits 20 and 21 clear their own
        // flags in the same way, and the evaluation after the switch then drops the interrupt if
        // nothing else holds it.
        tms.receiver_enable = value;
        tms.receive_loaded = false;
        break;
    // No flag is cleared here, so enabling this with an empty buffer raises the interrupt at once.
    case TRANSMIT_ENABLE: tms.transmit_enable = value; break;
    case TIMER_ENABLE:
        tms.timer_enable = value;
        tms.timer_elapsed = tms.timer_error = false;
        break;
    case DATA_SET_ENABLE:
        tms.data_set_enable = value;
        tms.data_set_changed = false;
        break;
    case RESET: return reset(tms, number);
    default: return; // 15 and 22-30
    }
    evaluate(tms, number);
}
