// Typing a line of text on the host's keyboard.
#include "ui/text_entry.h"

#include "input/codes.h"
#include "ui/page.h"

namespace {

constexpr char CONFIRM = '\r';
constexpr char CLEAR = 0x19;
constexpr char ESCAPE = 0x1B;
constexpr char RUB_OUT = 0x7F;

struct KeyCharacters {
    ControlCode key = CODE_NONE;
    char plain = 0;
    char shifted = 0;
    char control = 0;
};

constexpr KeyCharacters other_keys[] = {
    {KEYCODE_OPENBRACE, '[', '{', 0x1B},
    {KEYCODE_BACKSLASH, '\\', '|', 0x1C},
    {KEYCODE_CLOSEBRACE, ']', '}', 0x1D},
    {KEYCODE_TILDE, '^', '~', 0x1E},
    {KEYCODE_BACKSPACE, RUB_OUT, RUB_OUT, 0x1F},
    {KEYCODE_COLON, ':', ';'},
    {KEYCODE_EQUALS, '=', '+'},
    {KEYCODE_MINUS, '-', '_'},
    {KEYCODE_STOP, '.', '<'},
    {KEYCODE_COMMA, ',', '>'},
    {KEYCODE_SLASH, '/', '?'},
    {KEYCODE_ENTER, CONFIRM, CONFIRM, CONFIRM},
};

KeyCharacters characters_of(ControlCode key) {
    constexpr char shifted_digits[] = ")!\"#$%^&*(";
    if (key <= KEYCODE_Z) return {key, char('a' + key), char('A' + key), char(1 + key)};
    if (key <= KEYCODE_9) return {key, char('0' + key - KEYCODE_0), shifted_digits[key - KEYCODE_0]};
    for (const KeyCharacters& characters : other_keys) {
        if (characters.key == key) return characters;
    }
    return {};
}

char read_character() {
    const KeyCharacters characters = characters_of(code_read_async());
    if (control_pressed()) return characters.control;
    return shift_pressed() ? characters.shifted : characters.plain;
}

bool is_allowed(char character, TextKind kind) {
    // A name may be a path, as "./other.dsk" or "disks/other.dsk", where '/' would be refused as ':' and the backslash
    // are: a typed name is looked for in the software folders unless it is a path, and a path is how it reaches any
    // other file, or one in a folder below them.
    constexpr std::string_view not_in_file_names = "\"*+:;<=>?\\`|";
    if (kind == TextKind::ANY) return character != 0 && character != ESCAPE;
    return character == 0x15 || (character >= ' ' && not_in_file_names.find(character) == not_in_file_names.npos);
}

} // namespace

TextEntry start_text_entry(std::string text, size_t capacity, TextKind kind) {
    code_consume_all();
    page_claim_keyboard();
    return {std::move(text), capacity, kind};
}

bool continue_text_entry(TextEntry& entry) {
    page_claim_keyboard();
    const char character = read_character();
    if (character == CONFIRM) return true;

    if (character == CLEAR) {
        entry.text.clear();
    } else if (character == RUB_OUT) {
        if (!entry.text.empty()) entry.text.pop_back();
    } else if (entry.text.size() < entry.capacity && is_allowed(character, entry.kind)) {
        entry.text += character;
    }
    return false;
}
