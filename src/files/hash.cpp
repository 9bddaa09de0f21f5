// Computing, comparing and taking apart hash strings.
//
// A hash string is meant to be a buffer of 256 characters that is cleared and copied by calls of its own, and the
// calls are meant to answer 0, 1 or 2 (absent, done, malformed; different, equal, partly comparable). Here it is a
// string, and the answers are values of their own kind: a match, an optional checksum, and hash_data_is_malformed for
// a field that reads as zeros. Each checksum is computed with a digest of its own rather than one kept for the whole
// program, so that two computations never share one.
#include "files/hash.h"

#include "files/digest.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>

#include <zlib.h>

namespace {

// What sets one checksum apart in a hash string. A field is the prefix, then `digits` hex digits,
// then '#', so a CRC takes 2 + 8 + 1 = 11 characters.
struct FunctionInfo {
    const char* name;
    const char* label;
    std::string_view prefix;
    std::size_t digits;
};

// The row order is tied to the bits of HashFunction, since info_of turns a bit's position into an
// index here. hash_verify_string relies on each prefix being two characters long.
constexpr FunctionInfo FUNCTIONS[] = {
    {"crc", "CRC", "c:", 8},
    {"sha1", "SHA1", "s:", 40},
    {"md5", "MD5", "m:", 32},
};

// Both marks must keep the same length, as hash_verify_string steps over either by the size of
// this one.
constexpr std::string_view NO_DUMP_MARK = "$ND$";
constexpr std::string_view BAD_DUMP_MARK = "$BD$";
// The first sixteen characters must stay in the order of their values: they are indexed by
// half-byte when a field is written, which makes written digits lower case. The capitals are only
// for reading.
constexpr std::string_view HEX_DIGITS = "0123456789abcdefABCDEF";

// Takes exactly one function: a value of 2 has one trailing zero bit and gives row 1, while 0 or
// an unknown bit would index past the table.
const FunctionInfo& info_of(HashFunction function) {
    return FUNCTIONS[std::countr_zero(static_cast<unsigned>(function))];
}

// An empty selection stands for all functions, not for none.
bool is_selected(unsigned functions, HashFunction function) { return functions == 0 || (functions & function); }

/// The text from the field's first digit on.
std::optional<std::string_view> find_field(std::string_view hash, HashFunction function) {
    const std::string_view prefix = info_of(function).prefix;
    // The prefix can be looked for anywhere, because its colon occurs neither in hex digits nor in
    // the marks.
    const std::size_t start = hash.find(prefix);
    if (start == hash.npos) {
        return std::nullopt;
    }
    return hash.substr(start + prefix.size());
}

// The cast comes first because std::tolower is undefined for a negative char other than EOF.
char to_lower(char character) { return static_cast<char>(std::tolower(static_cast<u8>(character))); }

// Only a's length needs a test: if b is shorter, its part comes out shorter than count and the
// ranges differ.
bool same_digits(std::string_view a, std::string_view b, std::size_t count) {
    return a.size() >= count && std::ranges::equal(a.substr(0, count), b.substr(0, count), {}, to_lower, to_lower);
}

template <typename Digest> auto digest_of(std::span<const u8> data) {
    Digest digest;
    digest.add(data);
    return digest.finish();
}

} // namespace

// crc32_z takes a size_t length, so data past 4 GB is not cut to 32 bits. Empty data gives 0.
u32 compute_crc32(std::span<const u8> data) { return static_cast<u32>(crc32_z(0, data.data(), data.size())); }

HashString hash_compute(std::span<const u8> data, unsigned functions) {
    HashString hash;
    if (is_selected(functions, HASH_CRC)) {
        hash_data_insert_crc(hash, compute_crc32(data));
    }
    if (is_selected(functions, HASH_SHA1)) {
        hash_data_insert_binary_checksum(hash, HASH_SHA1, digest_of<Sha1>(data));
    }
    if (is_selected(functions, HASH_MD5)) {
        hash_data_insert_binary_checksum(hash, HASH_MD5, digest_of<Md5>(data));
    }
    return hash;
}

const char* hash_function_name(HashFunction function) { return info_of(function).name; }

bool hash_data_has_checksum(std::string_view hash, HashFunction function) {
    return find_field(hash, function).has_value();
}

bool hash_data_has_info(std::string_view hash, HashMark mark) {
    return hash.find(mark == HashMark::NO_DUMP ? NO_DUMP_MARK : BAD_DUMP_MARK) != hash.npos;
}

// Malformed fields count too. A hash without checksums gives 0, which is_selected reads as every
// function.
unsigned hash_data_used_functions(std::string_view hash) {
    unsigned functions = 0;
    for (const HashFunction function : HASH_FUNCTIONS) {
        if (hash_data_has_checksum(hash, function)) {
            functions |= function;
        }
    }
    return functions;
}

// One differing checksum settles the matter, whatever the others say. If a has CRC and SHA1 and b
// only the same CRC, the result is PARTLY_COMPARABLE. With no selected function in common, as with
// two empty strings, it is DIFFERENT. The dump marks play no part.
HashMatch hash_data_compare(std::string_view a, std::string_view b, unsigned functions) {
    bool compared = false;
    bool one_sided = false;
    for (const HashFunction function : HASH_FUNCTIONS) {
        if (!is_selected(functions, function)) {
            continue;
        }
        const auto field_a = find_field(a, function);
        const auto field_b = find_field(b, function);
        if (field_a && field_b) {
            if (!same_digits(*field_a, *field_b, info_of(function).digits)) {
                return HashMatch::DIFFERENT;
            }
            compared = true;
        } else if (field_a || field_b) {
            one_sided = true;
        }
    }
    if (!compared) {
        return HashMatch::DIFFERENT;
    }
    return one_sided ? HashMatch::PARTLY_COMPARABLE : HashMatch::EQUAL;
}

// A partial match counts as equal.
bool hash_data_is_equal(std::string_view a, std::string_view b, unsigned functions) {
    return hash_data_compare(a, b, functions) != HashMatch::DIFFERENT;
}

bool hash_data_is_malformed(std::string_view hash, HashFunction function) {
    const auto field = find_field(hash, function);
    const std::size_t digits = info_of(function).digits;
    // The index is reached only when a non-hex character stands exactly at `digits`, so it lies
    // within the field. "c:1234#" stops at 4 instead of 8 and is malformed; an absent field is
    // not.
    return field && (field->find_first_not_of(HEX_DIGITS) != digits || (*field)[digits] != '#');
}

std::optional<std::string> hash_data_extract_printable_checksum(std::string_view hash, HashFunction function) {
    const auto field = find_field(hash, function);
    if (!field) {
        return std::nullopt;
    }
    // The zeros remain when the field is malformed, so callers get either nothing or exactly the
    // right number of valid lower-case digits.
    std::string digits(info_of(function).digits, '0');
    if (!hash_data_is_malformed(hash, function)) {
        std::ranges::transform(field->substr(0, digits.size()), digits.begin(), to_lower);
    }
    return digits;
}

std::optional<std::vector<u8>> hash_data_extract_binary_checksum(std::string_view hash, HashFunction function) {
    const auto digits = hash_data_extract_printable_checksum(hash, function);
    if (!digits) {
        return std::nullopt;
    }
    std::vector<u8> bytes(digits->size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char* pair = digits->data() + 2 * i;
        // The result needs no check, as the digits are known to be hex.
        std::from_chars(pair, pair + 2, bytes[i], 16);
    }
    return bytes;
}

std::optional<u32> hash_data_extract_crc(std::string_view hash) {
    const auto digits = hash_data_extract_printable_checksum(hash, HASH_CRC);
    if (!digits) {
        return std::nullopt;
    }
    // Eight valid digits neither make stoul throw nor overflow 32 bits. A malformed field gives 0,
    // an absent one no value.
    return static_cast<u32>(std::stoul(*digits, nullptr, 16));
}

// The checksum's length is not checked: it must be half the function's digits, or the field will
// read as malformed.
void hash_data_insert_binary_checksum(HashString& hash, HashFunction function, std::span<const u8> checksum) {
    const std::string_view prefix = info_of(function).prefix;
    std::string field(prefix);
    for (const u8 byte : checksum) {
        field += HEX_DIGITS[byte >> 4];
        field += HEX_DIGITS[byte & 0x0F];
    }
    field += '#';

    const std::size_t start = hash.find(prefix);
    if (start == hash.npos) {
        hash += field;
    } else {
        // Without a closing '#', the field runs to the end of the string. Capping npos matters
        // when start is 0, where npos + 1 would wrap to 0 and nothing would be replaced. The count
        // may pass the end by one, which replace allows.
        const std::size_t end = std::min(hash.find('#', start), hash.size());
        hash.replace(start, end - start + 1, field);
    }
}

void hash_data_insert_crc(HashString& hash, u32 crc) {
    // The highest byte goes first, so 0x1234ABCD is written as "c:1234abcd#".
    const u8 bytes[] = {u8(crc >> 24), u8(crc >> 16), u8(crc >> 8), u8(crc)};
    hash_data_insert_binary_checksum(hash, HASH_CRC, bytes);
}

// Gives text such as "CRC(1234abcd) SHA1(...)", in the order of HASH_FUNCTIONS; a malformed field
// shows as zeros.
std::string hash_data_print(std::string_view hash, unsigned functions) {
    std::string text;
    for (const HashFunction function : HASH_FUNCTIONS) {
        const auto digits = hash_data_extract_printable_checksum(hash, function);
        if (digits && is_selected(functions, function)) {
            text += text.empty() ? "" : " ";
            text += std::string(info_of(function).label) + '(' + *digits + ')';
        }
    }
    return text;
}

// Takes marks and fields off the front until nothing is left, so an empty string passes and any
// stray character fails.
bool hash_verify_string(std::string_view text) {
    while (!text.empty()) {
        if (text.starts_with(NO_DUMP_MARK) || text.starts_with(BAD_DUMP_MARK)) {
            text.remove_prefix(NO_DUMP_MARK.size());
            continue;
        }
        const FunctionInfo* info = std::ranges::find(FUNCTIONS, text.substr(0, 2), &FunctionInfo::prefix);
        if (info == std::end(FUNCTIONS)) {
            return false;
        }
        text.remove_prefix(info->prefix.size());
        const std::size_t digits = text.find_first_not_of(HEX_DIGITS);
        // If the digits run to the end of the text, npos exceeds every digit count and the first
        // test returns before text[digits] is read.
        if (digits > info->digits || text[digits] != '#') {
            return false;
        }
        text.remove_prefix(digits + 1);
    }
    return true;
}
