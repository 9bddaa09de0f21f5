// The two search dialogs, the viewer of results, and the pages that choose a search and its areas.
#include "base/text.h"
#include "core/cpu.h"
#include "core/message.h"
#include "input/codes.h"
#include "ui/cheat/menu.h"
#include "ui/cheat/search.h"

namespace cheat {
namespace {

constexpr int SEARCH_REPEAT_SPEED = 5;

// The names stand in the order of the enumerators in search.h, because the search stores those
// values as plain ints and they serve as indexes. Keep the tables and enums in step.
constexpr const char* operand_names[] = {"Current Data", "Previous Data", "First Data", "Value"};
constexpr const char* comparison_names[] = {
    "Less", "Greater", "Equal", "Less Or Equal", "Greater Or Equal", "Not Equal", "Increased By Value", "Near To"};
constexpr const char* speed_names[] = {"Fast", "Medium", "Slow", "Very Slow", "All Memory"};

// The search remembers an index into one of these tables, not a Comparison: energy choice 1 is
// "Less", whose enumerator is 0.
struct Choice {
    const char* name;
    Comparison comparison;
};

constexpr Choice energy_choices[] = {
    {"Equal", EQUAL},
    {"Less", LESS},
    {"Greater", GREATER},
    {"Less or Equal", LESS_OR_EQUAL},
    {"Greater or Equal", GREATER_OR_EQUAL},
    {"Not Equal", NOT_EQUAL},
};
constexpr Choice change_choices[] = {{"Equal", EQUAL}, {"Not Equal", NOT_EQUAL}};

void say_memory_saved() { usrintf_showmessage("saved all memory regions"); }

/// A new search has nothing yet to compare stored memory with. Returns false when it only stored.
bool do_search(SearchRecord& search, bool new_search) {
    const auto is_stored = [](int operand) { return operand == PREVIOUS_DATA || operand == FIRST_DATA; };
    // A new search that sets current data against a given value can run at once. One that names
    // previous or first data would compare memory with the copy just made of it, so it only
    // stores.
    const bool compares = !new_search || !(is_stored(search.lhs) || is_stored(search.rhs));
    if (new_search) StartNewSearch(search);
    if (compares) {
        // The backup must be taken before the pass clears candidates, so that RestoreSearchResults
        // can undo the pass. For a new search it holds the state in which everything is a
        // candidate.
        SaveSearchBackup(search);
        RunSearchPass(search);
    }
    // This has to follow the pass, which still needs the previous memory to compare with.
    // Afterwards "previous" means the time of this search.
    StoreCurrentMemory(search);

    // The total is over all areas. It is 0 when the search only stored, so no cheat is made then.
    if (search.result_count() == 1) {
        MakeCheatFromFirstResult(search);
        usrintf_showmessage("1 result found, added to list");
    } else {
        usrintf_showmessage("%d results found", search.result_count());
    }
    return compares;
}

void add_cpu_line(Menu& menu, SearchRecord& search, const char* label) {
    menu.add(label, std::to_string(search.cpu)).adjust = [&search](int direction) {
        // The CPU number stops at both ends instead of wrapping. A change rebuilds the areas,
        // which drops the results and the backup.
        if (search.cpu + direction < 0 || search.cpu + direction >= totalcpu) return;
        search.cpu += direction;
        BuildSearchAreas(search);
    };
}

/// Each of its lines is a ready-made search.
struct ClassicDialog {
    SearchRecord& search;
    bool new_search;
    // The lines added by `run` hold `this` and references into the search, and each call of `run`
    // adds them again, so one object serves one call.
    Menu menu{.repeat_speed = SEARCH_REPEAT_SPEED};

    // These settings are the ones the advanced dialog edits, so it shows them afterwards. Swap and
    // sign are left as they were and still affect the search.
    void run_kind(SizeIndex size, Operand rhs, Comparison comparison, u32 value) const {
        search.size_index = size;
        search.lhs = CURRENT_DATA;
        search.rhs = rhs;
        search.comparison = comparison;
        search.value = value;
        if (!do_search(search, new_search)) say_memory_saved();
    }

    std::string number_text(u32 number) const {
        const ValueSize& size = value_sizes[SIZE_BYTE];
        // With the sign on, FF is shown as -1, otherwise as 255.
        const s32 value = search.sign ? size.sign_extended(number) : number;
        return strprintf("%s (%d)", signed_hex(value, size.hex_digits).c_str(), value);
    }

    /// The number is kept to a byte, the size that its kind searches. Kept to the size that the search was left at, it
    /// could only be 0 or 1 after a search of bits.
    void add_number_kind(UiString label, u32& number, bool shown, Operand rhs, Comparison comparison) {
        Line& line = menu.add(ui_getstring(label), shown ? std::optional(number_text(number)) : std::nullopt);
        // Keeping the low byte makes the number wrap: one less than 0 is FF.
        line.adjust = [&number](int direction) { number = low_byte(number + key_step(direction)); };
        line.keys = [&number] { number = low_byte(EditHexValue(number)); };
        line.choose = [this, &number, rhs, comparison] { run_kind(SIZE_BYTE, rhs, comparison, number); };
    }

    void add_choice_kind(UiString label, int& choice, std::span<const Choice> choices, SizeIndex size, Operand rhs) {
        Line& line = menu.add(ui_getstring(label));
        // A new search of these kinds only stores memory, so the comparison would mean nothing yet
        // and is not shown.
        if (!new_search) line.item.value = choices[choice].name;
        // The direction is subtracted, so a step of 1 from the first of six choices leads to the
        // last, index 5.
        line.adjust = [&choice, choices](int direction) { choice = wrapped(choice - direction, choices.size()); };
        // `choice` is captured by value here, as it stood when the line was built, while `adjust`
        // above writes through the reference to the search itself. `search.value` is passed back
        // to itself and so stays unchanged.
        line.choose = [=, this] { run_kind(size, rhs, choices[choice].comparison, search.value); };
    }

    int run(Bitmap& bitmap, int page_value) {
        add_cpu_line(menu, search, ui_getstring(STR_CPU));
        // The number is shown even for a new search, since this kind compares with a given value
        // and so runs at once. NEAR_TO lets 3 lives match a stored 3 or 2.
        add_number_kind(STR_SEARCH_LIVES, search.lives, true, GIVEN_VALUE, NEAR_TO);
        // A delta of FF finds timers that went down by one, as INCREASED_BY_VALUE extends its
        // sign.
        add_number_kind(STR_SEARCH_TIMERS, search.timer_delta, !new_search, PREVIOUS_DATA, INCREASED_BY_VALUE);
        add_choice_kind(STR_SEARCH_ENERGY, search.energy_choice, energy_choices, SIZE_BYTE, PREVIOUS_DATA);
        add_choice_kind(STR_SEARCH_STATUS, search.status_choice, change_choices, SIZE_BIT, PREVIOUS_DATA);
        // This compares with memory as it was when the search began, so later searches do not move
        // the reference point as they do for the two kinds above.
        add_choice_kind(STR_SEARCH_SLOW_BUT_SURE, search.slow_choice, change_choices, SIZE_BYTE, FIRST_DATA);
        return menu.run(bitmap, page_value);
    }
};

int run_advanced_dialog(Bitmap& bitmap, int page_value, SearchRecord& search, bool new_search) {
    Menu menu{.repeat_speed = SEARCH_REPEAT_SPEED};
    menu.add_choice("LHS", search.lhs, operand_names);
    menu.add_choice("Comparison", search.comparison, comparison_names);
    menu.add_choice("RHS", search.rhs, operand_names);

    const ValueSize& size = search.size();
    // INCREASED_BY_VALUE takes its value as signed even when the search is not, so the display
    // follows: a byte FE is shown as minus 2.
    const bool negative = (search.sign || search.comparison == INCREASED_BY_VALUE) && size.is_negative(search.value);
    Line& value = menu.add("Value", negative ? signed_hex(size.sign_extended(search.value), size.hex_digits)
                                             : strprintf("%.*X", size.hex_digits, search.value & size.mask));
    value.adjust = [&](int direction) { search.value += key_step(direction); };
    value.edit = [&] { search.value = EditHexValue(search.value); };
    // This must come before the separator is added, since every line reached here needs a value to
    // take the place of its label.
    if (!cheats.show_search_labels)
        for (Line& line : menu.lines) line.item = {*line.item.value};

    menu.add("---");
    // Changing the size keeps the candidates, because their status is held per byte. The count
    // shown elsewhere remains that of the last pass until another one runs.
    menu.add("Size", size.name).adjust = [&](int direction) {
        search.size_index = wrapped(search.size_index + direction, std::size(value_sizes));
    };
    menu.add_switch("Swap", search.swap);
    menu.add_switch("Signed", search.sign);
    add_cpu_line(menu, search, "CPU");
    menu.add("Name", text_or_none(search.name)).edit = [&] { EditText(search.name); };
    menu.add("---");
    menu.add("Do Search").choose = [&] { do_search(search, new_search); };
    menu.add("Save Memory").choose = [&] {
        // For a new search this also makes everything a candidate again. Otherwise it replaces
        // just the previous memory and leaves the candidates alone.
        new_search ? StartNewSearch(search) : StoreCurrentMemory(search);
        say_memory_saved();
    };

    const int result = menu.run(bitmap, page_value);
    // The size is asked for again because the Size line may have changed it during the run, while
    // `size` above still refers to the old one. A value of 1234 kept from size 2 becomes 34 at
    // size 1.
    search.value &= search.size().mask;
    return result;
}

void invalidate(const SearchRecord& search, SearchArea& area) {
    if (!area.enabled) return;
    remove_all_results(area);
    // The count is taken after the removal, so it tells what the other areas still hold.
    usrintf_showmessage_secs(1, "region invalidated - %d results remain", search.result_count());
}

/// Shows the results a page at a time, area by area.
struct ResultsViewer {
    SearchRecord& search;
    int area_index = 0, page = 0;

    // At least 1, however low the page is: page_count divides by it, and find_results needs a
    // limit above 0.
    static int results_per_page() { return std::max(page_height() - 3, 1); }
    int area_count() const { return static_cast<int>(search.areas.size()); }
    SearchArea& area() const { return search.areas[area_index]; }
    int page_count() const {
        // Rounds up: with 20 results to a page, 41 results give (41 + 19) / 20 = 3 pages.
        return static_cast<int>((area().results.count + results_per_page() - 1) / results_per_page());
    }
    // An area without results still has page 0, so `page` has a valid value there.
    int last_page() const { return std::max(page_count() - 1, 0); }

    /// Comes round to the same area when no other has results.
    void go_to_area_with_results(int direction) {
        for (int tried = 0; tried < area_count(); ++tried) {
            area_index = wrapped(area_index + direction, area_count());
            if (area().results.count > 0) break;
        }
        // Moving forward enters an area at its first page and moving back at its last, so paging
        // reads as one continuous list.
        page = direction > 0 ? 0 : last_page();
    }

    void turn_page(int direction) {
        page += direction;
        if (page < 0 || page > last_page()) go_to_area_with_results(direction);
    }

    void result_keys(std::optional<u32> offset) {
        // The heading and the last line pass no offset: there, just the shifted delete, which
        // clears the whole area, has an effect.
        if (input_ui_pressed(UI_DELETE_CHEAT)) {
            if (shift_pressed()) return invalidate(search, area());
            if (offset) remove_result(search, area(), *offset);
        } else if (input_ui_pressed(UI_WATCH_VALUE) && offset) {
            MakeWatchFromResult(search, area(), *offset);
        } else if (input_ui_pressed(UI_ADD_CHEAT) && offset) {
            MakeCheatFromResult(search, area(), *offset);
        }
    }

    void add_lines(Menu& menu) {
        // Removing results can take away the page being shown: on the third page of 41 results at
        // 20 each, removing one leaves two pages, and the view falls back to the second.
        page = std::min(page, last_page());
        menu.last_line_keys = [this] { result_keys({}); };
        menu.add(strprintf("%s %d/%d", area().name.c_str(), page + 1, page_count())).keys = menu.last_line_keys;

        const int digits = search.size().hex_digits;
        for (const u32 offset : find_results(search, area(), u64(page) * results_per_page(), results_per_page())) {
            const auto value = [&](Operand operand) {
                // The mask undoes the sign extension of a signed search, which would print a byte
                // FF as FFFFFFFF and break the columns.
                return read_operand(search, area(), operand, offset) & low_mask(8 * search.size().bytes);
            };
            menu.add(strprintf("%.8X (%.*X %.*X %.*X)", area().address + offset, digits, value(FIRST_DATA), digits,
                               value(PREVIOUS_DATA), digits, value(CURRENT_DATA)))
                .keys = [this, offset] { result_keys(offset); };
        }
    }

    void page_keys() {
        if (code_pressed_memory(KEYCODE_HOME)) page = 0;
        if (code_pressed_memory(KEYCODE_END)) page = last_page();
        if (RepeatWithAcceleration(UI_PAN_DOWN, SEARCH_REPEAT_SPEED)) turn_page(1);
        if (RepeatWithAcceleration(UI_PAN_UP, SEARCH_REPEAT_SPEED)) turn_page(-1);
        const bool right = RepeatWithAcceleration(UI_PAN_RIGHT, SEARCH_REPEAT_SPEED);
        // Left and right together cancel out. Unlike go_to_area_with_results, this also stops at
        // areas that have no results.
        if (const int direction = right - RepeatWithAcceleration(UI_PAN_LEFT, SEARCH_REPEAT_SPEED)) {
            area_index = wrapped(area_index + direction, area_count());
            page = 0;
        }
    }

    int operator()(Bitmap& bitmap, int page_value) {
        Menu menu{.pages = false};
        if (area_count() > 0) add_lines(menu);
        // No lines means there are no areas, and one line is the heading alone. The text then
        // tells whether other areas still have results.
        if (menu.lines.size() <= 1)
            menu.add(search.result_count() > 0 ? "no results for this region" : "no results found");

        const int result = menu.run(bitmap, page_value);
        // The paging below indexes the areas, so it must not run without one.
        if (area_count() == 0) return result;
        // A selection that runs off one end comes in at the other, on the next page.
        const int last = static_cast<int>(menu.lines.size());
        // For example, with 22 lines a move from 22 to 1 turns forward and a move from 1 to 22
        // turns back.
        if (page_value >= last && result == 1) turn_page(1);
        if (page_value == 1 && result == last) turn_page(-1);
        page_keys();
        return result;
    }
};

// An index equal to the size of the list stands for the line after the searches: adding there
// appends, while deleting and editing do nothing.
void search_list_keys(int index) {
    std::vector<SearchRecord>& list = searches.list;
    const bool exists = index < std::ssize(list);
    if (input_ui_pressed(UI_ADD_CHEAT)) {
        BuildSearchAreas(*list.emplace(list.begin() + index));
        // Keeps the same search current: if number 2 is current and one is inserted at 1, it
        // becomes number 3.
        searches.current += index <= searches.current;
    } else if (input_ui_pressed(UI_DELETE_CHEAT) && exists && list.size() > 1) {
        list.erase(list.begin() + index);
        // Deleting an earlier search moves the current one down by one. If the current one itself
        // is deleted, its successor takes its number, or current_search clamps to the new last
        // one.
        searches.current -= index < searches.current;
    } else if (input_ui_pressed(UI_EDIT_CHEAT) && exists) {
        searches.current = index;
    }
}

} // namespace

void open_search_dialog(bool new_search) {
    // Read once on opening, so the page stays the same kind of dialog, and uses the same
    // remembered line, while it is open.
    const bool advanced = cheats.advanced_search;
    int& remembered = advanced ? page_memory.advanced_dialog : page_memory.classic_dialog;
    const auto dialog = [=, &remembered](Bitmap& bitmap, int page_value) {
        remembered = page_value;
        // The search is looked up and the dialog built anew at each call, so the lines show the
        // values that the last call left.
        return advanced ? run_advanced_dialog(bitmap, page_value, current_search(), new_search)
                        : ClassicDialog{current_search(), new_search}.run(bitmap, page_value);
    };
    open_page(dialog, remembered);
}

void open_results_viewer() {
    ResultsViewer viewer{current_search()};
    // Starts at the first area that has results, if there is one; otherwise the view stays on area
    // 0.
    if (viewer.area_count() > 0 && viewer.area().results.count == 0) viewer.go_to_area_with_results(1);
    open_page(viewer);
}

int run_areas_page(Bitmap& bitmap, int page_value) {
    SearchRecord& search = current_search();
    Menu menu;
    for (SearchArea& area : search.areas) {
        Line& line = menu.add(area.name, on_off(area.enabled));
        line.adjust = [&](int) {
            area.enabled = !area.enabled;
            // Switching one area resets the buffers of all, so results everywhere are forgotten.
            // An area longer than LARGEST_AREA is switched straight off again here.
            AllocateSearchBuffers(search);
        };
        line.keys = [&] {
            if (input_ui_pressed(UI_DELETE_CHEAT) && shift_pressed()) invalidate(search, area);
        };
    }
    menu.add("Search Speed", speed_names[search.speed]).adjust = [&](int direction) {
        search.speed = wrapped(search.speed + direction, std::size(speed_names));
        // This replaces the areas while the menu runs, so the area references held by the lines
        // above are dead from here on.
        BuildSearchAreas(search);
    };

    // Another speed has other areas; the selection keeps its distance from the end.
    const int areas_before = static_cast<int>(search.areas.size());
    const int result = menu.run(bitmap, page_value);
    // With 10 areas the speed line is 11. Changing to "All Memory" leaves one area, and 11 + 1 -
    // 10 = 2 is the speed line again. Results below PAGE_ENTERED are passed on unshifted.
    return result < PAGE_ENTERED ? result : result + static_cast<int>(search.areas.size()) - areas_before;
}

int run_search_list(Bitmap& bitmap, int page_value) {
    Menu menu{.last_line_keys = [] { search_list_keys(searches.list.size()); }};
    for (int index = 0; const SearchRecord& search : searches.list) {
        std::string text = strprintf("#%d", index) + (search.name.empty() ? "" : ": " + search.name);
        Line& line = menu.add(&search == &current_search() ? strprintf("[%s]", text.c_str()) : text);
        line.choose = [index] { searches.current = index; };
        // The index is captured by value because it goes on counting in this loop. The keys may
        // insert or erase searches, which happens in `menu.run`, after the loop has finished with
        // its references.
        line.keys = [index] { search_list_keys(index); };
        ++index;
    }
    return menu.run(bitmap, page_value);
}

} // namespace cheat
