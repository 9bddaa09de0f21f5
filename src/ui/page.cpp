// The keys that all pages answer to.
#include "ui/page.h"

#include "base/text.h"

#include <algorithm>
#include <utility>

namespace {

bool keyboard_claimed = false;

} // namespace

int page_result(int page_value, bool go_back) {
    // The menu key is tested last, so it wins over the cancel key and over `go_back` when they
    // come in the same frame.
    if (input_ui_pressed(UI_CANCEL) || go_back) page_value = PAGE_BACK;
    if (input_ui_pressed(UI_CONFIGURE)) page_value = PAGE_CLOSE;
    return page_value;
}

// A list that has shrunk since the last frame pulls the selection back to its last item. `count`
// is declared before `selected` and so is set first, and it is at least 1, which keeps the clamp's
// range valid and the division in move() defined.
MenuCursor::MenuCursor(int page_value, size_t item_count)
    : count(std::max(int(item_count), 1)), selected(std::clamp(page_value - 1, 0, count - 1)) {}

bool MenuCursor::move() {
    const bool down = input_ui_pressed_repeat(UI_DOWN, MENU_REPEAT_SPEED);
    const bool up = input_ui_pressed_repeat(UI_UP, MENU_REPEAT_SPEED);
    // Adding `count` keeps the sum from going negative: up from the first of 5 items gives (0 + 5
    // - 1) % 5 = 4.
    selected = (selected + count + down - up) % count;
    return down || up;
}

int menu_adjustment() {
    const bool left = input_ui_pressed_repeat(UI_LEFT, MENU_REPEAT_SPEED);
    const bool right = input_ui_pressed_repeat(UI_RIGHT, MENU_REPEAT_SPEED);
    return right ? 1 : -left;
}

MenuItem return_to_main_menu() { return {ui_getstring(STR_RETURN_TO_MAIN)}; }

std::string return_to_main_menu_line() {
    return strprintf("\t%s %s %s", ui_getstring(STR_RIGHT_ARROW), ui_getstring(STR_RETURN_TO_MAIN),
                     ui_getstring(STR_LEFT_ARROW));
}

void page_claim_keyboard() { keyboard_claimed = true; }

bool page_take_keyboard_claim() { return std::exchange(keyboard_claimed, false); }
