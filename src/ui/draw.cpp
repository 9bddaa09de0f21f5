// The user interface's coordinate system, fonts and drawing primitives.
#include "ui/draw.h"

#include "core/machine.h"
#include "media/device.h"
#include "ui/glyphs.h"
#include "video/artwork.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/screen.h"

namespace {

// Places the user interface on the screen and draws its text, boxes and bars. Callers work in
// upright coordinates; the shared geometry holds the UI area in both systems, and a rectangle is
// turned to the screen just before pixels are written. Setting the UI area has to come before any
// drawing, since it also sets the character size and decodes the turned font. What is drawn is
// clipped to the area and then marked, so that the display shows it.
constexpr int DOUBLE_SIZE_FROM = 420;
constexpr u8 DIRTY_FRAMES = 5;

struct Geometry {
    Rect on_screen; ///< The UI area in screen coordinates,
    Rect upright;   ///< and with the screen turned upright.
    GfxSet font;    ///< Scaled, and turned like the screen.
    // Neither scaled nor turned. Callers get a pointer to it, and moving the UI area leaves it
    // alone.
    GfxSet plain_font;
} geometry;

bool oriented(int flag) { return Machine->ui_orientation & flag; }

// Rect lists both x limits before the y limits, so this exchanges the axes. Done twice, it gives
// the first rectangle back.
Rect swapped(const Rect& area) {
    return oriented(ORIENTATION_SWAP_XY) ? Rect{area.min_y, area.max_y, area.min_x, area.max_x} : area;
}

// Mirrors within the whole screen and not within the UI area. On a screen 320 wide, columns 0 to
// 99 become 220 to 319, and a second call brings them back.
Rect flipped(Rect area) {
    const auto [width, height] = artwork_get_screensize();
    if (oriented(ORIENTATION_FLIP_X)) area = {width - 1 - area.max_x, width - 1 - area.min_x, area.min_y, area.max_y};
    if (oriented(ORIENTATION_FLIP_Y)) area = {area.min_x, area.max_x, height - 1 - area.max_y, height - 1 - area.min_y};
    return area;
}

GfxDecodeLayout font_layout(int scale_x, int scale_y) {
    GfxDecodeLayout layout = {
        .width = GLYPH_WIDTH * scale_x,
        .height = GLYPH_HEIGHT * scale_y,
        .element_count = GLYPH_COUNT,
        .planes = 1,
        .element_increment = GLYPH_HEIGHT * 8,
    };
    // Offsets count bits in the glyph data, where a row takes 8. Dividing by the scale repeats
    // pixels: at double size, columns 0 and 1 both read bit 0, and rows 2 and 3 both start at bit
    // 8.
    for (int x = 0; x < layout.width; ++x) layout.x_offsets[x] = x / scale_x;
    for (int y = 0; y < layout.height; ++y) layout.y_offsets[y] = y / scale_y * 8;
    return layout;
}

void turn_like_screen(GfxDecodeLayout& layout) {
    // The axes are exchanged before the flips, in the same order as for rectangles, so the flips
    // must use the width and height after the exchange.
    if (oriented(ORIENTATION_SWAP_XY)) {
        std::swap(layout.x_offsets, layout.y_offsets);
        std::swap(layout.width, layout.height);
    }
    if (oriented(ORIENTATION_FLIP_X)) std::ranges::reverse(std::span(layout.x_offsets).first(layout.width));
    if (oriented(ORIENTATION_FLIP_Y)) std::ranges::reverse(std::span(layout.y_offsets).first(layout.height));
}

GfxSet decode_font(const GfxDecodeLayout& layout) {
    GfxSet font = decodegfx(ui_glyph_rows, layout);
    font.colortable = ui_colortable;
    // One for each UiColor, normal and inverse.
    font.color_code_count = 2;
    return font;
}

// The result can be empty, which callers check before they draw.
Rect clipped_box(int left, int top, int width, int height) {
    return Rect::sized(left, top, width, height) & Rect::sized(0, 0, ui_width(), ui_height());
}

// Takes upright coordinates and marks nothing; callers mark their whole box once when it is done.
void fill(Bitmap& bitmap, const Rect& area, Pen pen) {
    screen_claim(bitmap);
    fillbitmap(bitmap, pen, ui_rect_to_screen(area) & geometry.on_screen);
}

} // namespace

int ui_width() { return geometry.upright.width(); }

int ui_height() { return geometry.upright.height(); }

GfxSet* builduifont() {
    const Bitmap& canvas = artwork_get_ui_bitmap();
    // When the interface shares the machine's screen bitmap, only the display area of it is
    // visible. A separate bitmap is used whole.
    const Rect area = &canvas == Machine->screen_bitmap ? Machine->display_area : canvas.bounds();
    set_ui_visarea(area.min_x, area.min_y, area.max_x, area.max_y);

    device_ui_hooks.draw_text = [](Bitmap& bitmap, std::string_view text, int x, int y) {
        ui_text(bitmap, text, x, y);
    };
    // These hold the plain size, while uirotcharwidth and uirotcharheight hold the scaled one.
    Machine->ui_font_width = GLYPH_WIDTH;
    Machine->ui_font_height = GLYPH_HEIGHT;
    geometry.plain_font = decode_font(font_layout(1, 1));
    return &geometry.plain_font;
}

void set_ui_visarea(int min_x, int min_y, int max_x, int max_y) {
    // The parameters come as two corners, but Rect takes both x limits first.
    geometry.on_screen = {min_x, max_x, min_y, max_y};
    // Flips first and then exchanges the axes; ui_rect_to_screen undoes this in the opposite
    // order. The sizes below are read from the result.
    geometry.upright = swapped(flipped(geometry.on_screen));
    Machine->ui_area_x = geometry.upright.min_x;
    Machine->ui_area_y = geometry.upright.min_y;
    Machine->ui_area_width = ui_width();
    Machine->ui_area_height = ui_height();

    // Each direction is scaled by itself: an upright area of 512 by 384 gets characters of 12 by
    // 8.
    const auto scale = [](int pixels) { return pixels >= DOUBLE_SIZE_FROM ? 2 : 1; };
    GfxDecodeLayout layout = font_layout(scale(ui_width()), scale(ui_height()));
    // Taken before the layout is turned, because text is placed upright. On a screen with
    // exchanged axes, a 12 by 8 character is decoded as 8 by 12.
    uirotcharwidth = layout.width;
    uirotcharheight = layout.height;
    turn_like_screen(layout);
    geometry.font = decode_font(layout);
}

Rect ui_rect_to_screen(const Rect& area) {
    const int x = geometry.upright.min_x + area.min_x;
    const int y = geometry.upright.min_y + area.min_y;
    // On a screen 320 wide that is flipped in x and wholly UI area, columns 0 to 5 land on 314 to
    // 319.
    return flipped(swapped(Rect::sized(x, y, area.width(), area.height())));
}

/// Drawing a character would mark the frame changed and its whole cell drawn over, wherever the cell lies. Here both
/// follow what is drawn: a character wholly outside the UI area changes no pixel and leaves the frame as it was, and
/// of a clipped one only the part inside is marked, the rest lying outside what the display shows. Marking more
/// would only have the display draw again what did not change.
void ui_drawchar(Bitmap& bitmap, u8 character, UiColor color, int x, int y) {
    const Rect cell = ui_rect_to_screen(Rect::sized(x, y, uirotcharwidth, uirotcharheight));
    const Rect shown = cell & geometry.on_screen;
    if (shown.empty()) return;
    screen_claim(bitmap);
    // The corner is that of the whole cell, so a clipped character keeps its place and only loses
    // pixels. No flip is asked for, as the font is already turned.
    drawgfx(bitmap, &geometry.font, character, color, false, false, cell.min_x, cell.min_y, shown);
    ui_mark_area_dirty(shown);
}

void ui_text(Bitmap& bitmap, std::string_view text, int x, int y, UiColor color) {
    for (const char character : text) {
        ui_drawchar(bitmap, character, color, x, y);
        x += uirotcharwidth;
    }
}

void ui_text_centered(Bitmap& bitmap, std::string_view text, int y) {
    // A text wider than the area starts at a negative x and loses about as much at each end.
    ui_text(bitmap, text, (ui_width() - ui_text_width(text)) / 2, y);
}

void displaytext(Bitmap& bitmap, std::span<const UiTextItem> items) {
    for (const UiTextItem& item : items) ui_text(bitmap, item.text, item.x, item.y, item.color);
}

void ui_drawbox(Bitmap& bitmap, int left, int top, int width, int height) {
    // Clipping comes before the frame is drawn, so a box that reaches outside still shows a closed
    // frame around its visible part.
    const Rect box = clipped_box(left, top, width, height);
    if (box.empty()) return;
    fill(bitmap, box, get_white_pen());
    fill(bitmap, {box.min_x + 1, box.max_x - 1, box.min_y + 1, box.max_y - 1}, get_black_pen());
    ui_mark_area_dirty(ui_rect_to_screen(box));
}

void ui_draw_slider_bar(Bitmap& bitmap, int left, int top, int width, int height, int value, int default_value) {
    const Rect box = clipped_box(left, top, width, height);
    if (box.empty()) return;
    const int upper_rail = box.min_y + height / 8;
    const int lower_rail = box.max_y - height / 8;
    // Using the width less one puts 100 percent on the last column: in a bar 101 wide, 50 is 50
    // columns from the left.
    const int marker = box.min_x + default_value * (width - 1) / 100;
    const int bar_end = box.min_x + value * (width - 1) / 100;

    // Two ticks for the default, above and below the rails, then the rails, then the filled bar
    // between them.
    const Rect parts[] = {
        {marker, marker, box.min_y, upper_rail},        {marker, marker, lower_rail, box.max_y},
        {box.min_x, box.max_x, upper_rail, upper_rail}, {box.min_x, box.max_x, lower_rail, lower_rail},
        {box.min_x, bar_end, upper_rail, lower_rail},
    };
    // Clipping to the box stops the bar at the right edge for a value over 100.
    for (const Rect& part : parts) fill(bitmap, part & box, get_white_pen());
    ui_mark_area_dirty(ui_rect_to_screen(box));
}

void ui_clear_screen(Bitmap& bitmap) {
    screen_claim(bitmap);
    fillbitmap(bitmap, get_black_pen());
    // The black also covers what lies outside the UI area, so marking a rectangle of that area
    // would not be enough.
    schedule_full_refresh();
}

void ui_mark_area_dirty(const Rect& area) {
    artwork_mark_ui_dirty(area.min_x, area.min_y, area.max_x, area.max_y);
    // Each mark starts the count again, however much of it was left.
    ui_dirty = DIRTY_FRAMES;
    skip_this_frame = FrameDrawing::CHANGED;
}
