// The DS1315 phantom clock and the MSM6242B.
#include "systems/coco/clocks.h"

#include "base/bits.h"
#include "media/utilities.h"

#include <array>
#include <ctime>

namespace coco {
namespace {

// Both clocks take the host's local time at set moments and serve it from stored copies. The
// DS1315 latches it when the last bit of its pattern matches, then hands it out a bit per data
// access. The MSM6242B refreshes its digit registers whenever an address is written, so a data
// read shows the time of the last selection. If the host's time can't be had, the stored values
// stay as they were.
std::optional<std::tm> local_time() {
    const std::time_t now = std::time(nullptr);
    std::tm time;
    return localtime_r(&now, &time) ? std::optional(time) : std::nullopt;
}

// ---- DS1315. Bits travel lowest first.

constexpr u64 RECOGNITION_PATTERN = 0x5CA33AC5'5CA33AC5;

// position counts matched pattern bits until recognised is set, and from then on data bits.
struct {
    int position = 0;
    bool recognised = false;
    u64 data = 0;
} ds1315;

void hide() {
    ds1315.position = 0;
    ds1315.recognised = false;
}

void latch_time() {
    const auto time = local_time();
    if (!time) return;
    const int bytes[] = {0,
                         time->tm_sec,
                         time->tm_min,
                         time->tm_hour,
                         time->tm_wday,
                         time->tm_mday,
                         time->tm_mon + 1,
                         time->tm_year % 100};
    // Each byte enters at the top and pushes the others down, so after eight the leading 0 is
    // lowest and is read first. Values are in BCD: 59 seconds is stored as 0x59.
    for (const int value : bytes) ds1315.data = ds1315.data >> 8 | u64(dec_2_bcd(value)) << 56;
}

u8 present_bit(bool value) {
    if (value != bit(RECOGNITION_PATTERN, ds1315.position)) {
        hide();
    } else if (++ds1315.position == 64) {
        ds1315.position = 0;
        ds1315.recognised = true;
        latch_time();
    }
    return 0;
}

void next_data_bit() {
    // A data access before recognition also discards a partial match, so the pattern must then
    // start again from its first bit.
    if (!ds1315.recognised || ++ds1315.position == 64) hide();
}

// ---- MSM6242B.

enum M6242Register { HOUR_TENS = 5, WEEKDAY = 12, CONTROL_F = 15 };
constexpr u8 PM = 0x04, TWENTY_FOUR_HOURS = 0x04;

struct {
    std::array<u8, 16> registers{};
    u8 selected = 0;
} m6242;

void refresh_digits() {
    const auto time = local_time();
    if (!time) return;
    const bool pm = !(m6242.registers[CONTROL_F] & TWENTY_FOUR_HOURS) && time->tm_hour > 12;
    const int hour = time->tm_hour - 12 * pm;
    int digit = 0;
    for (const int value : {time->tm_sec, time->tm_min, hour, time->tm_mday, time->tm_mon + 1, time->tm_year % 100}) {
        m6242.registers[digit++] = u8(value % 10);
        m6242.registers[digit++] = u8(value / 10);
    }
    // Has to follow the loop, which rewrites the whole hour tens register. At 15:00 in twelve-hour
    // mode the digits are 3 and 0, and this makes the tens register 0x04.
    set_bits(m6242.registers[HOUR_TENS], PM, pm);
    m6242.registers[WEEKDAY] = u8(time->tm_wday);
}

} // namespace

void ds1315_init() { ds1315 = {}; }
u8 ds1315_r_0(Offset) { return present_bit(false); }
u8 ds1315_r_1(Offset) { return present_bit(true); }

u8 ds1315_r_data(Offset) {
    // Taken before the step below, which moves the position on.
    const bool value = ds1315.recognised && bit(ds1315.data, ds1315.position);
    next_data_bit();
    return value;
}

void ds1315_w_data(Offset, u8 data) {
    // Changes just the latched copy, which the next successful latch overwrites.
    if (ds1315.recognised) set_bits(ds1315.data, u64{1} << ds1315.position, bit(data, 0));
    next_data_bit();
}

void m6242_init(bool twenty_four_hours) {
    m6242 = {};
    // Set after the wipe, which would clear it. Refreshes leave this register alone, so the mode
    // lasts until the program writes it.
    set_bits(m6242.registers[CONTROL_F], TWENTY_FOUR_HOURS, twenty_four_hours);
}

u8 m6242_address_r(Offset) { return m6242.selected; }

void m6242_address_w(Offset, u8 data) {
    m6242.selected = data & 0x0F;
    refresh_digits();
}

u8 m6242_data_r(Offset) { return m6242.registers[m6242.selected]; }
void m6242_data_w(Offset, u8 data) { m6242.registers[m6242.selected] = data; }

} // namespace coco
