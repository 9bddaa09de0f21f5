// Puts a file together in memory, field by field.
#pragma once

#include "base/bits.h"
#include "base/text.h"

#include <vector>

// Appends each field to the end of `data`, so a field's offset is the total size of those before
// it. Each method returns the writer itself, which lets calls chain.
struct ByteWriter {
    std::vector<u8> data;

    // `more` must not view `data` itself, since growing the vector can move its bytes.
    ByteWriter& bytes(std::span<const u8> more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }

    ByteWriter& fill(std::size_t count, u8 value = 0) {
        data.resize(data.size() + count, value);
        return *this;
    }

    /// Fills up to a length of `size` bytes.
    ByteWriter& pad_to(std::size_t size, u8 value = 0) {
        // The comparison keeps the unsigned subtraction from wrapping: 10 bytes padded to 16 gain
        // 6, while 20 stay 20.
        return fill(size > data.size() ? size - data.size() : 0, value);
    }

    ByteWriter& text(std::string_view text) { return bytes(as_bytes(text)); }

    template <std::integral T> ByteWriter& little(T value) {
        for (std::size_t i = 0; i < sizeof value; ++i) data.push_back(static_cast<u8>(value >> 8 * i));
        return *this;
    }
    // Swapping first turns 1 as a u32 into 0x01000000, which `little` writes as 00 00 00 01.
    template <std::integral T> ByteWriter& big(T value) { return little(swap_bytes(value)); }

    ByteWriter& byte(u8 value) { return little(value); }
    ByteWriter& le16(u16 value) { return little(value); }
    ByteWriter& le32(u32 value) { return little(value); }
    ByteWriter& be16(u16 value) { return big(value); }
    ByteWriter& be32(u32 value) { return big(value); }
    ByteWriter& be64(u64 value) { return big(value); }
};
