// The viewer for a machine's palette, colour table, graphics sets and tilemaps.
#include "ui/gfx_viewer.h"

#include "base/spans.h"
#include "base/text.h"
#include "core/machine.h"
#include "host/display.h"
#include "host/host.h"
#include "input/codes.h"
#include "ui/draw.h"
#include "ui/page.h"
#include "video/drawgfx.h"
#include "video/screen.h"
#include "video/snapshot.h"
#include "video/tilemap.h"

namespace {

// Shows the machine's palette, colour table, graphics sets and tilemaps in a loop of its own,
// until a key or the host ends it. The views are listed once at the start. In each frame the
// bitmap is cleared and marked as a whole, then the current view reads its keys, updates the
// shared position and draws. As the position outlives a change of view, a view may find values
// that another one left and has to bring them into its own range.
constexpr int SWATCHES_PER_ROW = 16;
// Sixteen rows of sixteen.
constexpr int SWATCHES_PER_PAGE = 256;
constexpr int SCROLL_SPEED = 4;
constexpr int COLOR_SPEED = 6;

/// Where the user has got to. It carries over from one view to the next.
struct Position {
    // Shared by the palette and the colour table, and clamped to the pages of whichever is shown.
    int palette_page = 0;
    int color = 0;
    int first_element = 0;
    int scroll_x = 0;
    int scroll_y = 0;
};

struct View {
    /// Draws one frame, and follows the keys that move within the view.
    void (*run)(Bitmap& bitmap, int number, Position& position);
    // The graphics set or tilemap to show; the palette and colour table views ignore it.
    int number = 0;
};

/// -1, 0 or 1.
int key_direction(ControlCode back, ControlCode forward) {
    // Both keys are read in every call, and held together they cancel out to 0.
    const bool backwards = code_pressed_memory_repeat(back, SCROLL_SPEED);
    return code_pressed_memory_repeat(forward, SCROLL_SPEED) - backwards;
}

int by_modifier(int plain, int with_control, int with_shift) {
    // Shift wins when both keys are held.
    if (shift_pressed()) return with_shift;
    return control_pressed() ? with_control : plain;
}

void view_pens(Bitmap& bitmap, const char* caption, std::span<const Pen> pens, int& page) {
    // 256 pens give last page 0 and 257 give 1. An empty list also gives 0, so the clamp below has
    // a valid range.
    const int last_page = std::max(int(pens.size()) - 1, 0) / SWATCHES_PER_PAGE;
    page = std::clamp(page + key_direction(KEYCODE_PGUP, KEYCODE_PGDN), 0, last_page);
    const auto shown = slice(pens, page * SWATCHES_PER_PAGE, SWATCHES_PER_PAGE);

    // Leaves room for the three characters of a row label.
    const int left = 3 * uirotcharwidth;
    // A third wider than a character: 8 pixels for a width of 6.
    const int width = 4 * uirotcharwidth / 3;
    const int height = uirotcharheight;
    if (shown.empty()) ui_text(bitmap, "N/A", left, 2 * height);
    for (int i = 0; i < int(shown.size()); ++i) {
        const int row = i / SWATCHES_PER_ROW;
        const int column = i % SWATCHES_PER_ROW;
        const int x = left + column * width;
        const int y = (3 + row) * height;
        if (row == 0) ui_text(bitmap, strprintf("%X", column), x, 2 * height);
        // The label is the index of the row's first pen without its last hex digit, which the
        // column heading supplies. Page 1, row 2 reads 12 and starts at pen 120 hex.
        if (column == 0) ui_text(bitmap, strprintf("%3X", page * SWATCHES_PER_ROW + row), 0, y);
        fillbitmap(bitmap, shown[i], ui_rect_to_screen(Rect::sized(x, y, width, height)));
    }
    ui_text(bitmap, caption, 0, 0);
}

void view_palette(Bitmap& bitmap, int, Position& position) {
    view_pens(bitmap, "PALETTE", slice(Machine->pens, 0, Machine->description->palette_size), position.palette_page);
}

void view_color_table(Bitmap& bitmap, int, Position& position) {
    const auto pens = slice(Machine->pen_colortable, 0, Machine->description->color_table_len);
    view_pens(bitmap, "CLUT", pens, position.palette_page);
}

void view_gfx_set(Bitmap& bitmap, int number, Position& position) {
    GfxSet& set = *Machine->gfx_sets[number];
    // Has to come before the set is drawn, for sets that provide it.
    if (set.prepare) set.prepare(set);
    const bool turned = Machine->ui_orientation & ORIENTATION_SWAP_XY;
    // Elements are drawn as the screen lies, so on a screen with exchanged axes their upright size
    // is exchanged too. The minimum of 1 protects the divisions below.
    const int width = std::max(turned ? set.height : set.width, 1);
    const int height = std::max(turned ? set.width : set.height, 1);
    const int per_row = std::max(ui_width() / width, 1);
    // One line of text is kept free for the caption.
    const int per_page = per_row * std::max((ui_height() - uirotcharheight) / height, 1);
    const int count = int(set.element_count);

    int& first = position.first_element;
    // The set shown before may have been larger. With 100 elements and 30 to a page, the view then
    // starts at 70.
    if (first >= count) first = std::max(count - per_page, 0);
    // A page at a time, a row with control, or a single element with shift.
    const int moved = first + key_direction(KEYCODE_PGUP, KEYCODE_PGDN) * by_modifier(per_page, per_row, 1);
    // A step past the end is ignored, while one past the start stops at 0. With 100 elements, a
    // page of 30 from 90 would reach 120, so nothing moves.
    if (moved < count) first = std::max(moved, 0);
    if (input_ui_pressed_repeat(UI_UP, COLOR_SPEED) && position.color + 1 < int(set.color_code_count)) ++position.color;
    if (input_ui_pressed_repeat(UI_DOWN, COLOR_SPEED) && position.color > 0) --position.color;

    const int shown = std::min(per_page, count - first);
    const auto mode = set.colortable.empty() ? TransparencyMode::opaque_raw : TransparencyMode::opaque;
    for (int i = 0; i < shown; ++i) {
        const Rect cell =
            ui_rect_to_screen(Rect::sized(i % per_row * width, uirotcharheight + i / per_row * height, width, height));
        // The cell already carries the turn of the screen, so only its corner is needed here.
        drawgfx(bitmap, &set, first + i, position.color, false, false, cell.min_x, cell.min_y, NO_CLIP, mode);
    }
    // Keeps the caption at 0-0 for an empty set, where first + shown - 1 would be -1.
    const int last = std::max(first + shown - 1, 0);
    ui_text(bitmap, strprintf("GFXSET %d COLOR %2X CODE %X-%X", number, position.color, first, last), 0, 0);
}

// The remainder of a negative number is negative in C++, hence the second step: -1 in a size of
// 512 gives 511. Size 0 gives 0 instead of a division by zero.
int wrapped(int value, int size) { return size > 0 ? (value % size + size) % size : 0; }

void view_tilemap(Bitmap& bitmap, int number, Position& position) {
    int width = 0;
    int height = 0;
    tilemap_nb_size(number, width, height);
    int& x = position.scroll_x;
    int& y = position.scroll_y;
    // A quarter of the bitmap at a time, 8 pixels with control, or 1 with shift. The position
    // wraps round the tilemap, which also brings in a value left by one of another size.
    x = wrapped(x + key_direction(KEYCODE_D, KEYCODE_G) * by_modifier(bitmap.width() / 4, 8, 1), width);
    y = wrapped(y + key_direction(KEYCODE_PGDN, KEYCODE_PGUP) * by_modifier(bitmap.height() / 4, 8, 1), height);

    tilemap_nb_draw(bitmap, number, x, y);
    // Drawn after the tilemap so that it lies on top.
    ui_text(bitmap, strprintf("TILEMAP %d (%dx%d)  X:%d  Y:%d", number, width, height, x, y), 0, 0);
}

std::vector<View> machine_views() {
    // The palette is listed for every machine, so there is at least one view to select.
    std::vector<View> views = {{view_palette}};
    if (Machine->description->color_table_len != 0) views.push_back({view_color_table});
    // Stops at the first empty place, so a set after a gap would not be listed.
    for (int set = 0; set < MAX_GFX_SETS && Machine->gfx_sets[set]; ++set) views.push_back({view_gfx_set, set});
    for (int tilemap = 0; tilemap < tilemap_count(); ++tilemap) views.push_back({view_tilemap, tilemap});
    return views;
}

} // namespace

void run_graphics_viewer(Bitmap& bitmap) {
    const std::vector<View> views = machine_views();
    int current = 0;
    Position position;
    do {
        // Stops at the first and the last view without wrapping.
        current = std::clamp(current + menu_adjustment(), 0, int(views.size()) - 1);
        ui_clear_screen(bitmap);
        // The views write swatches, elements and tilemaps straight to the bitmap without marking
        // them, so this has to cover them all.
        ui_mark_area_dirty(bitmap.bounds());
        views[current].run(bitmap, views[current].number, position);
        // Taken once the view is complete and before the frame is passed on.
        if (input_ui_pressed(UI_SNAPSHOT)) save_screen_snapshot(bitmap);
        update_video_and_audio();
    } while (!input_ui_pressed(UI_SHOW_GFX) && !input_ui_pressed(UI_CANCEL) && !osd_quit_requested());
    // The viewer has painted over the machine's picture, so all of it has to be drawn again.
    schedule_full_refresh();
}
