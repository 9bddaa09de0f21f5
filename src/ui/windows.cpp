// Menus and text windows.
#include "ui/windows.h"

#include "base/text.h"
#include "ui/draw.h"
#include "ui/strings.h"

namespace {

constexpr std::string_view ELLIPSIS = "...";

// Columns that a menu line needs besides its texts.
constexpr int ITEM_MARGIN = 3;
constexpr int VALUE_MARGIN = 5;

/// With fewer rows than this, arrows for "more above" and "more below" would crowd out the content: a menu of one
/// row would show only the arrow in place of the selected item. They are left out there.
constexpr int ROWS_FOR_ARROWS = 3;

int length(std::string_view text) { return int(text.size()); }

int screen_columns() { return ui_width() / uirotcharwidth; }

/// A box in the middle of the screen whose rows are one and a half characters apart.
struct Window {
    int columns;
    int rows;

    int height() const { return (3 * rows + 1) * uirotcharheight / 2; }
    int left() const { return std::max((ui_width() - columns * uirotcharwidth) / 2, 0); }
    int top() const { return (ui_height() - height()) / 2; }

    /// Text stands half a character in from the frame.
    int column_x(int column) const { return left() + column * uirotcharwidth + uirotcharwidth / 2; }
    int row_y(int row) const { return top() + (3 * row + 1) * uirotcharheight / 2; }

    void draw_frame(Bitmap& bitmap) const { ui_drawbox(bitmap, left(), top(), columns * uirotcharwidth, height()); }

    void draw_line(Bitmap& bitmap, int row, std::string_view line) const {
        if (line.starts_with('\t')) {
            ui_text(bitmap, line.substr(1), (ui_width() - ui_text_width(line)) / 2, row_y(row));
        } else {
            ui_text(bitmap, line, column_x(0), row_y(row));
        }
    }

    void draw_symbol(Bitmap& bitmap, int row, UiString symbol) const {
        ui_text_centered(bitmap, ui_getstring(symbol), row_y(row));
    }
};

int columns_of(const MenuItem& item) {
    return length(item.text) + (item.value ? length(*item.value) + VALUE_MARGIN : ITEM_MARGIN);
}

/// The item as it is shown in so many columns. First its value gives way to the ellipsis. Where that is not enough, its
/// text is cut, and a short value may stay.
///
/// The menu could instead leave a line that is wider than the screen out of its width and draw it as it is, its text
/// running off both edges and only its value shortened to "...". Such a line is fitted to the screen here, and the
/// menu may then be as wide as the screen: the start of every line stays readable, and the whole of a cut text pops up
/// when it is selected, as a cut value does.
MenuItem fitted(MenuItem item, int columns) {
    if (columns_of(item) <= columns) return item;
    if (item.value) {
        const int room = columns - VALUE_MARGIN;
        const bool text_fits = length(item.text) + length(ELLIPSIS) <= room;
        if (text_fits || length(*item.value) > std::max(room / 2, length(ELLIPSIS))) item.value = ELLIPSIS;
    }
    const int excess = columns_of(item) - columns;
    const int kept = length(item.text) - excess - length(ELLIPSIS);
    if (excess > 0 && kept > 0) item.text.replace(kept, item.text.npos, ELLIPSIS);
    return item;
}

int menu_columns(std::span<const MenuItem> items) {
    int widest = 0;
    for (const MenuItem& item : items) widest = std::max(widest, columns_of(fitted(item, screen_columns())));
    return std::min(widest, screen_columns());
}

int value_x(const Window& window, const MenuItem& item) {
    return window.column_x(window.columns - length(*item.value) - 2);
}

void draw_item(Bitmap& bitmap, const Window& window, int row, const MenuItem& item) {
    const int y = window.row_y(row);
    if (!item.value) return ui_text_centered(bitmap, item.text, y);
    ui_text(bitmap, item.text, window.column_x(1), y);

    const std::string_view value = *item.value;
    const int x = value_x(window, item);
    // Glyphs touch the top and left of their cells; in black, they need a white rim there. The plain rule draws the
    // inverse text alone, which runs into the black box around it.
    if (item.inverse) ui_drawbox(bitmap, x - 1, y - 1, ui_text_width(value) + 1, uirotcharheight + 1);
    ui_text(bitmap, value, x, y, item.inverse ? UI_COLOR_INVERSE : UI_COLOR_NORMAL);
}

void draw_selection(Bitmap& bitmap, const Window& window, int row, const MenuItem& item, MenuMarkers markers) {
    const auto mark = [&](UiString symbol, int x) { ui_text(bitmap, ui_getstring(symbol), x, window.row_y(row)); };
    const int right_x = window.column_x(window.columns - 2);

    mark(STR_RIGHT_ARROW, window.column_x(0));
    if (!item.value || markers == MARKERS_NONE) return mark(STR_LEFT_ARROW, right_x);
    if (markers & MARKER_LEFT) mark(STR_LEFT_TRIANGLE, value_x(window, item) - uirotcharwidth - 1);
    if (markers & MARKER_RIGHT) mark(STR_RIGHT_TRIANGLE, right_x);
}

/// The whole of a shortened value or text, below its row if there is room and otherwise above.
void draw_popup(Bitmap& bitmap, const Window& window, int row, std::string_view text) {
    const int columns = screen_columns() - 2;
    const int pitch = 3 * uirotcharheight / 2;
    const TextSize size = ui_measure_wrapped_text(text, columns);
    const int width = size.width + uirotcharwidth;
    const int height = size.height + uirotcharheight;
    const int left = ui_width() - width;
    const int below = window.top() + (row + 1) * pitch;
    const int top = below + height > ui_height() ? below - pitch - height : below;

    ui_drawbox(bitmap, left, top, width, height);
    for (int y = top + uirotcharheight / 2; !text.empty(); y += pitch) {
        ui_text(bitmap, ui_wrap_next_line(text, columns), left + uirotcharwidth / 2, y);
    }
}

/// Unlike ui_wrap_next_line, this also breaks a full last line.
std::string_view take_message_line(std::string_view& text, int columns) {
    if (length(text) != columns || text.find('\n') != text.npos) return ui_wrap_next_line(text, columns);
    const std::string_view line = text.substr(0, text.rfind(' '));
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    return line;
}

} // namespace

// The documented sizes of a menu and a message window follow from the screen's height alone, and leave no line at all
// on a screen of two lines or fewer, where nothing would be shown; here there is always one.
int ui_menu_lines() { return std::max(ui_height() / (3 * uirotcharheight / 2) - 1, 1); }

void ui_displaymenu(Bitmap& bitmap, std::span<const MenuItem> items, int selected, MenuMarkers markers) {
    if (items.empty()) return;
    const int count = int(items.size());
    selected = std::clamp(selected, 0, count - 1);
    const Window window = {menu_columns(items), std::min(count, ui_menu_lines())};
    const int first = std::clamp(selected - window.rows / 2, 0, count - window.rows);
    const bool has_arrows = window.rows >= ROWS_FOR_ARROWS;

    window.draw_frame(bitmap);
    for (int row = 0; row < window.rows; ++row) {
        if (has_arrows && row == 0 && first > 0) {
            window.draw_symbol(bitmap, row, STR_UP_ARROW);
        } else if (has_arrows && row == window.rows - 1 && first + window.rows < count) {
            window.draw_symbol(bitmap, row, STR_DOWN_ARROW);
        } else {
            draw_item(bitmap, window, row, fitted(items[first + row], window.columns));
        }
    }

    const MenuItem& item = items[selected];
    const MenuItem shown = fitted(item, window.columns);
    draw_selection(bitmap, window, selected - first, shown, markers);
    if (shown.value != item.value) {
        draw_popup(bitmap, window, selected - first, *item.value);
    } else if (shown.text != item.text) {
        draw_popup(bitmap, window, selected - first, item.text);
    }
}

void ui_displaymessagewindow(Bitmap& bitmap, std::string_view text) {
    const int columns = screen_columns() - 1;
    const size_t most_lines = std::max((2 * ui_height() - uirotcharheight) / (3 * uirotcharheight), 1);
    std::vector<std::string_view> lines;
    int longest = 0;
    while (!text.empty() && lines.size() < most_lines) {
        lines.push_back(take_message_line(text, columns));
        longest = std::max(longest, length(lines.back()));
    }

    const Window window = {longest + 1, int(lines.size())};
    window.draw_frame(bitmap);
    for (int row = 0; row < window.rows; ++row) window.draw_line(bitmap, row, lines[row]);
}

void ui_draw_message_line(Bitmap& bitmap, std::string_view text) {
    if (ui_text_width(text) > ui_width()) return ui_displaymessagewindow(bitmap, text);
    const int width = ui_text_width(text) + 2 * uirotcharwidth;
    ui_drawbox(bitmap, (ui_width() - width) / 2, ui_height() - 3 * uirotcharheight, width, 2 * uirotcharheight);
    ui_text_centered(bitmap, text, ui_height() - 5 * uirotcharheight / 2);
}

void ui_draw_scroll_box(Bitmap& bitmap, int& scroll, int columns, int rows, std::string_view text) {
    const Window window = {std::max(columns, 1) + 1, std::max(rows, 1)};
    const std::vector<std::string_view> lines = split(text, '\n');
    const int count = int(lines.size()) - 1;
    const bool has_arrows = window.rows >= ROWS_FOR_ARROWS;
    scroll = count <= window.rows ? 0 : std::clamp(scroll, 0, count - window.rows + has_arrows);

    window.draw_frame(bitmap);
    int row = 0;
    if (has_arrows && scroll > 0) window.draw_symbol(bitmap, row++, STR_UP_ARROW);
    for (int line = scroll; line < count && row < window.rows; ++line, ++row) {
        if (has_arrows && row == window.rows - 1 && line < count - 1) {
            window.draw_symbol(bitmap, row, STR_DOWN_ARROW);
        } else {
            window.draw_line(bitmap, row, lines[line]);
        }
    }
}

void ui_wrap_text_in_place(std::string& text, int columns) {
    size_t line_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            line_start = i + 1;
        } else if (i - line_start >= size_t(std::max(columns, 1))) {
            const size_t space = text.rfind(' ', i);
            if (space == text.npos || space < line_start) return;
            text[space] = '\n';
            line_start = space + 1;
        }
    }
}

std::string_view ui_wrap_next_line(std::string_view& text, int columns) {
    const size_t width = std::max(columns, 1);
    const std::string_view reach = text.substr(0, width + 1);

    size_t end = reach.find('\n');
    if (end == reach.npos && reach.size() > width) {
        end = reach.rfind(' ');
        if (end == 0) end = reach.npos;
    }
    const std::string_view line = text.substr(0, std::min(end, width));
    text.remove_prefix(end == reach.npos ? line.size() : end + 1);
    return line;
}

TextSize ui_measure_wrapped_text(std::string_view text, int columns) {
    int widest = 0;
    int lines = 0;
    for (; !text.empty(); ++lines) widest = std::max(widest, ui_text_width(ui_wrap_next_line(text, columns)));
    return {widest, uirotcharheight + uirotcharheight * std::max(lines - 1, 0) * 3 / 2};
}
