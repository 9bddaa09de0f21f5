// Archives whose directories say other lengths than their members' data give.
#pragma once

#include "base/bits.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

/// Makes the directory of the archive say that its first member holds `size` bytes once inflated.
inline void declare_member_size(const std::string& archive, u32 size) {
    constexpr std::size_t UNCOMPRESSED_SIZE = 24; // within a directory entry
    std::vector<u8> bytes = read_file(archive);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t entry = text.find("PK\1\2");
    ASSERT_NE(entry, text.npos) << archive;
    store_le<u32>(&bytes[entry + UNCOMPRESSED_SIZE], size);
    write_file(archive, bytes);
}
