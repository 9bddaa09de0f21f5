// Formatting, comparing and cutting text.
#include "base/text.h"

#include <algorithm>
#include <cstdio>

namespace {

// Bytes from 0x80 up match neither range, so UTF-8 sequences pass through case changes and
// comparisons untouched.
char lower_letter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper_letter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string converted(std::string_view text, char (*convert)(char)) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), convert);
    return result;
}

/// The length of the UTF-8 sequence that starts `text`, or 0 where it is none.
std::size_t utf8_length(std::string_view text) {
    const auto byte = [&](std::size_t at) { return static_cast<u8>(text[at]); };
    const u8 lead = byte(0);
    // 0x80-0xC1 give 0: continuation bytes, and the leads 0xC0 and 0xC1 that could only begin
    // overlong forms. 0xF5 and above fall into the 3-byte case here, and the next line turns them
    // away.
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
    for (std::size_t at = 1; at < length; ++at)
        if ((byte(at) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points beyond U+10FFFF are no UTF-8.
    const u8 second = byte(1);
    // The second byte alone decides: E0 9F BF would be U+07FF, which fits two bytes, ED A0 80 is
    // U+D800 and F4 90 80 80 is U+110000.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

} // namespace

std::string printable(std::string_view text) {
    constexpr char DIGITS[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const u8 byte = static_cast<u8>(text[at]);
        if (byte < 0x20 || byte == 0x7F) {
            result += {'\\', 'x', DIGITS[byte >> 4], DIGITS[byte & 15]};
            ++at;
        } else if (byte < 0x80) {
            result += text[at++];
        } else if (const std::size_t length = utf8_length(text.substr(at)); length == 0) {
            // Only one byte is consumed, so the scan resumes at the very next one: a cut-off E2 82
            // keeps E2 and writes 82 as \x82.
            if (byte < 0xA0)
                result += {'\\', 'x', DIGITS[byte >> 4], DIGITS[byte & 15]};
            else
                result += text[at];
            ++at;
        } else if (byte == 0xC2 && static_cast<u8>(text[at + 1]) < 0xA0) {
            // After a lead of C2 the second byte equals the code point: C2 9B is U+009B.
            const u8 code = static_cast<u8>(text[at + 1]);
            result += {'\\', 'u', '0', '0', DIGITS[code >> 4], DIGITS[code & 15]};
            at += 2;
        } else {
            result += text.substr(at, length);
            at += length;
        }
    }
    return result;
}

std::string vstrprintf(const char* format, std::va_list arguments) {
    std::va_list trial;
    // Measuring uses up a va_list, so it runs on a copy and leaves `arguments` at its start for
    // the real pass.
    va_copy(trial, arguments);
    const int length = format ? std::vsnprintf(nullptr, 0, format, trial) : 0;
    va_end(trial);
    if (length <= 0) return {};

    std::string text(length, '\0');
    // The extra byte is the terminator, which lands on the string's own closing null.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

std::string strprintf(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = vstrprintf(format, arguments);
    va_end(arguments);
    return text;
}

std::string to_lower(std::string_view text) { return converted(text, lower_letter); }
std::string to_upper(std::string_view text) { return converted(text, upper_letter); }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, lower_letter, lower_letter);
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view white = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(white);
    if (first == text.npos) return {};
    // A character that is not white exists here, so the second search cannot fail: " ab " gives 2
    // - 1 + 1 = 2 characters.
    return text.substr(first, text.find_last_not_of(white) - first + 1);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    // The fields are views into the caller's text, which must outlive them.
    for (std::size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1))
        fields.push_back(text.substr(0, end));
    // The rest after the last separator is a field too: "a,,b" gives three, "a," two, and empty
    // text one empty field.
    fields.push_back(text);
    return fields;
}
