// The one way to take a file apart.
#pragma once

#include "base/bits.h"
#include "base/spans.h"
#include "base/text.h"

/// Reads fields from a span and cannot leave it. A read past the end gives zeros or nothing and is remembered, so a
/// parser may read a whole header and ask `ok()` once.
class ByteReader {
public:
    explicit ByteReader(std::span<const u8> bytes) : data(bytes) {}

    bool ok() const { return !ran_short; }
    std::size_t position() const { return next; }
    std::size_t size() const { return data.size(); }
    std::size_t remaining() const { return data.size() - next; }
    bool at_end() const { return remaining() == 0; }

    ByteReader& seek(u64 offset) {
        ran_short |= offset > data.size();
        next = std::min<u64>(offset, data.size());
        return *this;
    }

    ByteReader& skip(u64 count) {
        bytes(count);
        return *this;
    }

    /// Exactly `count` bytes, or none when fewer are left.
    std::span<const u8> bytes(u64 count) {
        if (count > remaining()) {
            ran_short = true;
            next = data.size();
            return {};
        }
        next += count;
        return data.subspan(next - count, count);
    }

    std::span<const u8> rest() { return bytes(remaining()); }
    /// The bytes not read yet, which stay so.
    std::span<const u8> ahead() const { return data.subspan(next); }
    std::string_view text(u64 count) { return as_text(bytes(count)); }

    /// Fills `destination` wholly, or leaves it alone.
    void read(std::span<u8> destination) { copy_bytes(destination, bytes(destination.size())); }

    /// Steps over `mark` if it stands next.
    bool match(std::string_view mark) {
        const bool found = as_text(data.subspan(next)).starts_with(mark);
        if (found) next += mark.size();
        return found;
    }

    template <std::integral T> T little() {
        const auto field = bytes(sizeof(T));
        return field.empty() ? 0 : load_le<T>(field.data());
    }
    template <std::integral T> T big() { return swap_bytes(little<T>()); }

    u8 byte() { return little<u8>(); }
    u16 le16() { return little<u16>(); }
    u32 le32() { return little<u32>(); }
    u16 be16() { return big<u16>(); }
    u32 be32() { return big<u32>(); }
    u64 be64() { return big<u64>(); }

private:
    std::span<const u8> data;
    std::size_t next = 0;
    bool ran_short = false;
};
