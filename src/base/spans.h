// Parts of buffers that cannot reach outside them.
#pragma once

#include "base/types.h"

#include <algorithm>
#include <span>

/// As much of `count` elements from `offset` as the buffer holds.
template <typename Buffer> constexpr auto slice(Buffer&& buffer, std::size_t offset, std::size_t count = SIZE_MAX) {
    const std::span whole{std::data(buffer), std::size(buffer)};
    offset = std::min(offset, whole.size());
    return whole.subspan(offset, std::min(count, whole.size() - offset));
}

/// Copies what fits, and returns how much that was.
inline std::size_t copy_bytes(std::span<u8> to, std::span<const u8> from) {
    const std::size_t count = std::min(to.size(), from.size());
    std::copy_n(from.begin(), count, to.begin());
    return count;
}

/// The bytes behind an array of wider words.
template <typename Buffer> std::span<u8> bytes_of(Buffer&& buffer) {
    return {reinterpret_cast<u8*>(std::data(buffer)), std::size(buffer) * sizeof *std::data(buffer)};
}

/// The bus words held in memory behind a 16- or 32-bit bus.
template <typename Word> std::span<Word> words_of(std::span<u8> bytes) {
    return {reinterpret_cast<Word*>(bytes.data()), bytes.size() / sizeof(Word)};
}
