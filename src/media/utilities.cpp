// Small sums that devices and systems share.
#include "media/utilities.h"

#include "base/bits.h"
#include "base/tables.h"

namespace {

constexpr auto CRC_TABLE = tabulate<u16, 256>([](int byte) {
    constexpr u16 POLYNOMIAL = 0x1021;
    u16 crc = byte << 8;
    // The top bit decides whether the polynomial is applied, and u16 drops it. Byte 1 reaches
    // 0x8000 after seven steps and ends as 0x1021.
    for (int step = 0; step < 8; ++step) crc = (crc << 1) ^ (bit(crc, 15) ? POLYNOMIAL : 0);
    return crc;
});

} // namespace

std::string strip_extension(std::string_view name) {
    // Whichever comes last decides: "a.b/c" stays whole, and "x.tar.gz" becomes "x.tar".
    const std::size_t last = name.find_last_of("./:\\");
    return std::string(last != name.npos && name[last] == '.' ? name.substr(0, last) : name);
}

u16 ccitt_crc16_one(u16 crc, u8 byte) { return (crc << 8) ^ CRC_TABLE[high_byte(crc) ^ byte]; }

// Passing the result back in continues the sum, so data may come in pieces.
u16 ccitt_crc16(u16 crc, std::span<const u8> data) {
    for (const u8 byte : data) crc = ccitt_crc16_one(crc, byte);
    return crc;
}

int gregorian_days_in_month(int month, int year) {
    constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    return month == 2 && gregorian_is_leap_year(year) ? 29 : DAYS[month - 1];
}
