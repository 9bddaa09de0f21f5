// The page that shows what the history and information databases say about the system.
#include "ui/history_page.h"

#include "base/text.h"
#include "core/history.h"
#include "core/machine.h"
#include "ui/draw.h"
#include "ui/page.h"

namespace {

constexpr size_t LONGEST_TEXT = 256_KiB;
constexpr int SCROLL_SPEED = 4;

struct HistoryPage {
    bool looked_up = false;
    std::string text; ///< Wrapped; empty when the databases have nothing.
    int scroll = 0;
} page;

void look_up(int columns) {
    page = {.looked_up = true, .text = load_driver_history(*Machine->driver, LONGEST_TEXT).value_or("")};
    if (page.text.empty()) return;
    ui_wrap_text_in_place(page.text, columns);
    page.text += '\n' + return_to_main_menu_line() + '\n';
}

void follow_scroll_keys(int rows) {
    // The up arrow takes the first line's place, so positions 0 and 1 would look alike.
    const bool has_arrows = rows > 2;
    if (input_ui_pressed_repeat(UI_UP, SCROLL_SPEED)) page.scroll -= has_arrows && page.scroll == 2 ? 2 : 1;
    if (input_ui_pressed_repeat(UI_DOWN, SCROLL_SPEED)) page.scroll += has_arrows && page.scroll == 0 ? 2 : 1;

    const int screenful = has_arrows ? rows - 2 : rows;
    if (input_ui_pressed_repeat(UI_PAN_UP, SCROLL_SPEED)) page.scroll -= screenful;
    if (input_ui_pressed_repeat(UI_PAN_DOWN, SCROLL_SPEED)) page.scroll += screenful;
}

} // namespace

void reset_history_page() { page = {}; }

// The machine's page takes its columns and rows from the screen's size alone, which leaves none, or fewer than none, on
// a screen of a few lines; and it scrolls a page by two rows fewer than it shows, and skips the up arrow's line, also
// where there is no room for the arrows. Here there is always a column and a row, and a page of one or two rows
// scrolls by what it shows.
int run_history_page(Bitmap& bitmap, int page_value) {
    const int columns = std::max(ui_width() / uirotcharwidth - 3, 1);
    const int rows = std::max((2 * ui_height() - uirotcharheight) / (3 * uirotcharheight) - 8, 1);
    if (!page.looked_up) look_up(columns);

    if (page.text.empty()) {
        ui_displaymessagewindow(bitmap,
                                strprintf("\t%s\n\n", ui_getstring(STR_HISTORY_MISSING)) + return_to_main_menu_line());
    } else {
        ui_draw_scroll_box(bitmap, page.scroll, columns, rows, page.text);
        follow_scroll_keys(rows);
    }

    const int result = page_result(page_value, input_ui_pressed(UI_SELECT));
    if (result < PAGE_ENTERED) reset_history_page();
    return result;
}
