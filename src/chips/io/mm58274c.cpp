// The MM58274C.
#include "chips/io/mm58274c.h"

#include "core/timer.h"

#include <array>
#include <ctime>
#include <utility>

namespace {

// Keeps the time as separate decimal digits, one to a register, and counts them up from a timer
// that fires every tenth of a second. A carry runs from tenths through seconds, minutes and hours
// into new_day, which handles the weekday, month, year and leap counter. A second timer sets the
// interrupt flag in the status, which the guest finds by reading it. Register writes change the
// same digits that the tick counts, and the control register stops either activity.
constexpr int CHIPS = 2;
constexpr double TICK = 0.1;

enum Register {
    CONTROL_STATUS,
    TENTHS,
    SECONDS_UNITS,
    SECONDS_TENS,
    MINUTES_UNITS,
    MINUTES_TENS,
    HOURS_UNITS,
    HOURS_TENS,
    DAY_UNITS,
    DAY_TENS,
    MONTH_UNITS,
    MONTH_TENS,
    YEAR_UNITS,
    YEAR_TENS,
    DAY_OF_WEEK,
    SETTING_OR_INTERRUPT,
};

constexpr u8 STATUS_CHANGED = 0x08, STATUS_INTERRUPT = 0x01;
constexpr u8 INTERRUPT_STOP = 0x01, INTERRUPT_SELECT = 0x02, CLOCK_STOP = 0x04;
constexpr u8 MODE_24 = 0x01, PM = 0x02, LEAP_SHIFT = 2;
constexpr u8 INTERVAL = 0x07, REPEAT = 0x08;

constexpr std::array<double, 8> intervals = {0, 0.1, 0.5, 1, 5, 10, 30, 60};
constexpr std::array<int, 12> month_length = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct Chip {
    u8 status = 0, control = 0, clock_setting = 0, interrupt = 0;
    std::array<int, 16> digits{}; ///< by register, tenths to day of week
    Timer tick, interrupt_timer;
};

std::array<Chip, CHIPS> chips;

bool exists(int chip) { return chip >= 0 && chip < CHIPS; }

int& digit(Chip& chip, Register place) { return chip.digits[place]; }

// Relies on each tens register following its units register in the enum.
int two_digits(const Chip& chip, Register units) { return chip.digits[units + 1] * 10 + chip.digits[units]; }

void set_two_digits(Chip& chip, Register units, int value) {
    chip.digits[units] = value % 10;
    chip.digits[units + 1] = value / 10 % 10;
}

/// Counts a pair of digits up; a units digit at 9 wraps into the tens. True when the tens wrapped past `tens_limit`.
bool count_up(Chip& chip, Register units, int tens_limit) {
    // With a limit of 5, 59 goes to 60 and then 00 and returns true, while 49 becomes 50 and
    // returns false.
    if (++digit(chip, units) != 10) return false;
    digit(chip, units) = 0;
    if (++digit(chip, Register(units + 1)) != tens_limit + 1) return false;
    digit(chip, Register(units + 1)) = 0;
    return true;
}

/// Beyond months 1-12 a month has 31 days.
int days_in_month(const Chip& chip) {
    const int month = two_digits(chip, MONTH_UNITS);
    // Bits 2 and 3 of the setting count the years since a leap year, so 0 means this year is one;
    // the year digits are not consulted.
    if (month == 2 && chip.clock_setting >> LEAP_SHIFT == 0) return 29;
    return month >= 1 && month <= 12 ? month_length[std::size_t(month - 1)] : 31;
}

// The limit of 9 lets the day and month pairs pass their ends, so that 32 or 13 can be seen and
// set back to 1. The day is checked before the month moves on, as its length is that of the month
// just ending. The weekday runs from 1 to 7.
void new_day(Chip& chip) {
    count_up(chip, DAY_UNITS, 9);
    digit(chip, DAY_OF_WEEK) = digit(chip, DAY_OF_WEEK) % 7 + 1;
    if (two_digits(chip, DAY_UNITS) != days_in_month(chip) + 1) return;
    set_two_digits(chip, DAY_UNITS, 1);
    count_up(chip, MONTH_UNITS, 9);
    if (two_digits(chip, MONTH_UNITS) != 13) return;
    set_two_digits(chip, MONTH_UNITS, 1);
    // Steps the leap counter and keeps the mode and PM bits: 0x0D, three years after a leap year,
    // becomes 0x01.
    chip.clock_setting = u8((chip.clock_setting & 0x03) | ((chip.clock_setting >> LEAP_SHIFT) + 1) % 4 << LEAP_SHIFT);
    count_up(chip, YEAR_UNITS, 9);
}

void tick(int which) {
    Chip& chip = chips[std::size_t(which)];
    // The timer keeps firing while the clock is stopped; its ticks are dropped here, before they
    // can flag a change.
    if (chip.control & CLOCK_STOP) return;
    chip.status |= STATUS_CHANGED;
    if (++digit(chip, TENTHS) != 10) return;
    digit(chip, TENTHS) = 0;
    if (!count_up(chip, SECONDS_UNITS, 5)) return;
    if (!count_up(chip, MINUTES_UNITS, 5)) return;
    // The limit of 9 lets the hours reach 24 or 13, which are dealt with below for each mode.
    count_up(chip, HOURS_UNITS, 9);
    const int hours = two_digits(chip, HOURS_UNITS);
    if (chip.clock_setting & MODE_24) {
        if (hours != 24) return;
        set_two_digits(chip, HOURS_UNITS, 0);
        new_day(chip);
        return;
    }
    // The half of the day changes on going from 11 to 12, not from 12 to 1. If PM has just been
    // cleared it is midnight, and the day moves on.
    if (hours == 12) {
        chip.clock_setting ^= PM;
        if (!(chip.clock_setting & PM)) new_day(chip);
    } else if (hours == 13) {
        set_two_digits(chip, HOURS_UNITS, 1);
    }
}

void start_interrupts(Chip& chip) {
    const double interval = intervals[chip.interrupt & INTERVAL];
    // Interrupt register 0x0B selects interval 3, one second, and its bit 3 makes that the period
    // too. The chip's index goes along for the callback to find it.
    timer_adjust(chip.interrupt_timer, interval, int(&chip - chips.data()), chip.interrupt& REPEAT ? interval : 0);
}

// Only a change of the stop bit acts on the interrupt timer, so writing the same value again does
// not restart an interval under way. The old control value is needed for that comparison and is
// therefore replaced last.
void write_control(Chip& chip, u8 control) {
    const bool running = !(chip.control & INTERRUPT_STOP);
    if (running && (control & INTERRUPT_STOP)) timer_adjust(chip.interrupt_timer, TIME_NEVER);
    if (!running && !(control & INTERRUPT_STOP)) start_interrupts(chip);
    if (control & CLOCK_STOP) digit(chip, TENTHS) = 0;
    chip.control = control;
}

void load_host_time(Chip& chip, bool mode_24) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return;
    // Replaces the whole setting, so PM is clear until the hour is converted below. The year 2023
    // gives a leap counter of 3.
    chip.clock_setting = u8((local.tm_year + 1900) % 4 << LEAP_SHIFT | (mode_24 ? MODE_24 : 0));
    digit(chip, DAY_OF_WEEK) = local.tm_wday == 0 ? 7 : local.tm_wday;
    set_two_digits(chip, YEAR_UNITS, local.tm_year % 100);
    set_two_digits(chip, MONTH_UNITS, local.tm_mon + 1);
    set_two_digits(chip, DAY_UNITS, local.tm_mday);
    int hour = local.tm_hour;
    // Hour 0 becomes 12 with PM clear, 12 stays 12 with PM set, and 15 becomes 3 with PM set.
    if (!mode_24) {
        if (hour >= 12) chip.clock_setting |= PM;
        if (hour > 12) hour -= 12;
        if (hour == 0) hour = 12;
    }
    set_two_digits(chip, HOURS_UNITS, hour);
    set_two_digits(chip, MINUTES_UNITS, local.tm_min);
    set_two_digits(chip, SECONDS_UNITS, local.tm_sec);
}

} // namespace

/// The tick of an earlier init is removed, so that the clock keeps its rate across resets.
void mm58274c_init(int which, int mode_24) {
    if (!exists(which)) return;
    Chip& chip = chips[std::size_t(which)];
    // Both timers go before the chip is overwritten, since the assignment replaces their handles.
    timer_remove(chip.tick);
    timer_remove(chip.interrupt_timer);
    chip = {.tick = timer_alloc(tick),
            .interrupt_timer = timer_alloc([](int which) { chips[std::size_t(which)].status |= STATUS_INTERRUPT; })};
    timer_adjust(chip.tick, TICK, which, TICK);
    // Idle until a write to the interrupt register or a cleared stop bit starts it.
    timer_adjust(chip.interrupt_timer, TIME_NEVER, which);
    load_host_time(chip, mode_24 != 0);
}

int mm58274c_r(int which, Offset offset) {
    if (!exists(which)) return 0;
    Chip& chip = chips[std::size_t(which)];
    switch (const int place = offset & 15) {
    // Reading clears both flags, so each is seen once.
    case CONTROL_STATUS: return std::exchange(chip.status, 0);
    case SETTING_OR_INTERRUPT:
        if (chip.control & INTERRUPT_SELECT) return chip.interrupt;
        return chip.clock_setting & MODE_24 ? chip.clock_setting & ~PM : chip.clock_setting;
    default: return chip.digits[std::size_t(place)];
    }
}

void mm58274c_w(int which, Offset offset, u8 data) {
    if (!exists(which)) return;
    Chip& chip = chips[std::size_t(which)];
    data &= 15;
    switch (const int place = offset & 15) {
    case CONTROL_STATUS: write_control(chip, data); break;
    // The tenths cannot be set; stopping the clock zeroes them.
    case TENTHS: break;
    case SETTING_OR_INTERRUPT:
        if (chip.control & INTERRUPT_SELECT) {
            chip.interrupt = data;
            // While interrupts run, a new selection starts its interval afresh at once; otherwise
            // it waits for the stop bit to be cleared.
            if (!(chip.control & INTERRUPT_STOP)) start_interrupts(chip);
        } else {
            chip.clock_setting = data;
        }
        break;
    default: chip.digits[std::size_t(place)] = data; break;
    }
}
