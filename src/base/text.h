// Formatting, comparing and cutting text.
#pragma once

#include "base/types.h"

#include <cstdarg>
#include <span>
#include <string>
#include <string_view>
#include <vector>

[[gnu::format(printf, 1, 2)]] std::string strprintf(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string vstrprintf(const char* format, std::va_list arguments);

// Case is that of ASCII, whatever the locale.
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

/// Without the white space at both ends.
std::string_view trim(std::string_view text);

/// Text that came from outside (a file's name, an archive member's, an option's value, a name in a header) as it may
/// be shown on a terminal: each control character is written as an escape such as \x1b, so that the text cannot move
/// the cursor, retitle the window or start a line of its own. That is C0 and DEL, and C1 both as a byte 0x80-0x9F
/// outside a UTF-8 sequence (\x9b) and as the UTF-8 of U+0080-U+009F (\u009b). Other text, UTF-8 included, stays.
std::string printable(std::string_view text);

/// The fields between separators, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator);

inline std::string_view as_text(std::span<const u8> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline std::span<const u8> as_bytes(std::string_view text) {
    return {reinterpret_cast<const u8*>(text.data()), text.size()};
}
