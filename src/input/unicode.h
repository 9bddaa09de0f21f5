// Decoding of Unicode text, and plainer stand-ins for characters that old keyboards lack.
#pragma once

#include <string>
#include <string_view>

/// What is malformed becomes '?'.
std::u32string decode_utf8(std::string_view text);
std::u32string decode_utf16(std::u16string_view text);

/// "e" for an accented e, "A" for 'a', "1/2" for the fraction; empty for a character without one.
std::u32string plainer_text(char32_t character);
