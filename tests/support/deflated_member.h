// Archives of one member deflated by zlib, and zlib's own inflate of a member's stream, to judge the reader by.
#pragma once

#include "base/types.h"

#include <span>
#include <string_view>
#include <vector>

/// The raw deflate stream of `data` at `level`, as a writer that deflates through zlib stores it.
std::vector<u8> deflate_raw(std::span<const u8> data, int level);

/// What zlib's inflate makes of a raw stream, given all of it at once and room for `most` bytes.
struct Inflated {
    std::vector<u8> bytes;
    bool ended = false;       ///< the stream came to its end
    bool damaged = false;     ///< zlib found it to be no deflate stream
    std::size_t consumed = 0; ///< of its bytes, up to its end where it ended
};
Inflated inflate_raw(std::span<const u8> stream, std::size_t most);

constexpr u16 METHOD_STORED = 0, METHOD_DEFLATED = 8;

/// An archive that holds one member, `name`, of the stored bytes `stored`, which its directory says give `size` bytes
/// of the CRC `crc`: deflated, or stored as they are.
std::vector<u8> archive_of(std::string_view name, std::span<const u8> stored, u32 size, u32 crc,
                           u16 method = METHOD_DEFLATED);
