// The table of keywords for control codes and port types.
#include "input/keywords.h"

#include "base/text.h"
#include "input/control_tables.h"

using namespace control_tables;

// Makes the list that links each keyword to a number and to the kind of thing the number means.
// input_keywords builds it on the first call, control codes first and port types after them, and
// hands out the same list from then on. The word tables here hold no codes, so their order must be
// that of the codes they name, while the rows from control_tables.h bring their types along. The
// host's list is separate and stays empty until one is installed.
std::span<const InputKeywordEntry> osd_input_keywords;

namespace {

// clang-format off
constexpr const char* key_words[KEYBOARD_CODE_COUNT] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0_PAD", "1_PAD", "2_PAD", "3_PAD", "4_PAD",
    "5_PAD", "6_PAD", "7_PAD", "8_PAD", "9_PAD", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11",
    "F12", "ESC", "TILDE", "MINUS", "EQUALS", "BACKSPACE", "TAB", "OPENBRACE", "CLOSEBRACE", "ENTER", "COLON",
    "QUOTE", "BACKSLASH", "BACKSLASH2", "COMMA", "STOP", "SLASH", "SPACE", "INSERT", "DEL", "HOME", "END", "PGUP",
    "PGDN", "LEFT", "RIGHT", "UP", "DOWN", "SLASH_PAD", "ASTERISK", "MINUS_PAD", "PLUS_PAD", "DEL_PAD", "ENTER_PAD",
    "PRTSCR", "PAUSE", "LSHIFT", "RSHIFT", "LCONTROL", "RCONTROL", "LALT", "RALT", "SCRLOCK", "NUMLOCK", "CAPSLOCK",
    "LWIN", "RWIN", "MENU",
};

// In the order of a joystick's codes from JOYCODE_1_LEFT on, as add_codes numbers the words by
// position.
constexpr const char* joystick_words[CODES_PER_JOYSTICK] = {
    "LEFT", "RIGHT", "UP", "DOWN", "BUTTON1", "BUTTON2", "BUTTON3", "BUTTON4", "BUTTON5", "BUTTON6", "BUTTON7",
    "BUTTON8", "BUTTON9", "BUTTON10", "START", "SELECT",
};
// clang-format on

using Keywords = std::vector<InputKeywordEntry>;

void add_codes(Keywords& table) {
    const auto add = [&](const std::string& name, ControlCode code) {
        table.push_back({name, KeywordKind::CODE, code});
    };

    // A word's index is its code: "A" is 0 and, after the 26 letters, "0" is 26.
    for (ControlCode key = 0; key < KEYBOARD_CODE_COUNT; ++key) add(strprintf("KEYCODE_%s", key_words[key]), key);
    for (int joystick = 1; joystick <= MAX_PLAYERS; ++joystick) {
        // Each joystick starts again from its own first code, so "JOYCODE_2_BUTTON1" is four past
        // joystick 2's LEFT.
        ControlCode code = joystick_code(joystick, JOYCODE_1_LEFT);
        for (const char* word : joystick_words) add(strprintf("JOYCODE_%d_%s", joystick, word), code++);
    }
    for (int i = 0; i < 3; ++i) add(strprintf("MOUSECODE_1_BUTTON%d", i + 1), MOUSECODE_1_BUTTON1 + i);
    add("KEYCODE_NONE", CODE_NONE);
    add("CODE_NONE", CODE_NONE);
    add("CODE_OTHER", CODE_OTHER);
    add("CODE_DEFAULT", CODE_DEFAULT);
    add("CODE_PREVIOUS", CODE_PREVIOUS);
    add("CODE_NOT", CODE_NOT);
    add("CODE_OR", CODE_OR);
    // These short forms share their values with the words above. They come later, so a search by
    // value from the top meets "CODE_NOT" before "!".
    add("!", CODE_NOT);
    add("|", CODE_OR);
}

void add_port_types(Keywords& table) {
    const auto add = [&](const std::string& name, PortType type) {
        table.push_back({name, KeywordKind::PORT_TYPE, type});
    };
    const auto add_for_player = [&](const PlayerControl& control, int player) {
        add(strprintf("P%d_%s", player, control.keyword), port_type_for_player(control.type, player));
    };
    // Gives each player two keywords, such as "P2_DIAL" and "P2_DIAL_EXT". Both have the same
    // value, and only the kind tells the increment keys from the others.
    const auto add_analog = [&](const PlayerControl& control) {
        for (int player = 1; player <= MAX_PLAYERS; ++player) {
            add_for_player(control, player);
            // The new entry is complete before push_back can move the rows, so it can be made from
            // the last one.
            table.push_back({table.back().name + "_EXT", KeywordKind::ANALOG_INCREMENT, table.back().value});
        }
    };

    for (const UiFunction& function : ui_functions) add(function.keyword, function.type);
    for (int number = 1; number <= MAX_PLAYERS; ++number) add(strprintf("START%d", number), start_type(number));
    for (int number = 1; number <= MAX_PLAYERS; ++number) add(strprintf("COIN%d", number), coin_type(number));
    for (int i = 0; i < SERVICE_BUTTONS; ++i) add(strprintf("SERVICE%d", i + 1), SERVICE1 + i);
    add("TILT", TILT);
    for (int player = 1; player <= MAX_PLAYERS; ++player) {
        for (const PlayerControl& control : digital_controls) add_for_player(control, player);
    }
    for (const PlayerControl& control : pedal_controls) add_analog(control);
    for (const PlayerControl& control : axis_controls) add_analog(control);
    // The name is left null, as add_for_player reads only the type and keyword. "P2_START" has a
    // type of its own, apart from that of "START2".
    for (int player = 1; player <= MAX_PLAYERS; ++player) add_for_player({P1_START, "START"}, player);
    for (int player = 1; player <= MAX_PLAYERS; ++player) add_for_player({P1_SELECT, "SELECT"}, player);
    for (PortType type = OSD_1; type <= OSD_4; ++type) add(strprintf("OSD_%u", type - OSD_1 + 1), type);
    add("UNKNOWN", UNKNOWN);
    add("END", END);
}

} // namespace

std::span<const InputKeywordEntry> input_keywords() {
    // A static local is initialised once, even if several threads make the first call together,
    // and nothing changes the vector afterwards.
    static const Keywords keywords = [] {
        Keywords table;
        add_codes(table);
        add_port_types(table);
        return table;
    }();
    return keywords;
}
