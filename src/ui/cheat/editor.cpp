// The cheat editor: a line for each field that counts in each of a cheat's actions.
#include "base/text.h"
#include "core/regions.h"
#include "input/codes.h"
#include "input/sequences.h"
#include "ui/cheat/access.h"
#include "ui/cheat/database.h"
#include "ui/cheat/menu.h"
#include "ui/cheat/watches.h"

namespace cheat {
namespace {

// clang-format off
constexpr const char* key_names[KEYBOARD_CODE_COUNT] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "ESC", "~", "-", "=", "BACKSPACE", "TAB", "[", "]", "ENTER", ":", "'", "\\", "\\", ",", ".", "/", "SPACE",
    "INS", "DEL", "HOME", "END", "PGUP", "PGDN", "LEFT", "RIGHT", "UP", "DOWN",
    "[/]", "[*]", "[-]", "[+]", "[DEL]", "[ENT]", "PTSCR", "PAUSE",
    "LSHIFT", "RSHIFT", "LCONTROL", "RCONTROL", "LALT", "RALT", "SCRLLK", "NUMLK", "CAPSLK", "LWIN", "RWIN", "MENU",
};

constexpr const char* name_templates[] = {
    "Infinite Lives", "Infinite Lives PL1", "Infinite Lives PL2",
    "Infinite Time", "Infinite Time PL1", "Infinite Time PL2",
    "Invincibility", "Invincibility PL1", "Invincibility PL2",
    "Infinite Energy", "Infinite Energy PL1", "Infinite Energy PL2",
    "Select next level", "Select current level",
    "Infinite Ammo", "Infinite Ammo PL1", "Infinite Ammo PL2",
    "Infinite Bombs", "Infinite Bombs PL1", "Infinite Bombs PL2",
    "Infinite Smart Bombs", "Infinite Smart Bombs PL1", "Infinite Smart Bombs PL2",
    "Select Score PL1", "Select Score PL2", "Drain all Energy Now! PL1", "Drain all Energy Now! PL2",
    "Watch me for good answer", "Infinite", "Always have", "Get", "Lose", "Finish this", "---> <ENTER> To Edit <---",
};
// clang-format on
static_assert(key_names[KEYCODE_MENU] == std::string_view("MENU"));

/// The four kinds, and then the two custom locations that do nothing themselves.
constexpr const char* type_names[] = {"Normal/Delay", "Wait", "Ignore Decrement", "Watch", "Comment", "Select"};
constexpr int TYPE_COMMENT = 4, TYPE_SELECT = 5;

constexpr const char* operation_names[] = {"Write",      "Add/Subtract", "Force Range", "Set/Clear Bits",
                                           "Unused (4)", "Unused (5)",   "Unused (6)",  "Null"};
constexpr const char* location_names[] = {"Normal",           "Region",     "Mapped Memory", "Custom",
                                          "Relative Address", "Unused (5)", "Unused (6)",    "Unused (7)"};
constexpr const char* prefill_names[] = {"None", "FF", "00", "01"};
constexpr const char* length_names[] = {"8 Bit", "16 Bit", "24 Bit", "32 Bit"};

int type_of(const CheatAction& action) {
    return action.is_custom(CUSTOM_COMMENT)  ? TYPE_COMMENT
           : action.is_custom(CUSTOM_SELECT) ? TYPE_SELECT
                                             : action[KIND];
}

void step_type(CheatAction& action, int direction) {
    const int from = type_of(action), to = wrapped(from + direction, std::size(type_names));
    if (from >= TYPE_COMMENT || to >= TYPE_COMMENT) {
        action.set(LOCATION, to >= TYPE_COMMENT ? AT_CUSTOM : AT_CPU);
        action.set(PARAMETER, to == TYPE_SELECT ? CUSTOM_SELECT : CUSTOM_COMMENT);
    }
    action.set(KIND, to >= TYPE_COMMENT ? int{KIND_NORMAL} : to);
    action.set(OPERATION_HIGH, to == KIND_WATCH);
    if (to == KIND_WATCH) action.set(OPERATION, OP_NULL);
}

void step_location(CheatAction& action, int direction) {
    const u32 from = action[LOCATION], cpu = action[from == AT_POINTER ? POINTER_CPU : PARAMETER];
    const u32 to = from > AT_POINTER ? wrapped(from + direction, 8) : wrapped(from + direction, AT_POINTER + 1);
    action.set(LOCATION, to);
    if (from > AT_POINTER) return;

    if (to == AT_CUSTOM) {
        action.set(PARAMETER, CUSTOM_EEPROM);
    } else if (from == AT_CUSTOM) {
        action.set(PARAMETER, 0);
    } else if (to == AT_POINTER) {
        action.set(POINTER_BYTES_LESS_ONE, 0);
        action.set(POINTER_CPU, cpu);
    } else {
        action.set(PARAMETER, cpu);
    }
}

/// Adds the lines of one action to the menu.
struct ActionLines {
    Menu& menu;
    CheatAction& action;
    bool is_first;

    /// A field of the type word, which left and right step through.
    void add(const char* label, Field field, std::string value) const {
        menu.add(label, std::move(value)).adjust = [&action = action, field](int direction) {
            action.set(field, action[field] + direction);
        };
    }
    void add_switch(const char* label, Field field) const { add(label, field, on_off(action[field])); }
    void add_number(const char* label, Field field, int plus = 0) const {
        add(label, field, std::to_string(action[field] + plus));
    }

    /// Left and right take the step that the modifier keys choose, and hexadecimal digits can be typed in.
    Line& add_word(const char* label, u32& word, u32 mask, std::string value) const {
        Line& line = menu.add(label, std::move(value));
        line.adjust = [&word, mask](int direction) { word = (word + key_step(direction)) & mask; };
        line.edit = [&word, mask] { word = EditHexValue(word) & mask; };
        return line;
    }

    /// One byte of a word, which is shown and typed `plus` higher than it is kept.
    Line& add_byte(const char* label, u32& word, Field field, std::string value, u32 plus = 0) const {
        Line& line = menu.add(label, std::move(value));
        line.adjust = [&word, field](int direction) { field.set(word, field.of(word) + direction); };
        line.edit = [&word, field, plus] { field.set(word, EditHexValue(field.of(word) + plus) - plus); };
        return line;
    }

    void add_watch_lines() const {
        u32& data = action.file_data;
        add_byte("Watch Size", data, WATCH_COUNT_LESS_ONE, std::to_string(WATCH_COUNT_LESS_ONE.of(data) + 1), 1);
        add_byte("Watch Skip", data, WATCH_SKIP, std::to_string(WATCH_SKIP.of(data)));
        add_byte("Watch Per Line", data, WATCH_PER_LINE, std::to_string(WATCH_PER_LINE.of(data)));
        add_byte("Watch Add Value", data, WATCH_ADD, signed_hex(s8(WATCH_ADD.of(data)), 2)).edit = [&data] {
            WATCH_ADD.set(data, EditSignedHexValue(s8(WATCH_ADD.of(data))));
        };
        add("Watch Format", WATCH_FORMAT, kWatchDisplayTypeStringList[action[WATCH_FORMAT]]);
        add_switch("Watch Label", WATCH_LABEL);
    }

    void add_operation_lines() const {
        menu.add("Operation", operation_names[action.operation()]).adjust = [&action = action](int direction) {
            action.set(OPERATION, action[OPERATION] + direction);
            action.set(OPERATION_HIGH, 0);
        };

        u32& extended = action.extended_data;
        const bool has_extended = action[LOCATION] != AT_POINTER;
        const u32 operation = action.operation(), mask = low_mask(8 * action.bytes());
        // A mask of 0 read from a database becomes all ones whatever the length, as does the mask of a cheat made from
        // a search or a watch. Only the bits of the length take effect, so it is shown in the digits of the length
        // alone, where printed whole it would take eight.
        if (operation == OP_WRITE && has_extended)
            add_word("Mask", extended, mask, strprintf("%.*X", 2 * action.bytes(), extended & mask));
        if (operation == OP_ADD) add("Add/Subtract", INVERSE, action[INVERSE] ? "Subtract" : "Add");
        if (operation == OP_ADD && has_extended)
            add_word(action[INVERSE] ? "Minimum Boundary" : "Maximum Boundary", extended, ALL_BITS,
                     strprintf("%.8X", extended));
        if (operation == OP_FORCE_RANGE && has_extended) {
            add_byte("Range Minimum", extended, RANGE_MINIMUM, strprintf("%.2X", RANGE_MINIMUM.of(extended)));
            add_byte("Range Maximum", extended, RANGE_MAXIMUM, strprintf("%.2X", RANGE_MAXIMUM.of(extended)));
        }
        if (operation == OP_SET_BITS) add("Set/Clear", INVERSE, action[INVERSE] ? "Clear" : "Set");
    }

    void add_data_lines() const {
        add_word("Data", action.file_data, low_mask(8 * action.bytes()),
                 strprintf("%.*X (%d)", 2 * action.bytes(), action.file_data, s32(action.file_data)));
        add_switch("User Select", USER_SELECT);
        if (action[USER_SELECT]) {
            add_number("Minimum Displayed Value", SHOWN_PLUS_ONE);
            add_number("Minimum Value", MINIMUM);
            add_switch("BCD", BCD);
            menu.add("Prefill", prefill_names[action[PREFILL]]).adjust = [&action = action](int) {
                action.set(PREFILL, ~action[PREFILL]);
            };
        }
        if (!is_first) add_switch("Copy Previous Value", COPY_PREVIOUS);
    }

    void add_location_lines() const {
        add("Byte Length", BYTES_LESS_ONE, length_names[action[BYTES_LESS_ONE]]);
        if (action.bytes() > 1) add("Endianness", SWAPPED, action[SWAPPED] ? "Swap" : "Normal");

        const u32 location = action[LOCATION];
        const std::string custom =
            action.is_custom(CUSTOM_EEPROM) ? "EEPROM" : strprintf("Unused (%d)", action[PARAMETER]);
        menu.add("Location", location == AT_CUSTOM ? custom : location_names[location]).adjust =
            [&action = action](int direction) { step_location(action, direction); };

        const bool on_cpu = location == AT_CPU || location == AT_MAPPED_MEMORY;
        if (on_cpu) add_number("CPU", PARAMETER);
        if (location == AT_REGION) add("Region", PARAMETER, to_upper(region_name(cpu_region(action[PARAMETER]))));
        if (location == AT_POINTER) {
            add_number("CPU", POINTER_CPU);
            add_number("Address Size", POINTER_BYTES_LESS_ONE, 1);
            // The index is only stepped, by left and right: no digits are typed into it.
            add_word("Address Index", action.extended_data, ALL_BITS, signed_hex(s32(action.extended_data), 8)).edit =
                nullptr;
        }
        const MemoryInfo info = on_cpu || location == AT_POINTER ? memory_info(action) : MemoryInfo{};
        add_word("Address", action.address, info.address_mask(),
                 strprintf("%.*X", info.address_digits(), action.address));
    }

    void add_all() const {
        const int type = type_of(action);
        menu.add("Type", type_names[type]).adjust = [&action = action](int direction) { step_type(action, direction); };
        if (type >= TYPE_COMMENT) return;

        if (type == KIND_WATCH) {
            add_watch_lines();
        } else {
            add_switch("One Shot", ONE_SHOT);
            add_switch("Restore Previous Value", RESTORE);
            add_number(type == KIND_IGNORE_DECREMENT ? "Ignore Decrement By" : "Delay", DELAY);
            add_operation_lines();
            if (action.operation() == OP_NULL) return;
            add_data_lines();
        }
        add_location_lines();
    }
};

Line& add_text(Menu& menu, const char* label, std::string& text) {
    Line& line = menu.add(label, text_or_none(text));
    line.edit = [&text] { EditText(text); };
    return line;
}

void add_heading_lines(Menu& menu, CheatRecord& cheat) {
    add_text(menu, "Name", cheat.name).adjust = [&cheat](int direction) {
        page_memory.name_template = wrapped(page_memory.name_template + direction, std::size(name_templates));
        cheat.name = name_templates[page_memory.name_template];
    };
    add_text(menu, "Comment", cheat.comment);

    // A key may be any code that the next press gives, a joystick's too, or any that a database holds. The editor
    // names keys from its table of the keyboard's, which would be read past its end for those; here a code beyond the
    // keyboard is named by its code's own name. Left and right step by one and wrap at the keyboard's ends, so that
    // right from beyond them goes to the first key and left steps down through the codes below.
    std::optional<ControlCode>& key = cheat.activation_key;
    Line& line = menu.add("Activation Key", !key                         ? "(none)"
                                            : *key < KEYBOARD_CODE_COUNT ? key_names[*key]
                                                                         : code_name(*key));
    line.adjust = [&key](int direction) {
        const ControlCode code = key.value_or(0);
        if (direction < 0)
            key = code == 0 ? KEYBOARD_CODE_COUNT - 1 : code - 1;
        else
            key = code + 1 >= KEYBOARD_CODE_COUNT ? 0 : code + 1;
    };
    line.edit = [&key] {
        const bool cancelled = seq_pressed(input_port_type_seq(UI_CANCEL));
        const ControlCode pressed = code_read_async();
        if (!cancelled && pressed == CODE_NONE) return;
        key = cancelled || pressed == KEYCODE_ESC ? std::nullopt : std::optional(pressed);
        end_editing();
    };
}

/// At one of an action's lines, or at one that belongs to none.
void editor_keys(CheatRecord& cheat, std::optional<int> index) {
    if (input_ui_pressed(UI_SAVE_CHEAT)) {
        AppendCheatToDatabase(cheat);
    } else if (input_ui_pressed(UI_WATCH_VALUE)) {
        for (const CheatAction& action : cheat.actions) WatchFromAction(action);
    } else if (input_ui_pressed(UI_ADD_CHEAT) && index) {
        cheat.actions.emplace(cheat.actions.begin() + *index);
    } else if (input_ui_pressed(UI_DELETE_CHEAT) && index && cheat.actions.size() > 1) {
        cheat.actions.erase(cheat.actions.begin() + *index);
    }
}

bool same_definition(const CheatAction& a, const CheatAction& b) {
    return a.type == b.type && a.address == b.address && a.file_data == b.file_data &&
           a.extended_data == b.extended_data && a.label == b.label;
}

// The documented editor leaves an action's run state as it was through a change, so that an action edited into
// another kind or place goes on with the delay, the prefill or the "done" of what it was; here an edited cheat's
// actions start afresh, as they do when the cheat is switched on. Nor does it keep an action back from deletion, which
// leaves a cheat of no actions that the engine takes as done at once and the file cannot hold; here the last stays.
void note_changes(CheatRecord& cheat, const CheatRecord& before) {
    if (cheat.name == before.name && cheat.comment == before.comment && cheat.activation_key == before.activation_key &&
        std::ranges::equal(cheat.actions, before.actions, same_definition))
        return;
    cheat.changed = true;
    for (CheatAction& action : cheat.actions) {
        if (!action[USER_SELECT]) action.data = action.file_data;
        action.progress = {};
    }
}

Menu editor_menu(CheatRecord& cheat) {
    const auto keys_at = [&cheat](std::optional<int> index) { return [&cheat, index] { editor_keys(cheat, index); }; };
    Menu menu{.last_line_keys = keys_at({})};
    for (int index = 0; index < std::ssize(cheat.actions); ++index) {
        if (index > 0) menu.add("===").keys = keys_at({});
        const std::size_t first_line = menu.lines.size();
        if (index == 0) add_heading_lines(menu, cheat);
        if (index > 0 && cheat.is_select()) add_text(menu, "Name", cheat.actions[index].label);
        ActionLines{menu, cheat.actions[index], index == 0}.add_all();
        for (Line& line : std::span(menu.lines).subspan(first_line)) line.keys = keys_at(index);
    }
    return menu;
}

/// A change of location takes up to two lines away from above its own, or brings them back. The selection follows.
int page_value_of(const Menu& menu, const std::string& label, int page_value) {
    for (const int shift : {0, -1, 1, -2, 2}) {
        const int index = page_value - 1 + shift;
        if (index >= 0 && index < std::ssize(menu.lines) && menu.lines[index].item.text == label) return index + 1;
    }
    return page_value;
}

} // namespace

int run_editor(Bitmap& bitmap, int page_value, CheatRecord& cheat) {
    const CheatRecord before = cheat;
    Menu menu = editor_menu(cheat);
    const int result = menu.run(bitmap, page_value);
    note_changes(cheat, before);
    if (result < PAGE_ENTERED) return result;
    return page_value_of(editor_menu(cheat), menu.lines[result - 1].item.text, result);
}

} // namespace cheat
