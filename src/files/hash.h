// Hash strings: the text that identifies a ROM or a disk. It holds any of the fields "c:<CRC-32>#", "s:<SHA-1>#" and
// "m:<MD5>#", in hexadecimal, and the marks "$ND$" and "$BD$".
#pragma once

#include "base/types.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using HashString = std::string;

/// Where a mask of these is asked for, 0 means all three.
enum HashFunction : unsigned { HASH_CRC = 1, HASH_SHA1 = 2, HASH_MD5 = 4 };
inline constexpr HashFunction HASH_FUNCTIONS[] = {HASH_CRC, HASH_SHA1, HASH_MD5};

enum class HashMark { NO_DUMP, BAD_DUMP };

enum class HashMatch {
    DIFFERENT, ///< also when the two have no function in common
    EQUAL,
    PARTLY_COMPARABLE, ///< equal in what both hold, but one holds more
};

using Md5Digest = std::array<u8, 16>;
using Sha1Digest = std::array<u8, 20>;

u32 compute_crc32(std::span<const u8> data);
HashString hash_compute(std::span<const u8> data, unsigned functions = 0);

/// "crc", "sha1" or "md5".
const char* hash_function_name(HashFunction function);

bool hash_data_has_checksum(std::string_view hash, HashFunction function);
bool hash_data_has_info(std::string_view hash, HashMark mark);
unsigned hash_data_used_functions(std::string_view hash);

HashMatch hash_data_compare(std::string_view a, std::string_view b, unsigned functions = 0);

/// True when the two have a checksum in common and disagree in none.
bool hash_data_is_equal(std::string_view a, std::string_view b, unsigned functions = 0);

/// True when the field is there but is not the right number of digits and a '#'. Such a field reads as zeros.
bool hash_data_is_malformed(std::string_view hash, HashFunction function);
std::optional<std::string> hash_data_extract_printable_checksum(std::string_view hash, HashFunction function);
std::optional<std::vector<u8>> hash_data_extract_binary_checksum(std::string_view hash, HashFunction function);
std::optional<u32> hash_data_extract_crc(std::string_view hash);

/// These add the field, or replace the one that is there.
void hash_data_insert_binary_checksum(HashString& hash, HashFunction function, std::span<const u8> checksum);
void hash_data_insert_crc(HashString& hash, u32 crc);

/// The form for people: "CRC(1234abcd) SHA1(...)".
std::string hash_data_print(std::string_view hash, unsigned functions = 0);

bool hash_verify_string(std::string_view text);
