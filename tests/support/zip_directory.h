// Archives whose directories say other lengths or CRCs than their members' data give, and whose members are cut short.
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

namespace zip_directory {

/// Where the archive's first entry of its central directory begins.
inline std::size_t first_entry(const std::vector<u8>& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find("PK\1\2");
}

} // namespace zip_directory

/// Makes the archive say that its first member's CRC is `crc`, in its local header and in its directory.
inline void declare_member_crc(const std::string& archive, u32 crc) {
    constexpr std::size_t LOCAL_CRC = 14, ENTRY_CRC = 16;
    std::vector<u8> bytes = read_file(archive);
    const std::size_t entry = zip_directory::first_entry(bytes);
    ASSERT_NE(entry, std::string_view::npos) << archive;
    store_le<u32>(&bytes[LOCAL_CRC], crc);
    store_le<u32>(&bytes[entry + ENTRY_CRC], crc);
    write_file(archive, bytes);
}

/// Keeps the first `fraction` of the stored bytes of the archive's one member, which its first local header begins,
/// and drops the rest, as a copy that stopped short would: the archive says so of them, but its member's length and
/// CRC stay those of the whole.
inline void cut_member_stream(const std::string& archive, double fraction) {
    constexpr std::size_t LOCAL_STORED = 18, LOCAL_NAME_LENGTH = 26, ENTRY_STORED = 20, END_DIRECTORY_OFFSET = 16;
    std::vector<u8> bytes = read_file(archive);
    const std::size_t entry = zip_directory::first_entry(bytes);
    ASSERT_NE(entry, std::string_view::npos) << archive;
    const u32 stored = load_le<u32>(&bytes[entry + ENTRY_STORED]);
    const std::size_t start =
        30 + load_le<u16>(&bytes[LOCAL_NAME_LENGTH]) + load_le<u16>(&bytes[LOCAL_NAME_LENGTH + 2]);
    const auto kept = static_cast<u32>(stored * fraction);
    const u32 dropped = stored - kept;
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(start + kept),
                bytes.begin() + static_cast<std::ptrdiff_t>(start + stored));
    store_le<u32>(&bytes[LOCAL_STORED], kept);
    store_le<u32>(&bytes[entry - dropped + ENTRY_STORED], kept);
    u8* const end_record = &bytes[bytes.size() - 22]; // with no comment
    ASSERT_EQ(load_le<u32>(end_record), 0x06054B50u) << archive;
    store_le<u32>(end_record + END_DIRECTORY_OFFSET, load_le<u32>(end_record + END_DIRECTORY_OFFSET) - dropped);
    write_file(archive, bytes);
}
