// What the pages of the setup menu have in common. Once a frame a page draws itself, on a freshly painted screen, and
// reads its keys:
//
//     int run_example_page(Bitmap& bitmap, int page_value) {
//         const MenuItem items[] = {{"Speed", std::to_string(speed)}, return_to_main_menu()};
//         MenuCursor cursor(page_value, std::size(items));
//         ui_displaymenu(bitmap, items, cursor.selected, MARKERS_BOTH);
//         cursor.move();
//         if (cursor.selected == 0) speed += menu_adjustment();
//         return cursor.result(input_ui_pressed(UI_SELECT) && cursor.on_last());
//     }
#pragma once

#include "input/defaults.h"
#include "ui/strings.h"
#include "ui/windows.h"

/// Returns PAGE_BACK, PAGE_CLOSE, or a positive value that is handed to it again in the next frame. The first value is
/// PAGE_ENTERED; a list's value is its selection plus one.
using MenuPage = int (*)(Bitmap& bitmap, int page_value);

inline constexpr int PAGE_ENTERED = 1;
inline constexpr int PAGE_BACK = 0;   ///< To the list that led here.
inline constexpr int PAGE_CLOSE = -1; ///< Out of the menu altogether; it reopens on the same page.

/// The pace of held keys in menus.
inline constexpr int MENU_REPEAT_SPEED = 8;

/// Ends a page's frame: PAGE_CLOSE on the menu key, PAGE_BACK on the cancel key or with `go_back`, else `page_value`.
int page_result(int page_value, bool go_back = false);

/// The selection in a list of one item or more.
struct MenuCursor {
    int count;
    int selected;

    MenuCursor(int page_value, size_t item_count);

    /// Follows the up and down keys, wrapping at the ends. True when one was pressed.
    bool move();
    bool on_last() const { return selected == count - 1; }
    int page_value() const { return selected + 1; }
    int result(bool go_back = false) const { return page_result(page_value(), go_back); }
};

/// -1 for the left key, 1 for the right key, else 0.
int menu_adjustment();

/// The last item of most lists.
MenuItem return_to_main_menu();
/// The same for a text window: a centred line between arrows, without a newline.
std::string return_to_main_menu_line();

/// For a page that is about to read any key, as text or as a new assignment: until its next frame, the keys for pause,
/// snapshot and the like do nothing else.
void page_claim_keyboard();
/// For the frame handler: whether the keyboard was claimed since the last call.
bool page_take_keyboard_claim();
