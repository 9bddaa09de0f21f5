// The MC146818 real-time clock with its CMOS memory.
#include "chips/io/mc146818.h"

#include "base/bits.h"
#include "core/machine.h"
#include "core/timer.h"
#include "files/file.h"
#include "media/utilities.h"

#include <array>

namespace {

enum Register {
    SECONDS = 0x00,
    MINUTES = 0x02,
    HOURS = 0x04,
    WEEKDAY = 0x06,
    DAY = 0x07,
    MONTH = 0x08,
    YEAR = 0x09,
    REGISTER_A = 0x0A,
    REGISTER_B = 0x0B,
    REGISTER_D = 0x0D,
    CENTURY = 0x32,
    REGISTER_COUNT = 0x40,
};

enum RegisterB : u8 { DAYLIGHT_SAVING = 0x01, HOURS_24 = 0x02, BINARY = 0x04 };

constexpr u8 PM = 0x80, UPDATING = 0x80, VALID_RAM = 0x80;
constexpr double UPDATE_TIME = time_in_hz(32768);

struct {
    Mc146818Type type = MC146818_STANDARD;
    Timer timer;
    u8 index = 0;
    std::array<u8, REGISTER_COUNT> registers{};
} rtc;

int decode(u8 value) { return rtc.registers[REGISTER_B] & BINARY ? value : bcd_2_dec(value); }
int number(Register place) { return decode(rtc.registers[place]); }

void set_number(Register place, int value) {
    rtc.registers[place] = rtc.registers[REGISTER_B] & BINARY ? value : dec_2_bcd(value);
}

/// From 0 to 23, in either mode. In twelve-hour mode the register holds 12, 1, ..., 11, with bit 7 for the afternoon,
/// as the chip counts them. The documented setting writes the hour after midnight and the one after noon as 0, not
/// 12, and the documented count takes the register as a plain number from 0 to 23 in this mode too, so that an
/// afternoon's hour with its bit 7 would pass for the day's end.
int hour() {
    if (rtc.registers[REGISTER_B] & HOURS_24) return number(HOURS);
    return decode(rtc.registers[HOURS] & ~PM) % 12 + (rtc.registers[HOURS] & PM ? 12 : 0);
}

void set_hour(int hour) {
    if (rtc.registers[REGISTER_B] & HOURS_24) return set_number(HOURS, hour);
    set_number(HOURS, (hour + 11) % 12 + 1);
    set_bits(rtc.registers[HOURS], PM, hour >= 12);
}

/// True when it rolls over. The documented count rolls over only on reaching the limit, so a value that a program
/// wrote beyond it would count on past it; here any value at or beyond the last one rolls over.
bool count(Register place, int first, int last) {
    const bool carry = number(place) >= last;
    set_number(place, carry ? first : number(place) + 1);
    return carry;
}

void count_day() {
    const bool has_century = rtc.type == MC146818_STANDARD;
    const int year = (has_century ? number(CENTURY) : 20) * 100 + number(YEAR);
    set_number(WEEKDAY, (number(WEEKDAY) + 1) % 7); // 0 to 6
    if (!count(DAY, 1, gregorian_days_in_month(number(MONTH), year)) || !count(MONTH, 1, 12)) return;
    if (count(YEAR, 0, 99) && has_century) count(CENTURY, 0, 99);
}

void count_second(int) {
    if (!count(SECONDS, 0, 59) || !count(MINUTES, 0, 59)) return;
    const bool midnight = hour() >= 23;
    set_hour(midnight ? 0 : hour() + 1);
    if (midnight) count_day();
}

} // namespace

void mc146818_init(Mc146818Type type) {
    timer_remove(rtc.timer);
    rtc = {.type = type, .timer = timer_alloc(count_second)};
    timer_adjust(rtc.timer, 1, 0, 1);
}

u8 mc146818_port_r(Offset offset) {
    if (offset != 1) return offset == 0 ? rtc.index : 0;
    const int place = rtc.index % REGISTER_COUNT;
    if (place == REGISTER_A && timer_timeelapsed(rtc.timer) < UPDATE_TIME) return rtc.registers[place] | UPDATING;
    if (place == REGISTER_D) return rtc.registers[place] | VALID_RAM;
    return rtc.registers[place];
}

void mc146818_port_w(Offset offset, u8 data) {
    if (offset == 0) rtc.index = data;
    if (offset == 1) rtc.registers[rtc.index % REGISTER_COUNT] = data;
}

void nvram_handler_mc146818(FileHandle* file, bool saving) {
    if (file)
        saving ? mc146818_save_stream(*file) : mc146818_load_stream(*file);
    else if (!saving)
        mc146818_set_time();
}

void mc146818_load_stream(FileHandle& file) { kalp_fread(file, rtc.registers); }
void mc146818_save_stream(FileHandle& file) { kalp_fwrite(file, rtc.registers); }

bool mc146818_load() {
    const FilePtr file = kalp_fopen(Machine->driver->name, "", FT_NVRAM);
    return file && kalp_fread_at(*file, 0, rtc.registers);
}

bool mc146818_save() { return kalp_fsave(Machine->driver->name, "", FT_NVRAM, rtc.registers); }

void mc146818_set_time() {
    const std::time_t now = std::time(nullptr);
    if (const std::tm* time = now == -1 ? nullptr : std::gmtime(&now)) mc146818_set_gmtime(*time);
}

void mc146818_set_gmtime(const std::tm& time) {
    const int year = 1900 + time.tm_year;
    set_number(SECONDS, time.tm_sec);
    set_number(MINUTES, time.tm_min);
    set_hour(time.tm_hour);
    set_number(WEEKDAY, time.tm_wday);
    set_number(DAY, time.tm_mday);
    set_number(MONTH, time.tm_mon + 1);
    set_number(YEAR, year % 100);
    if (rtc.type == MC146818_STANDARD) set_number(CENTURY, year / 100);
    set_bits(rtc.registers[REGISTER_B], DAYLIGHT_SAVING, time.tm_isdst > 0);
}
