// The cheat menu, its two lists of cheats, the value prompt and the options.
#include "base/text.h"
#include "core/message.h"
#include "input/codes.h"
#include "ui/cheat/access.h"
#include "ui/cheat/cheat.h"
#include "ui/cheat/database.h"
#include "ui/cheat/menu.h"
#include "ui/cheat/search.h"
#include "ui/cheat/watches.h"

using namespace cheat;

namespace {

constexpr int VALUE_REPEAT_SPEED = 5;

// The text is captured by value because the page goes on running after the caller's string is
// gone.
void open_notice(const std::string& text) {
    open_page([text](Bitmap& bitmap, int page_value) { return page_result(page_value, show_dialog(bitmap, text)); });
}

// The page keeps a reference into `cheats.list`. Adding or removing a cheat while the editor is
// open could leave it referring to another cheat, or to none.
void open_editor(CheatRecord& cheat) {
    open_page([&cheat](Bitmap& bitmap, int page_value) { return run_editor(bitmap, page_value, cheat); });
}

/// The values that a user-select cheat offers. They are counted in binary, or in BCD.
struct ValueRange {
    const CheatAction& action;

    // Reads each hexadecimal digit as a decimal one, so BCD 0x19 becomes 19 and can be counted on
    // to 20. The result is signed and 64 bits wide so that one step below 0 or above 0xFFFFFFFF
    // can still be told from a value in range.
    s64 to_number(u32 value) const {
        s64 number = 0;
        for (int digit = 7; digit >= 0; --digit) number = number * 10 + bits(value, 4 * digit, 4);
        return action[BCD] ? number : value;
    }

    // The inverse of `to_number`: in BCD, 20 becomes 0x20. Decimal digits past the eighth are
    // dropped.
    u32 to_value(s64 number) const {
        if (!action[BCD]) return static_cast<u32>(number);
        u32 value = 0;
        for (int digit = 0; digit < 8; ++digit, number /= 10) value |= u32(number % 10) << 4 * digit;
        return value;
    }

    /// Past one end is the other. The top is counted as the values are: a BCD cheat from 1 whose data is 19 offers 1 to
    /// 20, where the sum of the two codes, 0x1A, is no BCD value at all.
    u32 wrapped_value(s64 number) const {
        // The range comes from `file_data`, as the prompt overwrites `data` with the user's
        // choice, and a range taken from that would change with each use.
        const s64 lowest = action[MINIMUM], highest = lowest + to_number(action.file_data);
        // A number outside goes to the opposite end itself, however far it overshot: with 1 to 20,
        // both 21 and 25 give 1, and 0 gives 20.
        if (number < lowest) return to_value(highest);
        return to_value(number > highest ? lowest : number);
    }
};

// Runs once for each call of the page. `value` belongs to the page that `ask_or_switch_on` opened,
// so it carries over between calls, and the cheat is untouched until the dialog is confirmed.
int run_value_prompt(Bitmap& bitmap, int page_value, CheatRecord& cheat, u32& value) {
    const CheatAction& first = cheat.actions[0];
    const ValueRange range{first};
    const s64 number = range.to_number(value);
    // The offset is added to the number, not to the raw value: with an offset of 1, a BCD 0x09 is
    // shown as 10, not as 0A.
    const u32 shown = range.to_value(number + first[SHOWN_PLUS_ONE]);
    std::string text = strprintf("\t%s\n\t%.2X", ui_getstring(STR_SELECT_VALUE), shown);
    if (!first[BCD]) text += strprintf(" (%d)", static_cast<s32>(shown));

    if (show_dialog(bitmap, text)) {
        // The first action alone sets the range, but the choice goes to each user-select action of
        // the cheat.
        for (CheatAction& action : cheat.actions)
            if (action[USER_SELECT]) action.data = value;
        EnableCheat(cheat);
        return PAGE_BACK;
    }
    if (const int direction = left_or_right(VALUE_REPEAT_SPEED)) value = range.wrapped_value(number + direction);
    // A typed digit is pushed in from the right. In binary two digits are kept: 3 typed at 0x12
    // gives 0x123, cut to 0x23. In BCD a digit is taken only while the number has one digit, so 1
    // and then 9 give 19. The result must still be in range: with 1 to 20, 5 typed at 2 makes 25
    // and gives 1. It starts from `number`, so a digit overrides a left or right step made in the
    // same call.
    if (const std::optional<u32> digit = ReadHexDigitKey(); digit && (!first[BCD] || number <= 9))
        value = range.wrapped_value(low_byte(number * (first[BCD] ? 10 : 16) + *digit));
    return page_result(page_value);
}

void switch_on(CheatRecord& cheat) {
    EnableCheat(cheat);
    // `state_text` does not look at `active` for a one-shot cheat, so this message is what tells
    // the user that it was applied.
    if (cheat.is_one_shot()) usrintf_showmessage_secs(1, "%s activated", cheat.name.c_str());
}

void ask_or_switch_on(CheatRecord& cheat) {
    if (!cheat.asks_for_value()) return switch_on(cheat);
    const ValueRange range{cheat.actions[0]};
    // The prompt starts from what memory holds now, brought into range: with 1 to 20, a 0 in
    // memory opens it at 20.
    u32 value = range.wrapped_value(range.to_number(ReadActionValue(cheat.actions[0])));
    open_page([&cheat, value](Bitmap& bitmap, int page_value) mutable {
        return run_value_prompt(bitmap, page_value, cheat, value);
    });
}

void step_selection(CheatRecord& cheat, int direction) {
    const int count = static_cast<int>(cheat.actions.size());
    // Stepping a one-shot cheat only picks an entry; choosing the line applies it. Entry 0 is left
    // out: with four actions, right from 3 gives 1 and left from 1 gives 3. A single action leaves
    // nothing to wrap among.
    if (cheat.is_one_shot()) {
        cheat.selection = count > 1 ? 1 + wrapped(cheat.selection - 1 + direction, count - 1) : 0;
        return;
    }
    // Here entry 0 means off, and each step takes effect at once.
    cheat.selection = wrapped(cheat.selection + direction, count);
    cheat.selection ? EnableCheat(cheat) : DisableCheat(cheat);
}

void save_all_cheats() {
    // The predicate does the saving. It appends every cheat, changed or not, and goes on after a
    // failure.
    const auto saved = std::ranges::count_if(cheats.list, AppendCheatToDatabase);
    if (saved == std::ssize(cheats.list)) return usrintf_showmessage_secs(1, "%d cheats saved", int(saved));
    usrintf_showmessage("could not save to the cheat database: %d cheats saved", int(saved));
}

/// The keys that both lists answer to, at a cheat or just after the last. `may_edit` is for those that change the list.
void list_keys(int index, bool may_edit) {
    // An index equal to the size stands for the line after the last cheat. There only saving all
    // and adding at the end have an effect.
    CheatRecord* cheat = index < std::ssize(cheats.list) ? &cheats.list[index] : nullptr;
    if (input_ui_pressed(UI_SAVE_CHEAT)) {
        if (shift_pressed()) return save_all_cheats();
        if (cheat) AppendCheatToDatabase(*cheat);
    } else if (input_ui_pressed(UI_WATCH_VALUE) && cheat) {
        for (const CheatAction& action : cheat->actions) WatchFromAction(action);
    } else if (input_ui_pressed(UI_ADD_CHEAT) && may_edit) {
        cheats.list.emplace(cheats.list.begin() + index);
    } else if (input_ui_pressed(UI_DELETE_CHEAT) && may_edit && cheat) {
        RemoveCheat(index);
    } else if (input_ui_pressed(UI_EDIT_CHEAT) && may_edit && cheat) {
        open_editor(*cheat);
    }
}

std::optional<std::string> state_text(const CheatRecord& cheat) {
    if (cheat.is_select()) return cheat.has_selection() ? cheat.actions[cheat.selection].label : on_off(false);
    if (cheat.is_comment()) return std::nullopt;
    return cheat.is_one_shot() ? ui_getstring(STR_SET) : on_off(cheat.active);
}

void add_cheat_line(Menu& menu, int index) {
    CheatRecord& cheat = cheats.list[index];
    // Must precede the call of `state_text`, which reads the selection.
    if (cheat.is_select() && cheat.is_one_shot() && cheat.selection == 0) cheat.selection = 1;

    Line& line = menu.add(cheat.name.empty() ? "null name" : cheat.name, state_text(cheat));
    line.item.inverse = !cheat.comment.empty();
    line.passed_over = cheat.is_comment();
    line.keys = [index] { list_keys(index, shift_pressed()); };
    line.choose = [&cheat] {
        // With shift, a cheat that has a comment shows it and is not switched on; one without is
        // switched on with the data it has, with no prompt.
        if (!shift_pressed()) return ask_or_switch_on(cheat);
        cheat.comment.empty() ? switch_on(cheat) : open_notice(cheat.comment);
    };
    // Comments and plain one-shot cheats get no left and right, having no state to step. For an
    // ordinary cheat both directions toggle.
    if (cheat.is_select())
        line.adjust = [&cheat](int direction) { step_selection(cheat, direction); };
    else if (!cheat.is_one_shot() && !cheat.is_comment())
        line.adjust = [&cheat](int) { cheat.active ? DisableCheat(cheat) : ask_or_switch_on(cheat); };
}

int run_cheat_list(Bitmap& bitmap, int page_value) {
    Menu menu{.last_line_keys = [] { list_keys(cheats.list.size(), shift_pressed()); }};
    for (int index = 0; index < std::ssize(cheats.list); ++index) add_cheat_line(menu, index);

    // With an empty list the size is 0, so the keys on these lines can still add a first cheat.
    if (cheats.list.empty() && database_found()) {
        menu.add("there are no cheats for this game").keys = menu.last_line_keys;
    } else if (cheats.list.empty()) {
        menu.add("cheat database not found").keys = menu.last_line_keys;
        menu.add("unzip it and place it in the Kalp directory").keys = menu.last_line_keys;
    }
    return menu.run(bitmap, page_value);
}

void open_cheat_list() {
    // Opens at the first line that is not a comment: after two leading comments, at index 2. If
    // all are comments, the index is the size, just past the last cheat.
    const auto first = std::ranges::find_if_not(cheats.list, &CheatRecord::is_comment);
    open_page(run_cheat_list, PAGE_ENTERED + static_cast<int>(first - cheats.list.begin()));
}

int run_edit_list(Bitmap& bitmap, int page_value) {
    Menu menu{.last_line_keys = [] { list_keys(cheats.list.size(), true); }};
    for (int index = 0; index < std::ssize(cheats.list); ++index) {
        Line& line = menu.add(text_or_none(cheats.list[index].name));
        line.choose = [index] { open_editor(cheats.list[index]); };
        line.keys = [index] { list_keys(index, true); };
    }
    return menu.run(bitmap, page_value);
}

int run_options(Bitmap& bitmap, int page_value) {
    Menu menu{.pages = false};
    menu.add(ui_getstring(STR_SELECT_MEMORY_AREAS)).choose = [] { open_page(run_areas_page); };
    menu.add("Select Search").choose = [] { open_page(run_search_list); };
    // The list is emptied before the files are read, so the cheats are replaced, not merged.
    menu.add(ui_getstring(STR_RELOAD_DATABASE)).choose = [] {
        ReadCheatDatabases();
        usrintf_showmessage_secs(1, "cheat database reloaded");
    };
    // These three are the settings that `_command` lines in a database also set, so a reload can
    // change them again.
    menu.add_switch("Search Dialog Style", cheats.advanced_search, "Classic", "Advanced");
    menu.add_switch("Show Search Labels", cheats.show_search_labels);
    menu.add_switch("Auto Save Cheats", cheats.auto_save);
    return menu.run(bitmap, page_value);
}

void restore_results() {
    usrintf_showmessage_secs(1, RestoreSearchResults(current_search()) ? "values restored" : "there are no old values");
}

int run_first_page(Bitmap& bitmap, int page_value) {
    // The order here is the order on the page. The entries are plain function pointers, so a
    // lambda added here cannot capture anything.
    static constexpr std::pair<UiString, void (*)()> choices[] = {
        {STR_ENABLE_CHEAT, open_cheat_list},
        {STR_EDIT_CHEAT, [] { open_page(run_edit_list); }},
        {STR_START_SEARCH, [] { open_search_dialog(true); }},
        {STR_CONTINUE_SEARCH, [] { open_search_dialog(false); }},
        {STR_VIEW_RESULTS, open_results_viewer},
        {STR_RESTORE_RESULTS, restore_results},
        {STR_CONFIGURE_WATCHES, [] { open_page(run_watch_list); }},
        {STR_GENERAL_HELP, [] { open_notice("\tPlease Go To\n\tdocs/cheats.md\n\tFor Documentation"); }},
        {STR_OPTIONS, [] { open_page(run_options); }},
    };
    Menu menu{.pages = false, .last_line = STR_RETURN_TO_MAIN};
    for (const auto& [text, choose] : choices) menu.add(ui_getstring(text)).choose = choose;
    return menu.run(bitmap, page_value);
}

} // namespace

int cheat_menu(Bitmap& bitmap, int page_value) { return run_pages(bitmap, page_value, run_first_page); }
