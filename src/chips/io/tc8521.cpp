// The TC8521 real-time clock.
#include "chips/io/tc8521.h"

#include "base/bits.h"
#include "core/timer.h"
#include "files/file.h"
#include "media/utilities.h"

#include <algorithm>
#include <array>

namespace {

/// Numbers of two digits have their units here and their tens in the next register.
enum Register {
    SECONDS = 0,
    MINUTES = 2,
    HOURS = 4,
    WEEKDAY = 6,
    DAY = 7,
    MONTH = 9,
    YEAR = 11,
    MODE = 13, // these three are on every page
    TEST = 14,
    RESET = 15,
    ALARM_PAGE = 16,
    SELECT_24_HOURS = ALARM_PAGE + 10,
    LEAP_COUNTER = ALARM_PAGE + 11,
    REGISTER_COUNT = 64,
};

enum Mode : u8 { PAGE = 0x03, ALARM_ENABLE = 0x04, TIMER_ENABLE = 0x08 };
enum Reset : u8 { NO_16_HZ = 0x04, NO_1_HZ = 0x08 };
enum Signal : u8 { SIGNAL_16_HZ = 0x01, SIGNAL_1_HZ = 0x02, ALARM_MATCH = 0x04, ALL_SIGNALS = 0x07 };

constexpr int PM = 20; // bit 1 of the hours' tens
constexpr int TICKS_PER_HALF_SECOND = 16;
constexpr int STREAM_SIGNALS = REGISTER_COUNT, STREAM_TICKS = STREAM_SIGNALS + 4, STREAM_SIZE = STREAM_TICKS + 4;

constexpr u8 WRITE_MASKS[] = {
    0xF, 0x7, 0xF, 0x7, 0xF, 0x3, 0x7, 0xF, 0x3, 0xF, 0x3, 0xF, 0xF, 0xF, 0xF, 0xF, // time
    0x0, 0x0, 0xF, 0x7, 0xF, 0x3, 0x7, 0xF, 0x3, 0x0, 0x1, 0x3, 0x0, 0xF, 0xF, 0xF, // alarm
};

struct {
    Tc8521Interface interface;
    Timer timer;
    std::array<u8, REGISTER_COUNT> registers{};
    u8 signals = 0;
    int tick_count = 0;
} rtc;

void store(unsigned place, u8 data) {
    rtc.registers[place] = data & (place < std::size(WRITE_MASKS) ? WRITE_MASKS[place] : 0xF);
}

unsigned place_of(Offset offset) {
    offset &= 15;
    return offset >= MODE ? offset : (rtc.registers[MODE] & PAGE) * 16 + offset;
}

int number(Register units) { return rtc.registers[units + 1] * 10 + rtc.registers[units]; }

void set_number(Register units, int value) {
    store(units, value % 10);
    store(units + 1, value / 10);
}

/// True when it rolls over. The documented count rolls over only on reaching the limit, so a value that a program
/// wrote beyond it would count on past it; here any value at or beyond the last one rolls over.
bool count(Register units, int first, int last) {
    const bool carry = number(units) >= last;
    set_number(units, carry ? first : number(units) + 1);
    return carry;
}

/// The twelve-hour clock counts from 0 to 11.
bool count_hours() {
    if (rtc.registers[SELECT_24_HOURS]) return count(HOURS, 0, 23);
    if (number(HOURS) >= PM) return count(HOURS, 0, PM + 11);
    count(HOURS, PM, 11);
    return false;
}

void count_day() {
    store(WEEKDAY, (rtc.registers[WEEKDAY] + 1) % 7);
    // The leap counter holds the years since the last leap year.
    const int days = gregorian_days_in_month(number(MONTH), 2000 + rtc.registers[LEAP_COUNTER]);
    if (!count(DAY, 1, days) || !count(MONTH, 1, 12)) return;
    count(YEAR, 0, 99);
    store(LEAP_COUNTER, rtc.registers[LEAP_COUNTER] + 1);
}

void update_alarm_output() {
    u8 heard = rtc.signals;
    if (rtc.registers[RESET] & NO_16_HZ) heard &= ~SIGNAL_16_HZ;
    if (rtc.registers[RESET] & NO_1_HZ) heard &= ~SIGNAL_1_HZ;
    notify(rtc.interface.alarm_output, rtc.registers[MODE] & ALARM_ENABLE && heard);
}

void check_alarm() {
    const u8* time = rtc.registers.data();
    set_bits(rtc.signals, ALARM_MATCH, std::equal(time + MINUTES, time + MONTH, time + ALARM_PAGE + MINUTES));
    update_alarm_output();
}

void count_second() {
    if (!count(SECONDS, 0, 59)) return;
    if (count(MINUTES, 0, 59) && count_hours()) count_day();
    check_alarm();
}

void tick(int) {
    rtc.signals ^= SIGNAL_16_HZ;
    update_alarm_output();
    if (++rtc.tick_count < TICKS_PER_HALF_SECOND) return;
    rtc.tick_count = 0;
    rtc.signals ^= SIGNAL_1_HZ;
    update_alarm_output();
    if (!(rtc.signals & SIGNAL_1_HZ) && rtc.registers[MODE] & TIMER_ENABLE) count_second();
}

std::array<u8, STREAM_SIZE> make_stream() {
    std::array<u8, STREAM_SIZE> stream{};
    std::ranges::copy(rtc.registers, stream.begin());
    store_le<u32>(&stream[STREAM_SIGNALS], rtc.signals);
    store_le<u32>(&stream[STREAM_TICKS], rtc.tick_count);
    return stream;
}

} // namespace

void tc8521_init(const Tc8521Interface& interface) {
    constexpr double PERIOD = time_in_hz(2 * TICKS_PER_HALF_SECOND);
    timer_remove(rtc.timer);
    rtc = {.interface = interface, .timer = timer_alloc(tick)};
    timer_adjust(rtc.timer, PERIOD, 0, PERIOD);
}

u8 tc8521_r(Offset offset) { return rtc.registers[place_of(offset)]; }
void tc8521_w(Offset offset, u8 data) { store(place_of(offset), data); }

void tc8521_load_stream(FileHandle* file) {
    if (!file) return;
    auto stream = make_stream();
    kalp_fread(*file, stream);
    // The bytes go in as a write would put them, and the signals and the tick count are held to what they can be: a
    // file from elsewhere could give a register bits that the chip has not, or a tick count past 15, which would never
    // come round to the half second again and would stop the clock.
    for (unsigned place = 0; place < REGISTER_COUNT; ++place) store(place, stream[place]);
    rtc.signals = stream[STREAM_SIGNALS] & ALL_SIGNALS;
    rtc.tick_count = stream[STREAM_TICKS] % TICKS_PER_HALF_SECOND;
}

void tc8521_save_stream(FileHandle* file) {
    if (file) kalp_fwrite(*file, make_stream());
}
