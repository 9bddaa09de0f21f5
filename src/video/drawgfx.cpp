// Drawing of graphics elements at their own size, in any mode and with priority, and the crosshair.
#include "video/drawgfx.h"

#include "core/frame_timing.h"
#include "core/machine.h"
#include "core/message.h"
#include "video/pixel_rules.h"

namespace drawing {
namespace {

constexpr int CROSSHAIR_ARM = 5;

/// Working space for the one element being drawn.
struct Scratch {
    std::array<Pen, 256> pens;
    std::array<u32, 256> keys;
    std::array<u8, MAX_GFX_SIZE * MAX_GFX_SIZE> pixels;
} scratch;

bool crosshair_shown = true;

/// The visible part of an element.
struct Block {
    Rect area;
    const u8* source; ///< what its top left pixel shows
    std::ptrdiff_t source_stride;
};

/// `step` is -1 for a mirrored element.
template <typename Row, int step, typename Rule>
[[gnu::noinline]] void blockmove(const Request& request, const Block& block, Rule rule) {
    Row target(request.destination, block.area.min_x, block.area.min_y, request.priority_mask);
    const auto [area, first, stride] = block;
    for (std::ptrdiff_t y = 0; y < area.height(); ++y, target.next_row()) {
        const u8* source = first + y * stride;
        for (std::ptrdiff_t x = 0; x < area.width(); ++x) rule(target, x, source[step * x]);
    }
}

Block visible_block(const Request& request, const Rect& area) {
    const GfxSet& set = *request.set;
    const ElementRows rows = element_rows(set, request.code);
    const int left_skip = area.min_x - request.x;
    const int top_skip = area.min_y - request.y;
    const int column = request.flip_x ? set.width - 1 - left_skip : left_skip;
    const int row = request.flip_y ? set.height - 1 - top_skip : top_skip;
    return {area, rows.first + row * rows.stride + column, request.flip_y ? -rows.stride : rows.stride};
}

/// Without translucency the blended pen of `alphaone` shows on every other frame, and other blended pens always.
void replace_alpha_mode(Request& request) {
    if (request.mode == alphaone && (cpu_getcurrentframe() & 1)) {
        request.mode = transmask;
        request.value = 1u << (request.value & 31) | 1u << (request.value >> 8 & 31);
    } else {
        request.mode = transpen;
        request.value &= 0xFF;
    }
}

/// Makes an element without transparent pixels opaque. False when it has no others.
bool apply_pen_usage(Request& request) {
    const bool applies = request.mode == transmask || (request.mode == transpen && request.value < 32);
    if (!applies || request.set->pens_used.empty()) return true;
    const u32 transparent = request.mode == transmask ? request.value : 1u << request.value;
    const u32 used = request.set->pens_used[request.code];
    if ((used & transparent) == 0) request.mode = opaque;
    return (used & ~transparent) != 0;
}

bool is_supported(TransparencyMode mode, const GfxSet& set) {
    if (mode >= opaque && mode <= transpen_raw) return true;
    if (set.packed) return mode == transcolor;
    return mode >= opaque && mode <= alpharange && mode != transblend;
}

/// The palette index behind each pen of a colour code. Without a colour table entry i stands for index i.
const u32* palette_indexes(const GfxSet& set, u32 color) {
    const std::size_t start = position_in(Machine->pen_colortable, set.colortable.data());
    const bool shared = start < Machine->pen_colortable.size();
    const std::span<const u16> table = shared ? Machine->driver_colortable : std::span<u16>{};
    std::size_t entry = (shared ? start : 0) + std::size_t(color) * set.colors_per_code;
    for (u32 pixel = 0; pixel < set.pixel_limit; ++pixel, ++entry) {
        scratch.keys[pixel] = entry < table.size() ? table[entry] : u32(entry);
    }
    return scratch.keys.data();
}

/// Checks the request and reduces it to its simplest form. False when there is nothing to draw.
bool normalise(Request& request) {
    const GfxSet* set = request.set;
    if (!set) {
        usrintf_showmessage("drawgfx() gfx == 0");
        return false;
    }
    if (!is_raw(request.mode)) {
        if (set->colortable.empty()) {
            usrintf_showmessage("drawgfx() gfx->colortable == 0");
            return false;
        }
        if (set->color_code_count == 0) return false;
        request.color %= set->color_code_count;
    }
    if (set->element_count == 0) return false;
    request.code %= set->element_count;
    if (is_alpha(request.mode) && !alpha_active) replace_alpha_mode(request);
    return apply_pen_usage(request);
}

} // namespace

const Pen* padded_pens(const GfxSet& set, std::size_t first) {
    for (u32 pixel = 0; pixel < set.pixel_limit; ++pixel) {
        scratch.pens[pixel] = first + pixel < set.colortable.size() ? set.colortable[first + pixel] : 0;
    }
    return scratch.pens.data();
}

ElementRows unpacked_rows(const GfxSet& set, u32 code) {
    u8* pixel = scratch.pixels.data();
    for (std::ptrdiff_t y = 0; y < set.height; ++y) {
        const u8* row = set.pixels(code) + y * set.row_stride;
        for (int x = 0; x < set.width; ++x) *pixel++ = row[x >> 1] >> (x & 1) * 4 & 15;
    }
    return {scratch.pixels.data(), set.width};
}

void drawgfx_dispatch(Request request) {
    if (!normalise(request)) return;
    const GfxSet& set = *request.set;
    const Rect area = visible_part(request, set.width, set.height);
    if (area.empty()) return;
    if (!is_supported(request.mode, set)) {
        usrintf_showmessage("%s pen mode not supported", request.prioritised ? "pdrawgfx" : "drawgfx");
        return;
    }

    Paint paint = {.mode = request.mode, .value = request.value, .base = request.color};
    if (!is_raw(request.mode)) paint.pens = pens_of_code(set, request.color);
    if (request.mode == transcolor) paint.keys = palette_indexes(set, request.color);

    const Block block = visible_block(request, area);
    with_target_type<Priority::element>(request, [&]<typename Row>(std::type_identity<Row>) {
        with_rule<typename Row::Pixel, false>(paint, [&](auto rule) {
            if (request.flip_x) return blockmove<Row, -1>(request, block, rule);
            blockmove<Row, 1>(request, block, rule);
        });
    });
}

} // namespace drawing

void mdrawgfx(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
              const Rect& clip, TransparencyMode mode, u32 value, u32 priority_mask) {
    drawing::Request request = {destination, set, code, color, flip_x, flip_y, x, y, clip, mode, value};
    request.use_priority(priority_mask);
    drawing::drawgfx_dispatch(request);
}

void pdrawgfx(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y,
              const Rect& clip, TransparencyMode mode, u32 value, u32 priority_mask) {
    mdrawgfx(destination, set, code, color, flip_x, flip_y, x, y, clip, mode, value,
             priority_mask | drawing::PROTECT_TOP_LEVEL);
}

// The crosshair is drawn in the interface's white pen whole. Cut to its low 16 bits, as a 16-bit pen would be, it
// would show cyan on a screen of 32 bits a pixel.
void draw_crosshair(Bitmap& bitmap, int x, int y, const Rect& clip) {
    if (!drawing::crosshair_shown) return;
    const auto plot = [&](int right, int down) {
        const int column = int(u32(x) + right);
        const int row = int(u32(y) + down);
        if (clip.contains(column, row)) plot_pixel(bitmap, column, row, get_white_pen());
    };
    for (int i = 1; i <= drawing::CROSSHAIR_ARM; ++i) {
        plot(i, 0);
        plot(-i, 0);
        plot(0, i);
        plot(0, -i);
    }
}

void drawgfx_toggle_crosshair() { drawing::crosshair_shown = !drawing::crosshair_shown; }
