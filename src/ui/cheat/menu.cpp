// What the cheat menus are made of.
#include "ui/cheat/menu.h"

#include "base/text.h"
#include "input/codes.h"
#include "input/sequences.h"
#include "ui/draw.h"
#include "video/artwork.h"

#include <cstdlib>
#include <list>

namespace cheat {
namespace {

// A name or comment that is edited has no limit on the machine; here every text stops at 254 characters, as the
// cheat file gives back at most 255 of a name or description, so that what is saved is what comes back.
constexpr std::size_t LONGEST_TEXT = 254;
constexpr char BACKSPACE = '\b';

struct OpenPage {
    Page run;
    int page_value;
};

struct Acceleration {
    PortType type = 0;
    int speed = 0;
    int frames_left = 0; ///< at this speed
};

struct {
    std::list<OpenPage> pages; ///< a running page may open another, and must stay where it is
    bool editing = false;
    Acceleration held;
} state;

struct KeyCharacters {
    ControlCode key;
    char plain, shifted;
};

constexpr KeyCharacters other_keys[] = {
    {KEYCODE_0_PAD, '0', '0'},     {KEYCODE_TILDE, '`', '~'},     {KEYCODE_MINUS, '-', '_'},
    {KEYCODE_EQUALS, '=', '+'},    {KEYCODE_OPENBRACE, '[', '{'}, {KEYCODE_CLOSEBRACE, ']', '}'},
    {KEYCODE_COLON, ';', ':'},     {KEYCODE_QUOTE, '\'', '"'},    {KEYCODE_BACKSLASH, '\\', '|'},
    {KEYCODE_COMMA, ',', '<'},     {KEYCODE_STOP, '.', '>'},      {KEYCODE_SLASH, '/', '?'},
    {KEYCODE_SPACE, ' ', ' '},     {KEYCODE_SLASH_PAD, '/', '/'}, {KEYCODE_ASTERISK, '*', '*'},
    {KEYCODE_MINUS_PAD, '-', '-'}, {KEYCODE_PLUS_PAD, '+', '+'},  {KEYCODE_BACKSPACE, BACKSPACE, BACKSPACE},
};

/// 0 when no key that has one was pressed. Other keys are left to whoever reads them: the machine reads new presses
/// until one gives a character, and so takes the press of every key that comes before it, the select and cursor keys
/// among them, from whatever would read that key next.
char ReadKeyAsCharacter() {
    const bool shifted = shift_pressed();
    for (int letter = 0; letter < 26; ++letter)
        if (code_pressed_memory(KEYCODE_A + letter)) return static_cast<char>((shifted ? 'A' : 'a') + letter);
    for (int digit = 0; digit < 10; ++digit)
        if (code_pressed_memory(KEYCODE_0 + digit)) return (shifted ? ")!@#$%^&*(" : "0123456789")[digit];
    for (const KeyCharacters& other : other_keys)
        if (code_pressed_memory(other.key)) return shifted ? other.shifted : other.plain;
    return 0;
}

int up_or_down(PortType up, PortType down) {
    const bool downward = RepeatWithAcceleration(down, MENU_REPEAT_SPEED);
    return downward - RepeatWithAcceleration(up, MENU_REPEAT_SPEED);
}

/// True when the selection moved.
bool move_selection(const Menu& menu, int& selected) {
    const int count = static_cast<int>(menu.lines.size());
    const int step = up_or_down(UI_UP, UI_DOWN), turn = menu.pages ? up_or_down(UI_PAN_UP, UI_PAN_DOWN) : 0;
    selected = wrapped(selected + step, count);
    for (int passed = 0; step && menu.lines[selected].passed_over && passed < page_height() / 2; ++passed)
        selected = wrapped(selected + step, count);
    selected = std::clamp(selected + turn * page_height(), 0, count - 1);
    return step || turn;
}

} // namespace

Line& Menu::add(std::string text, std::optional<std::string> value) {
    return lines.emplace_back(Line{.item = {std::move(text), std::move(value)}});
}

void Menu::add_switch(std::string text, bool& flag, const char* off, const char* on) {
    add(std::move(text), !on ? on_off(flag) : flag ? on : off).adjust = [&flag](int) { flag = !flag; };
}

void Menu::add_choice(std::string text, int& choice, std::span<const char* const> names) {
    add(std::move(text), names[choice]).adjust = [&choice, names](int direction) {
        choice = wrapped(choice + direction, names.size());
    };
}

int Menu::run(Bitmap& bitmap, int page_value) {
    add(ui_getstring(last_line)).keys = last_line_keys;
    int selected = MenuCursor(page_value, lines.size()).selected;

    std::vector<MenuItem> items;
    for (const Line& line : lines) items.push_back(line.item);
    state.editing &= lines[selected].edit != nullptr;
    items[selected].inverse |= state.editing;
    ui_displaymenu(bitmap, items, selected, lines[selected].adjust ? MARKERS_BOTH : MARKERS_NONE);

    if (move_selection(*this, selected)) state.editing = false;
    const Line& line = lines[selected];
    const bool chosen = input_ui_pressed(UI_SELECT);

    // One key a frame: what it does may leave the other lines' references behind.
    if (const int direction = left_or_right(repeat_speed)) {
        state.editing = false;
        if (line.adjust) line.adjust(direction);
    } else if (state.editing) {
        page_claim_keyboard();
        const bool cancelled = input_ui_pressed(UI_CANCEL);
        if (!chosen) line.edit();
        state.editing &= !chosen && !cancelled;
    } else if (chosen && line.edit) {
        state.editing = true;
        page_claim_keyboard();
        code_consume_all();
    } else if (chosen && line.choose) {
        line.choose();
    } else if (line.keys) {
        line.keys();
    }
    return page_result(selected + 1, chosen && &line == &lines.back());
}

void open_page(Page page, int page_value) { state.pages.push_back({std::move(page), page_value}); }

int run_pages(Bitmap& bitmap, int page_value, MenuPage first_page) {
    if (state.pages.empty()) {
        const int result = first_page(bitmap, page_value);
        if (result < PAGE_ENTERED) state.pages.clear();
        return result;
    }

    const auto page = std::prev(state.pages.end());
    const int result = page->page_value = page->run(bitmap, page->page_value);
    if (result >= PAGE_ENTERED) return page_value;
    state.editing = false;
    state.pages.erase(result == PAGE_CLOSE ? state.pages.begin() : page, state.pages.end());
    return result == PAGE_CLOSE ? PAGE_CLOSE : page_value;
}

void end_editing() { state.editing = false; }

void reset_menus() {
    state = {};
    page_memory = {};
}

bool show_dialog(Bitmap& bitmap, const std::string& text) {
    ui_displaymessagewindow(bitmap, strprintf("%s\n\t%s %s %s", text.c_str(), ui_getstring(STR_RIGHT_ARROW),
                                              ui_getstring(STR_OK), ui_getstring(STR_LEFT_ARROW)));
    return input_ui_pressed(UI_SELECT);
}

// The documented height is the screen's lines of text less one, which is 0 or less on a screen of two lines or fewer:
// a page key would then move nothing or the wrong way. Here a page is at least one line.
int page_height() { return std::max(artwork_get_screensize().height / (uirotcharheight * 3 / 2) - 1, 1); }

const char* on_off(bool on) { return ui_getstring(on ? STR_ON : STR_OFF); }

std::string text_or_none(const std::string& text) { return text.empty() ? "(none)" : text; }

std::string signed_hex(s32 value, int digits) {
    return strprintf("%s%.*X", value < 0 ? "-" : "", digits, value < 0 ? -u32(value) : u32(value));
}

u32 key_step(int direction) {
    return u32(direction) << (4 * alt_pressed() + 8 * control_pressed() + 16 * shift_pressed());
}

bool RepeatWithAcceleration(PortType type, int base_speed) {
    constexpr int REPEATS_PER_SPEED = 10;
    Acceleration& held = state.held;
    if (!seq_pressed(input_port_type_seq(type))) {
        if (held.type == type) held = {};
    } else if (held.type != type) {
        held = {type, base_speed, base_speed * REPEATS_PER_SPEED};
    } else if (--held.frames_left <= 0) {
        held = {type, std::max(held.speed / 2, 1), held.speed * REPEATS_PER_SPEED};
    }
    return input_ui_pressed_repeat(type, held.type == type ? held.speed : base_speed);
}

int left_or_right(int base_speed) {
    const bool right = RepeatWithAcceleration(UI_RIGHT, base_speed);
    return right - RepeatWithAcceleration(UI_LEFT, base_speed);
}

std::optional<u32> ReadHexDigitKey() {
    for (u32 digit = 0; digit < 10; ++digit)
        if (code_pressed_memory(KEYCODE_0 + digit) || code_pressed_memory(KEYCODE_0_PAD + digit)) return digit;
    for (u32 digit = 10; digit < 16; ++digit)
        if (code_pressed_memory(KEYCODE_A + digit - 10)) return digit;
    return std::nullopt;
}

u32 EditHexValue(u32 value) {
    const std::optional<u32> digit = ReadHexDigitKey();
    return digit ? value << 4 | *digit : value;
}

s8 EditSignedHexValue(s8 value) {
    if (code_pressed_memory(KEYCODE_MINUS)) return static_cast<s8>(-value);
    const int magnitude = low_byte(EditHexValue(std::abs(value)));
    return static_cast<s8>(value < 0 ? -magnitude : magnitude);
}

int EditDecimalValue(int value, int minimum, int maximum) {
    const char key = ReadKeyAsCharacter();
    if (key >= '0' && key <= '9') value = value * 10 + (key - '0');
    if (key == '-') value = -value;
    if (key == BACKSPACE) value /= 10;
    return std::clamp(value, minimum, maximum);
}

void EditText(std::string& text) {
    const char key = ReadKeyAsCharacter();
    if (key == BACKSPACE && !text.empty()) text.pop_back();
    if (key >= ' ' && text.size() < LONGEST_TEXT) text += key;
}

} // namespace cheat
