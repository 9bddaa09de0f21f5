// The 3.5-inch disks of the Macintosh and the Lisa: the sector record of 12 tag bytes and 512 data bytes, and its
// encoding into 699 six-bit values with three running checksums, which the disk code reads and writes bit for bit.
#pragma once

#include "base/types.h"

#include <array>

constexpr int SONY_TAG_BYTES = 12, SONY_DATA_BYTES = 512;
constexpr int SONY_RECORD_BYTES = SONY_TAG_BYTES + SONY_DATA_BYTES;
constexpr int SONY_GROUPS = 175, SONY_VALUES = 699;

/// The tags, then the data.
using SonyRecord = std::array<u8, SONY_RECORD_BYTES>;

struct SonyNibbles {
    std::array<u8, SONY_VALUES> values{}; ///< six bits each
    std::array<u8, 4> checksum{};         ///< in the order they are written: the fourth first
};

SonyNibbles sony_nibblize(const SonyRecord& record);
/// The checksums on the disk are not compared.
SonyRecord sony_denibblize(const std::array<u8, SONY_VALUES>& values);
