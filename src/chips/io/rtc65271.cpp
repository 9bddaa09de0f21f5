// The RTC-65271. The time advances once a second, 1984 microseconds after the update-in-progress bit rises, in
// binary or BCD and in 24-hour form or in 12-hour form with the PM flag in bit 7 of the hours.
#include "chips/io/rtc65271.h"

#include "core/timer.h"

#include <array>
#include <cmath>
#include <ctime>

namespace {

enum Register {
    SECONDS,
    SECONDS_ALARM,
    MINUTES,
    MINUTES_ALARM,
    HOURS,
    HOURS_ALARM,
    DAY_OF_WEEK,
    DAY_OF_MONTH,
    MONTH,
    YEAR,
    CONTROL_A,
    CONTROL_B,
    FLAGS,
    CONTROL_D,
    CENTURY, ///< the first byte of RAM, as the host's time leaves it
};

constexpr u8 A_UPDATE = 0x80, A_DIVIDER = 0x70, A_RUNNING = 0x20, A_RATE = 0x0F;
constexpr u8 B_SET = 0x80, B_UPDATE_ENDED = 0x10, B_BINARY = 0x04, B_24_HOUR = 0x02;
constexpr u8 F_REQUEST = 0x80, F_PERIODIC = 0x40, F_ALARM = 0x20, F_UPDATE_ENDED = 0x10, F_SOURCES = 0x70;
constexpr u8 PM = 0x80, ALARM_ANY = 0xC0, PAGE_SELECT = 0x20;
constexpr double UPDATE_DELAY = 1984e-6;
constexpr std::array<int, 12> month_length = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Registers and RAM share `regs`, and `address` is kept to six bits, so it cannot index past the
// end. `extended` only refers to the caller's memory, which must outlive its use here. `phase`
// tells the two halves of a periodic cycle apart.
struct Rtc65271 {
    std::array<u8, 64> regs{};
    u8 address = 0, page = 0;
    std::span<u8> extended;
    Timer update_timer = {}, end_of_update = {}, periodic_timer = {};
    bool phase = false;
};

Rtc65271 rtc;

bool binary() { return rtc.regs[CONTROL_B] & B_BINARY; }

// In BCD, 59 hex becomes 5 * 10 + 9 = 59, and `from_number` reverses it. Both follow the current
// mode bit, and changing that bit does not convert what the registers hold.
int to_number(u8 value) { return binary() ? value : (value >> 4) * 10 + (value & 15); }
u8 from_number(int value) { return u8(binary() ? value : (value / 10) << 4 | value % 10); }

// The enables in control B sit in the same bits as their flags, so one AND finds an enabled
// source. Call this after the flags or the enables change.
void recompute_request() {
    u8& flags = rtc.regs[FLAGS];
    if (flags & rtc.regs[CONTROL_B] & F_SOURCES)
        flags |= F_REQUEST;
    else
        flags &= u8(~F_REQUEST);
}

/// Counts a register up to its limit and then back to `first`; true when it went round.
bool count(Register place, int limit, int first) {
    // A value already beyond the limit also goes back to `first`, with a carry.
    const int value = to_number(rtc.regs[place]);
    if (value < limit) {
        rtc.regs[place] = from_number(value + 1);
        return false;
    }
    rtc.regs[place] = from_number(first);
    return true;
}

// The record has the leap year found from the year register taken as a binary number; in BCD mode that would miss
// 12, 16, 32, 36 and the other leap years whose tens digit is odd, so the year is decoded first in both modes.
int days_in_month() {
    const int month = to_number(rtc.regs[MONTH]);
    if (month == 2 && to_number(rtc.regs[YEAR]) % 4 == 0) return 29;
    return month >= 1 && month <= 12 ? month_length[std::size_t(month - 1)] : 31; // beyond 1-12: 31
}

bool advance_hours() {
    u8& hours = rtc.regs[HOURS];
    if (rtc.regs[CONTROL_B] & B_24_HOUR) return count(HOURS, 23, 0);
    // The PM flag is set aside so that the BCD decoding sees only the hour. It flips on the step
    // from 11 to 12, not from 12 to 1: 11 PM becomes 12 AM, and only that step reports a new day.
    const u8 pm = hours & PM;
    const int value = to_number(u8(hours & ~PM));
    if (value < 12) {
        hours = u8(from_number(value + 1) | (value == 11 ? pm ^ PM : pm));
        return value == 11 && !(hours & PM);
    }
    hours = u8(from_number(1) | pm);
    return false;
}

void advance() {
    // Each counter runs only if the one before it went round, so the order of the tests is the
    // carry chain.
    if (!count(SECONDS, 59, 0) || !count(MINUTES, 59, 0) || !advance_hours()) return;
    // The day of the week needs no conversion, since 1 to 7 are the same in binary and BCD.
    rtc.regs[DAY_OF_WEEK] = u8(rtc.regs[DAY_OF_WEEK] >= 7 ? 1 : rtc.regs[DAY_OF_WEEK] + 1);
    // The month's length is tested first; the limit of 31 passed to `count` is then never what
    // ends a month. On 28 February of year 23, 28 is not below 28, so the day becomes 1 and the
    // month moves on.
    if (to_number(rtc.regs[DAY_OF_MONTH]) < days_in_month()) {
        count(DAY_OF_MONTH, 31, 1);
        return;
    }
    rtc.regs[DAY_OF_MONTH] = from_number(1);
    if (count(MONTH, 12, 1)) count(YEAR, 99, 0);
}

// The bytes are compared undecoded, so an alarm has to be in the same form as the time, PM flag
// included. An alarm byte of C0 or more matches any value.
bool alarm_matches(Register time, Register alarm) {
    return rtc.regs[alarm] >= ALARM_ANY || rtc.regs[alarm] == rtc.regs[time];
}

void end_update(int) {
    // Setting `B_SET` during the delay clears the update bit, and this second is then not counted.
    if (!(rtc.regs[CONTROL_A] & A_UPDATE)) return;
    advance();
    rtc.regs[CONTROL_A] &= u8(~A_UPDATE);
    rtc.regs[FLAGS] |= F_UPDATE_ENDED;
    if (alarm_matches(SECONDS, SECONDS_ALARM) && alarm_matches(MINUTES, MINUTES_ALARM) &&
        alarm_matches(HOURS, HOURS_ALARM))
        rtc.regs[FLAGS] |= F_ALARM | F_UPDATE_ENDED;
    recompute_request();
}

void begin_update(int) {
    // The one-second timer keeps firing while the clock is stopped; this test makes those ticks do
    // nothing.
    if ((rtc.regs[CONTROL_A] & A_DIVIDER) != A_RUNNING || (rtc.regs[CONTROL_B] & B_SET)) return;
    rtc.regs[CONTROL_A] |= A_UPDATE;
    timer_adjust(rtc.end_of_update, UPDATE_DELAY);
}

// The timer fires every half period, and the flag rises on each second call, when `phase` returns
// to false.
void periodic_tick(int) {
    rtc.phase = !rtc.phase;
    if (rtc.phase) return;
    rtc.regs[FLAGS] |= F_PERIODIC;
    recompute_request();
}

/// The flag rises once a period, in step with the seconds.
void set_rate(int rate) {
    if (rate == 0) {
        timer_adjust(rtc.periodic_timer, TIME_NEVER);
        rtc.phase = false;
        return;
    }
    // Rates 1 and 2 give the same periods as 8 and 9. The others double with each step, from 2 to
    // the power -13 of a second at rate 3 to half a second at 15.
    const double period = rate == 1 ? 1 / 256.0 : rate == 2 ? 1 / 128.0 : std::ldexp(1.0, rate - 16);
    const double into = std::fmod(timer_timeelapsed(rtc.update_timer), period);
    // The first tick is aimed at the next half-period boundary. At rate 15 and 0.1 s into the
    // period, it comes 0.15 s later and raises the flag. At 0.3 s the middle has passed, so the
    // first tick falls at the period's end, 0.2 s later, and the flag follows a half period after
    // that.
    double first = period / 2 - into;
    rtc.phase = first > 0;
    if (!rtc.phase) first = period - into;
    timer_adjust(rtc.periodic_timer, first, 0, period / 2);
}

void load_host_time() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // On failure the registers stay zero, and with the divider bits clear the clock does not
    // advance until a program sets them.
    if (!localtime_r(&now, &local)) return;
    rtc.regs[CONTROL_A] = A_RUNNING;
    rtc.regs[CONTROL_B] = B_BINARY;
    rtc.regs[SECONDS] = u8(local.tm_sec);
    rtc.regs[MINUTES] = u8(local.tm_min);
    // The chip starts in 12-hour form, so the hour is given in it, with the PM flag.
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    rtc.regs[HOURS] = u8(hour | (local.tm_hour >= 12 ? PM : 0));
    rtc.regs[DAY_OF_WEEK] = u8(local.tm_wday + 1);
    rtc.regs[DAY_OF_MONTH] = u8(local.tm_mday);
    rtc.regs[MONTH] = u8(local.tm_mon + 1);
    rtc.regs[YEAR] = u8(local.tm_year % 100);
    // `tm_year` counts from 1900, so 124 gives century 20, and year 24 above.
    rtc.regs[CENTURY] = u8(local.tm_year / 100 + 19);
}

} // namespace

void rtc65271_init(std::span<u8> extended_ram) {
    timer_remove(rtc.update_timer);
    timer_remove(rtc.end_of_update);
    timer_remove(rtc.periodic_timer);
    rtc = {.extended = extended_ram,
           .update_timer = timer_alloc(begin_update),
           .end_of_update = timer_alloc(end_update),
           .periodic_timer = timer_alloc(periodic_tick)};
    timer_adjust(rtc.update_timer, 1, 0, 1);
    timer_adjust(rtc.end_of_update, TIME_NEVER);
    timer_adjust(rtc.periodic_timer, TIME_NEVER);
    // This comes after the assignment to `rtc`, which clears the registers.
    load_host_time();
}

u8 rtc65271_r(bool extended, Offset offset) {
    if (extended) {
        if (offset & PAGE_SELECT) return rtc.page;
        // Page 3 and offset 5 give byte 101. Beyond the end of the memory, reads give 0 and writes
        // are dropped.
        const std::size_t at = rtc.page * 32u + (offset & 0x1F);
        return at < rtc.extended.size() ? rtc.extended[at] : 0;
    }
    if (!(offset & 1)) return rtc.address;
    const u8 value = rtc.regs[rtc.address];
    if (rtc.address == FLAGS) {
        // Reading the flags acknowledges all of them at once, so `value` was taken beforehand.
        rtc.regs[FLAGS] = 0;
        recompute_request();
    } else if (rtc.address == CONTROL_D) {
        rtc.regs[CONTROL_D] = 0;
    }
    return value;
}

void rtc65271_w(bool extended, Offset offset, u8 data) {
    if (extended) {
        if (offset & PAGE_SELECT) {
            rtc.page = data & 0x7F;
        } else if (const std::size_t at = rtc.page * 32u + (offset & 0x1F); at < rtc.extended.size()) {
            rtc.extended[at] = data;
        }
        return;
    }
    if (!(offset & 1)) {
        rtc.address = data & 0x3F;
        return;
    }
    switch (rtc.address) {
    case SECONDS: rtc.regs[SECONDS] = data & 0x7F; break;
    case CONTROL_A:
        // Writing the same rate again leaves the periodic timer and its phase undisturbed.
        if ((data & A_RATE) != (rtc.regs[CONTROL_A] & A_RATE)) set_rate(data & A_RATE);
        // The update bit belongs to the clock, so the program's bit 7 is dropped and the current
        // one kept.
        rtc.regs[CONTROL_A] = u8((data & 0x7F) | (rtc.regs[CONTROL_A] & A_UPDATE));
        break;
    case CONTROL_B:
        rtc.regs[CONTROL_B] = data;
        if (data & B_SET) {
            // Setting the clock abandons an update in progress, so `end_update` cannot advance the
            // time while a program writes it. The update-ended enable is dropped too, which may
            // withdraw the request.
            rtc.regs[CONTROL_A] &= u8(~A_UPDATE);
            rtc.regs[CONTROL_B] &= u8(~B_UPDATE_ENDED);
            recompute_request();
        }
        break;
    case FLAGS:
    case CONTROL_D: break;
    default: rtc.regs[rtc.address] = data; break;
    }
}
