// What the PNG reader and writer both know of the file format.
#pragma once

#include "base/text.h"

#include <zlib.h>

namespace png {

inline constexpr std::string_view SIGNATURE = "\x89PNG\r\n\x1A\n";

enum Filter : u8 { FILTER_NONE, FILTER_SUB, FILTER_UP, FILTER_AVERAGE, FILTER_PAETH };

inline u32 chunk_crc(std::string_view type, std::span<const u8> data) {
    const uLong crc = crc32_z(0, as_bytes(type).data(), type.size());
    return u32(data.empty() ? crc : crc32_z(crc, data.data(), data.size()));
}

/// How far up in its byte pixel `x` of a packed row lies.
constexpr int packed_shift(std::size_t x, int bit_depth) { return 8 - bit_depth - int(x * bit_depth % 8); }

} // namespace png
