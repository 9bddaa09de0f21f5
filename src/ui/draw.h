// Characters, boxes and bars. They are placed in upright coordinates from the top left of the UI area, however the
// screen is turned, and are clipped to that area.
#pragma once

#include "base/rect.h"
#include "base/types.h"

#include <span>
#include <string>
#include <string_view>

class Bitmap;
struct GfxSet;

enum UiColor { UI_COLOR_NORMAL, UI_COLOR_INVERSE };

struct UiTextItem {
    std::string text;
    UiColor color = UI_COLOR_NORMAL;
    int x = 0;
    int y = 0;
};

/// The size of a character: 6 by 8, doubled in each direction in which the UI area has 420 pixels or more.
inline int uirotcharwidth = 6;
inline int uirotcharheight = 8;

/// The size of the UI area.
int ui_width();
int ui_height();

/// The room that a text takes on one line.
inline int ui_text_width(std::string_view text) { return int(text.size()) * uirotcharwidth; }

/// For the start of the video: makes all that is visible the UI area, and returns the plain 6 by 8 font.
GfxSet* builduifont();

/// Moves the UI area, given in screen coordinates.
void set_ui_visarea(int min_x, int min_y, int max_x, int max_y);

/// The place on the screen of a rectangle in upright coordinates.
Rect ui_rect_to_screen(const Rect& area);

void ui_drawchar(Bitmap& bitmap, u8 character, UiColor color, int x, int y);
/// One line; nothing wraps.
void ui_text(Bitmap& bitmap, std::string_view text, int x, int y, UiColor color = UI_COLOR_NORMAL);
/// One line in the middle of the UI area's width.
void ui_text_centered(Bitmap& bitmap, std::string_view text, int y);
void displaytext(Bitmap& bitmap, std::span<const UiTextItem> items);

/// Black with a white frame.
void ui_drawbox(Bitmap& bitmap, int left, int top, int width, int height);
/// The value and the marked default are percentages.
void ui_draw_slider_bar(Bitmap& bitmap, int left, int top, int width, int height, int value, int default_value);

/// Blackens the whole bitmap.
void ui_clear_screen(Bitmap& bitmap);
/// Tells the display that a rectangle, in screen coordinates, was drawn over.
void ui_mark_area_dirty(const Rect& area);
