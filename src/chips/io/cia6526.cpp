// The 6526's timers are scheduler timers that fire at their underflow; a read derives the count from the time left.
#include "chips/io/cia6526.h"

#include "core/scheduler.h"
#include "core/timer.h"

#include <algorithm>
#include <array>

namespace {

// Keeps the state of up to eight chips in one array and turns register accesses into changes of
// that state. Control-register writes go through `update`, which moves a counter between stopped,
// clock-driven and event-driven; the underflow callbacks reload it, and timer A's also paces the
// serial output and can count timer B down. Interrupt sources meet in `flags`, where `raise` and
// `clear` keep the output line in step. A chip must be configured before a reset, since the reset
// passes over inactive chips and reuses the timers allocated then.
enum Register : u8 {
    PRA,
    PRB,
    DDRA,
    DDRB,
    TA_LO,
    TA_HI,
    TB_LO,
    TB_HI,
    TOD_TENTHS,
    TOD_SECONDS,
    TOD_MINUTES,
    TOD_HOURS,
    SDR,
    ICR,
    CRA,
    CRB,
};

// The low bits mean the same in both control registers, the high ones do not: B_INPUT covers the
// bits that are A_COUNTS_CNT and SERIAL_OUT in CRA, and 0x80 has a name for each register.
enum Control : u8 {
    START = 0x01,
    ONE_SHOT = 0x08,
    FORCE_LOAD = 0x10,
    A_COUNTS_CNT = 0x20,
    SERIAL_OUT = 0x40,
    TOD_50HZ = 0x80,  // CRA
    B_INPUT = 0x60,   // CRB: clock, CNT, timer A, timer A while CNT is high
    SET_ALARM = 0x80, // CRB
};

// The sources have the same bit positions in `mask` and `flags`. RAISED occurs in `flags` only and
// records that the output is asserted.
enum Source : u8 { TIMER_A = 0x01, TIMER_B = 0x02, ALARM = 0x04, SERIAL = 0x08, FLAG = 0x10, RAISED = 0x80 };

enum TimerState : u8 { STOPPED, COUNTING_CLOCK, COUNTING_OTHER };

// `count` is current only while the counter is stopped or counts events. While it counts the
// clock, `count` is the value from which the timer was last set, or last sampled, and `count_of`
// must work out the present one.
struct Counter {
    u32 count = 0; ///< 65536 when loaded from a latch of 0
    u16 latch = 0xFFFF;
    Timer timer;
    TimerState state = STOPPED;
};

struct Cia {
    bool active = false;
    Cia6526Interface interface;
    u8 input_a = 0, output_a = 0, ddr_a = 0;
    u8 input_b = 0, output_b = 0, ddr_b = 0;
    Counter a, b;
    std::array<u8, 4> tod{}, alarm{}, tod_latch{}; // tenths, seconds, minutes, hours (BCD, bit 7 of hours PM)
    bool tod_latched = false, tod_halted = false;
    Timer tod_timer;
    u32 tod_count = 0, tod_alarm = 0; // a `tod_counted` chip's
    bool tod_running = false;
    bool flag_level = false;
    u8 sdr = 0;
    // Shared by both serial directions: the input setters store the pins here, and timer A's
    // underflow drives them while the port is an output.
    bool cnt_level = false, sp_level = false;
    u8 shift_register = 0;
    int bit_count = 0;
    // A byte written to SDR waits for the shift register, which takes it only between bytes.
    bool output_pending = false;
    u8 cra = 0, crb = 0;
    u8 mask = 0, flags = 0;
};

std::array<Cia, MAX_CIA> chips;

// The mask wraps the number instead of rejecting it, so 9 reaches chip 1. This needs MAX_CIA to be
// a power of two.
Cia& chip_at(int which) { return chips[which & (MAX_CIA - 1)]; }
// Works by the address, so it must be given an element of `chips`, not a copy.
int number(const Cia& cia) { return static_cast<int>(&cia - chips.data()); }

/// A timer counts down to 0 and underflows on the cycle after: a count of n lasts n + 1 cycles, as on the chip, where
/// the documented timer lasts n cycles. Tape loaders measure pulses by such counts.
double cycles(const Cia& cia, u32 count) {
    return time_in_cycles(double(count + 1) * std::max(cia.interface.clock_divider, 1), 0);
}

// A masked source is still recorded, so a program can poll it in ICR. The callback runs only when
// the output goes from released to asserted.
void raise(Cia& cia, u8 sources) {
    cia.flags |= sources;
    if ((cia.mask & sources) && !(cia.flags & RAISED)) {
        cia.flags |= RAISED;
        notify(cia.interface.interrupt, true);
    }
}

/// The output is released only when no source bit at all remains.
void clear(Cia& cia, u8 sources) {
    cia.flags &= ~sources;
    // With flags at 0x83, clearing 0x01 leaves 0x82 and the output stays; clearing 0x02 then
    // leaves 0x80, RAISED alone, and releases it.
    if ((cia.flags & 0x9F) == RAISED) {
        cia.flags &= ~RAISED;
        notify(cia.interface.interrupt, false);
    }
}

void load(Counter& counter) { counter.count = counter.latch ? counter.latch : 0x10000; }

u16 count_of(const Cia& cia, const Counter& counter) {
    if (counter.state == COUNTING_CLOCK) {
        // The inverse of `cycles`: with a divider of 1, a count of 9 is set for 10 cycles, and 10
        // cycles left read as 9. A full count of 65536 reads as 0 in the 16-bit result.
        const u64 left = whole_cycles(timer_timeleft(counter.timer), sec_to_cycles[0]) /
                         u64(std::max(cia.interface.clock_divider, 1));
        // The test keeps the unsigned subtraction from wrapping when the timer is due now.
        return left > 0 ? left - 1 : 0;
    }
    return counter.count; // a stopped timer, or one that counts events, shows where it stands
}

/// After a write of its control register: `control` is CRA or CRB, `other_source` whether it counts anything but
/// clock cycles.
void update(Cia& cia, Counter& counter, u8& control, bool other_source, bool is_b) {
    // The load bit is a strobe: it is removed from the register once acted on, so it does not read
    // back.
    const auto force_load = [&] {
        if (!(control & FORCE_LOAD)) return false;
        control &= ~FORCE_LOAD;
        load(counter);
        return true;
    };
    // `state` still describes the counter before the write, while `control` already holds the new
    // bits.
    switch (counter.state) {
    case STOPPED:
        force_load();
        if (!(control & START)) return;
        if (other_source) {
            counter.state = COUNTING_OTHER;
        } else {
            counter.state = COUNTING_CLOCK;
            timer_adjust(counter.timer, cycles(cia, counter.count), number(cia));
        }
        return;
    case COUNTING_CLOCK:
        // The count the timer stands at is what a load that follows a stop would have replaced. A timer stopped and
        // started again goes on from there, as the chip's does, where the documented one starts again from the
        // count last loaded.
        counter.count = count_of(cia, counter);
        // `force_load` stands first so that a load happens even when the same write stops the
        // counter. Without a load the running timer is left alone, and rewriting the register does
        // not shift its underflow.
        if (force_load() && (control & START)) timer_adjust(counter.timer, cycles(cia, counter.count), number(cia));
        if (!(control & START)) {
            counter.state = STOPPED;
            timer_enable(counter.timer, false);
        } else if (other_source) {
            counter.state = COUNTING_OTHER;
            timer_enable(counter.timer, false);
        }
        return;
    case COUNTING_OTHER:
        // Timer A's underflow has just counted this down to 0. Setting the load bit makes the next
        // step refill it from the latch, so a latch of 2 gives an interrupt on every second count.
        if (is_b && counter.count == 0) {
            raise(cia, TIMER_B);
            control |= FORCE_LOAD;
        }
        force_load();
        if (!(control & START)) {
            counter.state = STOPPED;
        } else if (!other_source) {
            timer_adjust(counter.timer, cycles(cia, counter.count), number(cia));
            counter.state = COUNTING_CLOCK;
        }
        return;
    }
}

bool b_counts_other(const Cia& cia) { return cia.crb & B_INPUT; }

void update_a(Cia& cia) { update(cia, cia.a, cia.cra, cia.cra & A_COUNTS_CNT, false); }
void update_b(Cia& cia) { update(cia, cia.b, cia.crb, b_counts_other(cia), true); }

/// Loads a counter that ran out from its latch: it stops in one-shot mode, and otherwise counts down again.
void reload(const Cia& cia, Counter& counter, u8& control, int which) {
    load(counter);
    // Clearing START in the register itself lets a program see that the one-shot has ended.
    if (control & ONE_SHOT) {
        control &= ~START;
        counter.state = STOPPED;
    } else {
        timer_adjust(counter.timer, cycles(cia, counter.count), which);
    }
}

void timer_a_underflow(int which) {
    Cia& cia = chip_at(which);
    // Reloading comes before `raise`, so the counter is already in its new state when the
    // interrupt callback is called.
    reload(cia, cia.a, cia.cra, which);
    raise(cia, TIMER_A);

    // A bit takes two underflows: one puts it on SP, highest bit first, and lowers CNT, the next
    // raises CNT. A byte thus takes 16, and the interrupt comes with the last rising edge.
    if ((cia.cra & SERIAL_OUT) && (cia.bit_count != 0 || cia.output_pending)) {
        if (cia.cnt_level) {
            if (cia.bit_count == 0) {
                cia.output_pending = false;
                cia.shift_register = cia.sdr;
            }
            cia.sp_level = cia.shift_register & 0x80;
            ++cia.bit_count;
            cia.shift_register <<= 1;
            cia.cnt_level = false;
        } else {
            cia.cnt_level = true;
            if (cia.bit_count == 8) {
                raise(cia, SERIAL);
                cia.bit_count = 0;
            }
        }
    }

    // This follows the serial step, so input 3 tests the CNT level that this underflow has just
    // set.
    const int b_input = (cia.crb & B_INPUT) >> 5;
    if (b_input == 2 || (b_input == 3 && cia.cnt_level)) {
        // The mask turns a full count of 0x10000 into 0xFFFF on its first step.
        cia.b.count = (cia.b.count - 1) & 0xFFFF;
        update_b(cia);
    }
}

void timer_b_underflow(int which) {
    Cia& cia = chip_at(which);
    reload(cia, cia.b, cia.crb, which);
    raise(cia, TIMER_B);
}

// The control bit chooses five or six mains pulses to a tenth: 5/50 is 0.1 s and 6/50 is 0.12 s,
// while 5/60 is 1/12 s and 6/60 is 0.1 s.
double tod_period(const Cia& cia) {
    const bool crystal_50 = cia.cra & TOD_50HZ;
    if (crystal_50) return cia.interface.tod_50hz ? 0.1 : 1.0 / 12;
    return cia.interface.tod_50hz ? 0.12 : 0.1;
}

/// Seconds and minutes in BCD; true on a carry.
bool advance_sexagesimal(u8& value) {
    // Adding 7 skips the codes that are not BCD: 0x09 becomes 0x10, and 0x59 becomes 0x60, which
    // wraps to 0 and carries.
    value += (value & 0x0F) == 9 ? 7 : 1;
    if (value <= 0x59) return false;
    value = 0;
    return true;
}

u8 next_hour(u8 hours) {
    switch (hours) {
    case 0x91: return 0x00;
    case 0x89: return 0x90;
    case 0x11: return 0x80;
    case 0x09: return 0x10;
    default: return hours + 1;
    }
}

void tod_tick(int which) {
    Cia& cia = chip_at(which);
    // The names are references into `cia.tod`, so changing them moves the clock.
    auto& [tenths, seconds, minutes, hours] = cia.tod;
    if (++tenths > 9) {
        tenths = 0;
        if (advance_sexagesimal(seconds) && advance_sexagesimal(minutes)) hours = next_hour(hours);
    }
    if (cia.tod == cia.alarm) raise(cia, ALARM);
    // The period is worked out afresh at each tick, so a new mains setting in CRA counts from the
    // next tick on.
    timer_adjust(cia.tod_timer, tod_period(cia), which);
}

void write_counted_tod(Cia& cia, int byte, u8 data) {
    const int shift = 8 * byte;
    u32& target = cia.crb & SET_ALARM ? cia.tod_alarm : cia.tod_count;
    target = (target & ~(0xFFu << shift)) | u32(data) << shift;
    // Setting the alarm leaves the counter running or stopped as it was. To set the count, a
    // program writes the low byte last.
    if (!(cia.crb & SET_ALARM)) cia.tod_running = byte == 0;
}

// The AND lets an outside low level pull down a pin that the chip drives high.
u8 read_port(u8 output, u8 ddr, u8 fallback, u8 input) { return port_levels(output, fallback, ddr) & input; }

void write_port(void (*handler)(int, u8), u8 output, u8 ddr, u8 fallback, int which) {
    if (handler) handler(which, port_levels(output, fallback, ddr));
}

} // namespace

void cia6526_config(int which, const Cia6526Interface& interface) {
    if (which < 0 || which >= MAX_CIA) return;
    // The assignment puts all other state back to its defaults. The timers are only allocated
    // here; nothing is set to fire yet.
    chips[which] = {
        .active = true,
        .interface = interface,
        .a = {.timer = timer_alloc(timer_a_underflow)},
        .b = {.timer = timer_alloc(timer_b_underflow)},
        .tod_timer = timer_alloc(tod_tick),
    };
}

void cia6526_reset() {
    for (int which = 0; which < MAX_CIA; ++which) {
        Cia& cia = chips[which];
        if (!cia.active) continue;
        // The copy carries the wiring and the allocated timers over the assignment that clears the
        // rest.
        const Cia kept = cia;
        cia = {.active = true, .interface = kept.interface, .tod_timer = kept.tod_timer};
        cia.a.timer = kept.a.timer;
        cia.b.timer = kept.b.timer;
        timer_adjust(cia.a.timer, TIME_NEVER, which);
        timer_adjust(cia.b.timer, TIME_NEVER, which);
        if (!cia.interface.tod_counted) timer_adjust(cia.tod_timer, 0.1, which);
    }
}

void cia6526_tod_count(int which) {
    Cia& cia = chip_at(which);
    if (!cia.tod_running) return;
    // Wraps at 24 bits, from 0xFFFFFF to 0.
    cia.tod_count = (cia.tod_count + 1) & 0xFFFFFF;
    if (cia.tod_count == cia.tod_alarm) raise(cia, ALARM);
}

u8 cia6526_read(int which, Offset offset) {
    Cia& cia = chip_at(which);
    if (cia.interface.tod_counted && (offset & 15) >= TOD_TENTHS && (offset & 15) <= TOD_HOURS)
        return (offset & 15) == TOD_HOURS ? 0 : u8(cia.tod_count >> 8 * ((offset & 15) - TOD_TENTHS));
    switch (offset & 15) {
    case PRA:
        // The answer is stored, so `cia6526_get_input_a` returns what the last read saw.
        if (cia.interface.port_a_read) cia.input_a = cia.interface.port_a_read(which);
        return read_port(cia.output_a, cia.ddr_a, cia.interface.port_a_default, cia.input_a);
    case PRB:
        if (cia.interface.port_b_read) cia.input_b = cia.interface.port_b_read(which);
        return read_port(cia.output_b, cia.ddr_b, cia.interface.port_b_default, cia.input_b);
    case DDRA: return cia.ddr_a;
    case DDRB: return cia.ddr_b;
    case TA_LO: return count_of(cia, cia.a) & 0xFF;
    case TA_HI: return count_of(cia, cia.a) >> 8;
    case TB_LO: return count_of(cia, cia.b) & 0xFF;
    case TB_HI: return count_of(cia, cia.b) >> 8;
    case TOD_TENTHS: {
        // Reading the tenths ends the latch, so the value is taken first.
        const u8 value = cia.tod_latched ? cia.tod_latch[0] : cia.tod[0];
        cia.tod_latched = false;
        return value;
    }
    case TOD_SECONDS: return cia.tod_latched ? cia.tod_latch[1] : cia.tod[1];
    case TOD_MINUTES: return cia.tod_latched ? cia.tod_latch[2] : cia.tod[2];
    case TOD_HOURS:
        // Freezes all four bytes while the clock runs on. Reading hours first and tenths last
        // gives one consistent time, even across a carry.
        cia.tod_latch = cia.tod;
        cia.tod_latched = true;
        return cia.tod[3];
    case SDR: return cia.sdr;
    case ICR: {
        // Reading acknowledges: the flags are saved, then every source is cleared, which releases
        // the output.
        const u8 value = cia.flags & 0x9F;
        clear(cia, 0x1F);
        return value;
    }
    case CRA: return cia.cra;
    default: return cia.crb;
    }
}

void cia6526_write(int which, Offset offset, u8 data) {
    Cia& cia = chip_at(which);
    const Cia6526Interface& wiring = cia.interface;
    if (wiring.tod_counted && (offset & 15) >= TOD_TENTHS && (offset & 15) <= TOD_HOURS) {
        if ((offset & 15) != TOD_HOURS) write_counted_tod(cia, int(offset & 15) - TOD_TENTHS, data);
        return;
    }
    switch (offset & 15) {
    case PRA:
        cia.output_a = data;
        write_port(wiring.port_a_write, cia.output_a, cia.ddr_a, wiring.port_a_default, which);
        break;
    case PRB:
        cia.output_b = data;
        write_port(wiring.port_b_write, cia.output_b, cia.ddr_b, wiring.port_b_default, which);
        break;
    case DDRA:
        // A change of direction changes the levels on the pins, so the handler is told as for a
        // data write.
        cia.ddr_a = data;
        write_port(wiring.port_a_write, cia.output_a, cia.ddr_a, wiring.port_a_default, which);
        break;
    case DDRB:
        cia.ddr_b = data;
        write_port(wiring.port_b_write, cia.output_b, cia.ddr_b, wiring.port_b_default, which);
        break;
    case TA_LO: cia.a.latch = (cia.a.latch & 0xFF00) | data; break;
    case TA_HI:
        cia.a.latch = (cia.a.latch & 0x00FF) | data << 8;
        // A running counter keeps its count and takes the new latch at its next reload.
        if (!(cia.cra & START)) load(cia.a);
        // In one-shot mode the write also loads the counter and starts it, whatever the start bit said, as the chip
        // does; the documented chip only loads a stopped counter here.
        if (cia.cra & ONE_SHOT) {
            cia.cra |= START | FORCE_LOAD;
            update_a(cia);
        }
        break;
    case TB_LO: cia.b.latch = (cia.b.latch & 0xFF00) | data; break;
    case TB_HI:
        cia.b.latch = (cia.b.latch & 0x00FF) | data << 8;
        if (!(cia.crb & START)) load(cia.b);
        if (cia.crb & ONE_SHOT) {
            cia.crb |= START | FORCE_LOAD;
            update_b(cia);
        }
        break;
    case TOD_TENTHS:
        if (cia.crb & SET_ALARM) {
            cia.alarm[0] = data;
            break;
        }
        cia.tod[0] = data;
        // Only a clock halted by a write of the hours is started again, with a full period before
        // its first tick. A running clock keeps its rhythm.
        if (cia.tod_halted) timer_adjust(cia.tod_timer, tod_period(cia), which);
        cia.tod_halted = false;
        break;
    case TOD_SECONDS:
    // Registers 9 and 10 give indexes 1 and 2.
    case TOD_MINUTES: (cia.crb & SET_ALARM ? cia.alarm : cia.tod)[offset & 3] = data; break;
    case TOD_HOURS:
        if (cia.crb & SET_ALARM) {
            cia.alarm[3] = data;
            break;
        }
        timer_enable(cia.tod_timer, false);
        cia.tod_halted = true;
        cia.tod[3] = data;
        break;
    case SDR:
        cia.sdr = data;
        if (cia.cra & SERIAL_OUT) cia.output_pending = true;
        break;
    case ICR:
        // Bit 7 says whether the one bits enable or disable: 0x81 enables timer A's interrupt and
        // 0x01 disables it. Sources whose bits are 0 keep their setting.
        if (data & 0x80) {
            cia.mask |= data & 0x1F;
        } else {
            cia.mask &= ~(data & 0x1F);
            clear(cia, data & 0x1F);
        }
        break;
    case CRA:
        // Needs the old CRA, so it comes before the assignment. Turning to output drops a partly
        // received byte and sets CNT high, the level from which the first underflow puts out a
        // bit.
        if (!(cia.cra & SERIAL_OUT) && (data & SERIAL_OUT)) {
            cia.output_pending = false;
            cia.bit_count = 0;
            cia.cnt_level = true;
        }
        cia.cra = data;
        update_a(cia);
        break;
    default:
        cia.crb = data;
        update_b(cia);
        break;
    }
}

void cia6526_set_input_a(int which, u8 data) { chip_at(which).input_a = data; }
void cia6526_set_input_b(int which, u8 data) { chip_at(which).input_b = data; }
u8 cia6526_get_input_a(int which) { return chip_at(which).input_a; }

void cia6526_set_input_flag(int which, bool level) {
    Cia& cia = chip_at(which);
    if (cia.flag_level && !level) raise(cia, FLAG);
    cia.flag_level = level;
}

void cia6526_set_input_sp(int which, bool level) { chip_at(which).sp_level = level; }

void cia6526_set_input_cnt(int which, bool level) {
    Cia& cia = chip_at(which);
    // Compares with the previous level, which is why `cnt_level` is stored only at the end.
    if (!cia.cnt_level && level && !(cia.cra & SERIAL_OUT)) {
        cia.shift_register = (cia.shift_register >> 1) | (cia.sp_level ? 0x80 : 0);
        if (++cia.bit_count == 8) {
            cia.sdr = cia.shift_register;
            cia.shift_register = 0;
            cia.bit_count = 0;
            raise(cia, SERIAL);
        }
    }
    cia.cnt_level = level;
}
