// Decoding of Unicode text, and plainer stand-ins for characters that old keyboards lack.
#include "input/unicode.h"

#include "input/port_definitions.h"

#include <bit>

namespace {

// Maps the characters from first to last, both included, to one text, so that À to Å need a single
// entry. The text views a string literal, which outlives every use of the table.
struct StandIn {
    char32_t first;
    char32_t last;
    std::u32string_view text;
};

constexpr StandIn one(char32_t character, std::u32string_view text) { return {character, character, text}; }

// clang-format off
constexpr StandIn stand_ins[] = {
    one(U'\t', U"    "), one(0xA0, U" "), one(U'¡', U"!"), one(U'¦', U"|"), one(U'©', U"(c)"), one(U'«', U"<<"),
    one(U'®', U"(r)"), one(U'»', U">>"), one(U'¼', U"1/4"), one(U'½', U"1/2"), one(U'¾', U"3/4"), one(U'¿', U"?"),

    {U'À', U'Å', U"A"}, one(U'Æ', U"AE"), one(U'Ç', U"C"), {U'È', U'Ë', U"E"}, {U'Ì', U'Ï', U"I"}, one(U'Ð', U"D"),
    one(U'Ñ', U"N"), {U'Ò', U'Ö', U"O"}, one(U'×', U"X"), one(U'Ø', U"O"), {U'Ù', U'Ü', U"U"}, one(U'Ý', U"Y"),
    one(U'ß', U"SS"),
    {U'à', U'å', U"a"}, one(U'æ', U"ae"), one(U'ç', U"c"), {U'è', U'ë', U"e"}, {U'ì', U'ï', U"i"}, one(U'ð', U"d"),
    one(U'ñ', U"n"), {U'ò', U'ö', U"o"}, one(U'ø', U"o"), {U'ù', U'ü', U"u"}, one(U'ý', U"y"), one(U'ÿ', U"y"),

    {0x2010, 0x2015, U"-"}, {0x2018, 0x201B, U"'"}, {0x201C, 0x201F, U"\""},
    one(0x2024, U"."), one(0x2025, U".."), one(0x2026, U"..."),
    one(0x2047, U"??"), one(0x2048, U"?!"), one(0x2049, U"!?"),

    one(typed_key(KEYCODE_DEL), U"\b"), one(typed_key(KEYCODE_HOME), U"\f"),
};
// clang-format on

/// Takes one character from the front of `text`.
char32_t take_utf8(std::string_view& text) {
    // By the length of the sequence: anything below this has a shorter form.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

    // The text must not be empty. At least this byte is taken on each call, malformed or not,
    // which is what ends the loop in decode_utf8.
    const u8 lead = text.front();
    text.remove_prefix(1);
    // The leading one bits give the length: 0xC3 gives 2, ASCII gives 0, and 1 marks a
    // continuation byte with no lead.
    const size_t length = std::countl_one(lead);
    if (length == 0) return lead;
    // Also keeps length within the table below: 0xFE and 0xFF would give 7 and 8.
    if (length == 1 || length >= std::size(smallest)) return U'?';

    // Keeps the lead's payload bits: 0xC3 leaves 3, and a following 0xA9 makes 3 << 6 | 0x29,
    // which is 0xE9.
    char32_t character = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        // The byte that breaks the sequence stays in the text and is decoded by the next call, so
        // 0xC3 0x41 gives "?A".
        if (text.empty() || (text.front() & 0xC0) != 0x80) return U'?';
        character = character << 6 | (text.front() & 0x3F);
        text.remove_prefix(1);
    }
    // Refuses overlong forms: 0xC0 0x80 decodes to 0, below the 0x80 that two bytes must reach.
    return character < smallest[length] ? U'?' : character;
}

bool is_high_surrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
bool is_low_surrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

char32_t take_utf16(std::u16string_view& text) {
    const char16_t first = text.front();
    text.remove_prefix(1);
    if (!is_high_surrogate(first)) return is_low_surrogate(first) ? U'?' : first;
    if (text.empty()) return U'?';

    const char16_t second = text.front();
    text.remove_prefix(1);
    // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10 | 0x200), which is
    // 0x1F600.
    return is_low_surrogate(second) ? 0x10000 + ((first & 0x3FF) << 10 | (second & 0x3FF)) : U'?';
}

} // namespace

std::u32string decode_utf8(std::string_view text) {
    std::u32string decoded;
    while (!text.empty()) decoded += take_utf8(text);
    return decoded;
}

std::u32string decode_utf16(std::u16string_view text) {
    std::u32string decoded;
    while (!text.empty()) decoded += take_utf16(text);
    return decoded;
}

std::u32string plainer_text(char32_t character) {
    // Takes one step only: é gives "e", and a second call on that gives "E".
    if (character >= U'a' && character <= U'z') return {character - U'a' + U'A'};
    for (const StandIn& stand_in : stand_ins) {
        if (character >= stand_in.first && character <= stand_in.last) return std::u32string(stand_in.text);
    }
    return {};
}
