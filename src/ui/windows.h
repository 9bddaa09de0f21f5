// Menus and text windows. They only draw, and keep nothing: a page draws them again in every frame.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Bitmap;

/// `{"Reset"}` is a centred line; `{"Speed", "10"}` has its value at the right.
struct MenuItem {
    std::string text;                   ///< One that does not fit is cut, and pops up when selected.
    std::optional<std::string> value{}; ///< One that does not fit shows as "..." and pops up when selected.
    bool inverse = false;               ///< Draws the value black on white.
};

/// Triangles beside the selected value, which say in which directions it can be changed.
enum MenuMarkers { MARKERS_NONE = 0, MARKER_LEFT = 1, MARKER_RIGHT = 2, MARKERS_BOTH = 3 };

constexpr MenuMarkers menu_markers(bool left, bool right) {
    return MenuMarkers(left * MARKER_LEFT | right * MARKER_RIGHT);
}

/// A centred list that scrolls to keep the selected item in view.
void ui_displaymenu(Bitmap& bitmap, std::span<const MenuItem> items, int selected, MenuMarkers markers = MARKERS_NONE);

/// How many lines of a menu fit on the screen.
int ui_menu_lines();

/// A centred box of wrapped text, cut to the lines that fit. A line that begins with a tab is centred.
void ui_displaymessagewindow(Bitmap& bitmap, std::string_view text);

/// One line in a box near the bottom; a message window if the text is too wide for that.
void ui_draw_message_line(Bitmap& bitmap, std::string_view text);

/// Part of a long text whose lines each end in a newline. `scroll`, the first line shown, is brought into range.
void ui_draw_scroll_box(Bitmap& bitmap, int& scroll, int columns, int rows, std::string_view text);

/// Turns spaces into newlines to keep lines within `columns`. It gives up at a word that is longer than that.
void ui_wrap_text_in_place(std::string& text, int columns);

/// Takes the next line of at most `columns` characters from the front of `text`, breaking at a space if it can.
std::string_view ui_wrap_next_line(std::string_view& text, int columns);

struct TextSize {
    int width = 0;
    int height = 0;
};

/// In pixels.
TextSize ui_measure_wrapped_text(std::string_view text, int columns);
