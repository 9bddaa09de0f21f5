// LEDs, segments and status texts.
#include "media/indicators.h"

#include "base/bits.h"
#include "core/machine.h"
#include "media/slot.h"
#include "video/drawgfx.h"
#include "video/screen.h"

#include <algorithm>

namespace {

/// Only has a bitmap while the registered routines run.
struct StatusArea {
    Bitmap* bitmap = nullptr;
    int top = 0;
} status_area;

} // namespace

void draw_led(Bitmap& bitmap, std::string_view pattern, u32 value, int x, int y) {
    int column = 0;
    for (const char symbol : pattern) {
        if (symbol == '\r') {
            column = 0;
            ++y;
            continue;
        }
        if (symbol == '1') plot_pixel(bitmap, x + column, y, value);
        if (symbol >= 'a') plot_pixel(bitmap, x + column, y, Machine->pens[bit(value, symbol - 'a')]);
        ++column;
    }
}

/// A routine registered again is not called twice, where its lines would show twice over: a system that registered it
/// at each reset would pile them up.
void statetext_add_function(void (*show_lines)()) {
    auto& routines = media::run.status_texts;
    if (std::ranges::count(routines, show_lines) == 0) routines.push_back(show_lines);
}

void statetext_display(Bitmap& bitmap) {
    status_area = {&bitmap, Machine->ui_area_y + Machine->ui_area_height - Machine->ui_font_height};
    for (const auto show_lines : media::run.status_texts) show_lines();
    status_area = {};
}

void statetext_display_text(std::string_view text) {
    if (!status_area.bitmap || !Machine->ui_font) return;
    const int width = Machine->ui_font_width, height = Machine->ui_font_height;
    const int per_line = std::max(Machine->ui_area_width / width, 1);
    const int length = static_cast<int>(text.size());
    status_area.top -= (length + per_line - 1) / per_line * height;
    // A machine's picture shown in the screen bitmap's place is copied there first, and keeps no text.
    if (length > 0) screen_claim(*status_area.bitmap);
    for (int i = 0; i < length; ++i)
        drawgfx(*status_area.bitmap, Machine->ui_font, static_cast<u8>(text[i]), 0, false, false,
                Machine->ui_area_x + i % per_line * width, status_area.top + i / per_line * height);
}

void status_text_draw(Bitmap& bitmap, std::span<const std::string> lines, std::size_t longest) {
    const GfxSet* font = Machine->ui_font;
    if (!font) return;
    const Rect& visible = Machine->visible_area;
    const int width = Machine->ui_font_width, height = Machine->ui_font_height;
    const int per_row = std::max((visible.max_x - visible.min_x) / width, 1);
    int y = visible.max_y - height + 1;
    for (const std::string& whole : lines) {
        const std::string_view line = std::string_view(whole).substr(0, longest);
        if (line.empty()) continue;
        y -= (int(line.size()) + per_row - 1) / per_row * height;
        // The picture shown in the screen bitmap's place is copied there first, and keeps no text.
        screen_claim(bitmap);
        int x = visible.min_x, row = y + height;
        for (const char character : line) {
            if (x >= visible.max_x - width) {
                x = visible.min_x;
                row += height;
            }
            drawgfx(bitmap, font, u8(character), 0, false, false, x, row);
            x += width;
        }
    }
}
