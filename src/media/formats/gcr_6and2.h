// The 6-and-2 group code of Apple's floppy disks: the 64 disk bytes that stand for six-bit values, and back. The Disk
// II and the 3.5-inch drives share it.
#pragma once

#include "base/types.h"

#include <array>

namespace gcr_detail {

/// The disk bytes that the Disk II can tell apart: bit 7 set, two neighbouring ones among bits 6 to 0, no three
/// zeros in a row and no more than one pair of neighbouring zeros.
constexpr bool is_disk_byte(unsigned value) {
    if (!(value & 0x80)) return false;
    bool adjacent_ones = false;
    int zero_pairs = 0;
    for (int i = 0; i < 7; ++i) {
        const unsigned pair = (value >> i) & 3;
        if (pair == 3 && i < 6) adjacent_ones = true;
        if (pair == 0) ++zero_pairs;
        if (i < 6 && ((value >> i) & 7) == 0) return false;
    }
    return adjacent_ones && zero_pairs <= 1;
}

} // namespace gcr_detail

/// From a six-bit value to its disk byte.
inline constexpr std::array<u8, 64> GCR_6AND2_WRITE = [] {
    std::array<u8, 64> table{};
    std::size_t count = 0;
    for (unsigned value = 0x80; value < 0x100; ++value)
        if (gcr_detail::is_disk_byte(value) && count < table.size()) table[count++] = u8(value);
    return table;
}();
static_assert(GCR_6AND2_WRITE[0] == 0x96 && GCR_6AND2_WRITE[4] == 0x9D && GCR_6AND2_WRITE[0x22] == 0xD9 &&
              GCR_6AND2_WRITE[63] == 0xFF);

/// From a disk byte to its value; 0xFF for a byte that stands for none.
inline constexpr std::array<u8, 256> GCR_6AND2_READ = [] {
    std::array<u8, 256> table{};
    table.fill(0xFF);
    for (std::size_t i = 0; i < GCR_6AND2_WRITE.size(); ++i) table[GCR_6AND2_WRITE[i]] = u8(i);
    return table;
}();
