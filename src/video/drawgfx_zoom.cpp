// Drawing of scaled graphics elements.
#include "core/message.h"
#include "video/pixel_rules.h"

namespace drawing {
namespace {

/// How the destination pixels along one axis sample the element, in 16.16 fixed point.
struct Sampling {
    // Source position of the first visible pixel. The upper 16 bits pick the pixel and the lower
    // 16 carry the fraction from step to step.
    int start;
    int step;
};

// All that the inner loop needs once clipping is done: the visible destination area, the element's
// rows, and one sampling for each axis that already allows for the clipped part and the flip.
struct ZoomedBlock {
    Rect area;
    ElementRows source;
    Sampling columns;
    Sampling rows;
};

int scaled_size(int size, int scale) { return int((s64(scale) * size + UNIT_SCALE / 2) >> 16); }

// The step is rounded down, so the last sample stays inside the element: 16 pixels scaled to 24
// give a step of 43690, and pixel 23 reads 1004870 >> 16 = 15. A flip starts at the mirrored pixel
// and walks back towards 0. Pixels clipped at the left or top count as skipped, so clipping does
// not shift the picture.
Sampling sampling(int size, int scaled, int skipped, bool flip) {
    const int step = size * UNIT_SCALE / scaled;
    return flip ? Sampling{(scaled - 1 - skipped) * step, -step} : Sampling{skipped * step, step};
}

template <typename Row, typename Rule>
[[gnu::noinline]] void stretch(const Request& request, const ZoomedBlock& block, Rule rule) {
    Row target(request.destination, block.area.min_x, block.area.min_y, request.priority_mask);
    const std::ptrdiff_t width = block.area.width();
    const Sampling columns = block.columns;
    int row = block.rows.start;
    for (int y = block.area.min_y; y <= block.area.max_y; ++y, row += block.rows.step) {
        // Dropping the fraction repeats source rows when enlarging and leaves some out when
        // shrinking.
        const u8* source = block.source.first + (row >> 16) * block.source.stride;
        int column = columns.start;
        for (std::ptrdiff_t x = 0; x < width; ++x, column += columns.step) rule(target, x, source[column >> 16]);
        target.next_row();
    }
}

// Relies on the order of the enumerators: a mode placed between opaque and alpharange is accepted
// unless it is excluded here.
bool is_supported(TransparencyMode mode) {
    return mode >= opaque && mode <= alpharange && mode != opaque_raw && mode != transmask_raw && mode != transblend;
}

// The colour code wraps around for the pens, so the set must have at least one code; the base
// keeps the colour as it was requested.
Paint zoomed_paint(const Request& request) {
    const Pen* pens = pens_of_code(*request.set, request.color % request.set->color_code_count);
    Paint paint = {.mode = request.mode, .value = request.value, .base = request.color, .pens = pens, .keys = pens};
    if (is_alpha(paint.mode) && !alpha_active) {
        paint.mode = transpen;
        paint.value &= 0xFF;
    }
    // Unlike unscaled drawing, this compares pens and not the palette indexes behind them.
    if (paint.mode == transcolor) paint.value = palette_get_pen(paint.value);
    return paint;
}

void drawgfxzoom_render(Request& request, int scale_x, int scale_y) {
    if (scale_x == 0 || scale_y == 0) return;
    // Comes before the mode check, so at unit scale the modes refused below still go to the
    // unscaled drawing.
    if (scale_x == UNIT_SCALE && scale_y == UNIT_SCALE) return drawgfx_dispatch(request);
    if (!is_supported(request.mode)) {
        usrintf_showmessage("drawgfxzoom unsupported trans %02x", unsigned(request.mode));
        return;
    }
    const GfxSet* set = request.set;
    // Both counts are used as divisors further down and must not be 0.
    if (!set || set->colortable.empty() || set->element_count == 0 || set->color_code_count == 0) return;

    const int width = scaled_size(set->width, scale_x);
    const int height = scaled_size(set->height, scale_y);
    if (width <= 0 || height <= 0) return;
    const Rect area = visible_part(request, width, height);
    if (area.empty()) return;

    const ZoomedBlock block = {
        .area = area,
        .source = element_rows(*set, request.code % set->element_count),
        .columns = sampling(set->width, width, area.min_x - request.x, request.flip_x),
        .rows = sampling(set->height, height, area.min_y - request.y, request.flip_y),
    };
    const Paint paint = zoomed_paint(request);
    // The target type and the rule are chosen once here, outside the pixel loop, and stretch is
    // instantiated for each pair.
    with_target_type<Priority::zoomed>(request, [&]<typename Row>(std::type_identity<Row>) {
        with_rule<typename Row::Pixel, true>(paint, [&](auto rule) { stretch<Row>(request, block, rule); });
    });
}

} // namespace
} // namespace drawing

void drawgfxzoom(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
                 const Rect& clip, TransparencyMode mode, u32 value, int scale_x, int scale_y) {
    drawing::Request request = {destination, set, code, color, flip_x, flip_y, x, y, clip, mode, value};
    drawing::drawgfxzoom_render(request, scale_x, scale_y);
}

void mdrawgfxzoom(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
                  const Rect& clip, TransparencyMode mode, u32 value, int scale_x, int scale_y, u32 priority_mask) {
    drawing::Request request = {destination, set, code, color, flip_x, flip_y, x, y, clip, mode, value};
    request.use_priority(priority_mask);
    drawing::drawgfxzoom_render(request, scale_x, scale_y);
}

void pdrawgfxzoom(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
                  const Rect& clip, TransparencyMode mode, u32 value, int scale_x, int scale_y, u32 priority_mask) {
    mdrawgfxzoom(destination, set, code, color, flip_x, flip_y, x, y, clip, mode, value, scale_x, scale_y,
                 priority_mask | drawing::PROTECT_TOP_LEVEL);
}
