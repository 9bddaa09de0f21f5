// What plain and zoomed element drawing share: how each mode treats a pixel, and how a pixel is stored with and
// without priority. Private to the drawing routines.
#pragma once

#include <type_traits>

#include "video/drawgfx.h"
#include "video/palette.h"

namespace drawing {

using enum TransparencyMode;

constexpr u8 PRIORITY_LEVEL = 0x1F;
constexpr u8 PRIORITY_SHADOWED = 0x80;
constexpr u32 PROTECT_TOP_LEVEL = 1u << PRIORITY_LEVEL;

/// The arguments of a drawing call.
struct Request {
    Bitmap& destination;
    const GfxSet* set;
    u32 code;
    u32 color;
    bool flip_x;
    bool flip_y;
    int x;
    int y;
    const Rect& clip;
    TransparencyMode mode;
    u32 value;
    bool prioritised = false;
    u32 priority_mask = 0;

    void use_priority(u32 mask) {
        prioritised = !priority_bitmap.empty();
        priority_mask = mask;
    }
};

constexpr bool is_raw(TransparencyMode mode) {
    return mode == opaque_raw || mode == transpen_raw || mode == transmask_raw || mode == pen_table_raw ||
           mode == transblend_raw;
}

constexpr bool is_alpha(TransparencyMode mode) { return mode == alphaone || mode == alpha || mode == alpharange; }

/// The part of the element's box that may be drawn.
inline Rect visible_part(const Request& request, int width, int height) {
    Rect limit = request.destination.bounds() & request.clip;
    if (request.prioritised) limit = limit & priority_bitmap.bounds();
    return ::visible_part(limit, request.x, request.y, width, height);
}

/// The pens of a colour code, one for every pixel value of the set. Valid until the next call.
const Pen* padded_pens(const GfxSet& set, std::size_t first);
inline const Pen* pens_of_code(const GfxSet& set, u32 color) {
    const std::size_t first = std::size_t(color) * set.colors_per_code;
    return first + set.pixel_limit <= set.colortable.size() ? &set.colortable[first] : padded_pens(set, first);
}

/// Where `pen` lies in `table`; at or past its size when it lies elsewhere.
inline std::size_t position_in(std::span<const Pen> table, const Pen* pen) {
    return (std::uintptr_t(pen) - std::uintptr_t(table.data())) / sizeof(Pen);
}

/// The rows of an element, one byte for each pixel.
struct ElementRows {
    const u8* first;
    std::ptrdiff_t stride;
};

/// Those of a packed set are valid until the next call.
ElementRows unpacked_rows(const GfxSet& set, u32 code);
inline ElementRows element_rows(const GfxSet& set, u32 code) {
    return set.packed ? unpacked_rows(set, code) : ElementRows{set.pixels(code), set.row_stride};
}

/// The darkened form of a pen; without a table, the pen itself. 32-bit colours are looked up as 5-5-5.
template <typename Pixel> Pen shadow_of(Pen pen) {
    const u32 index = sizeof(Pixel) == 4 ? (pen >> 9 & 0x7C00) | (pen >> 6 & 0x03E0) | (pen >> 3 & 0x001F) : pen;
    return index < palette_shadow_table.size() ? palette_shadow_table[index] : pen;
}

// ---- Targets: the destination row that a rule draws into.

enum class Priority { none, element, zoomed };

template <typename PixelType, Priority priority> struct Target {
    using Pixel = PixelType;
    static constexpr bool PLAIN = priority == Priority::none;
    static constexpr bool WIDE = sizeof(Pixel) == 4;

    Pixel* pixels;
    std::ptrdiff_t stride;
    u8* levels = nullptr;
    std::ptrdiff_t levels_stride = 0;
    u32 mask = 0;

    Target(Pixel* first, std::ptrdiff_t row_pixels) : pixels(first), stride(row_pixels) {}
    Target(Bitmap& bitmap, int x, int y, u32 priority_mask)
        : pixels(bitmap.row<Pixel>(y) + x), stride(bitmap.row_pixels()), mask(priority_mask) {
        if constexpr (!PLAIN) {
            levels = priority_bitmap.row<u8>(y) + x;
            levels_stride = priority_bitmap.row_pixels();
        }
    }

    void next_row() {
        pixels += stride;
        if constexpr (!PLAIN) levels += levels_stride;
    }

    bool is_protected(std::ptrdiff_t x) const { return mask >> (levels[x] & PRIORITY_LEVEL) & 1; }
    bool is_shadowed(std::ptrdiff_t x) const { return levels[x] & PRIORITY_SHADOWED; }

    void put(std::ptrdiff_t x, Pen pen) {
        if constexpr (priority == Priority::zoomed) {
            if (!is_protected(x)) pixels[x] = Pixel(pen);
            levels[x] = PRIORITY_LEVEL;
        } else {
            put_under_shadows(x, pen);
        }
    }

    /// Below 32 bits a pixel drawn where a shadow has fallen is darkened too, and a hidden one still claims its place.
    void put_under_shadows(std::ptrdiff_t x, Pen pen, u8 mark = PRIORITY_LEVEL) {
        if constexpr (PLAIN) {
            pixels[x] = Pixel(pen);
        } else {
            const bool hidden = is_protected(x);
            if (!hidden) pixels[x] = Pixel(!WIDE && is_shadowed(x) ? shadow_of<Pixel>(pen) : pen);
            if (!hidden || !WIDE) levels[x] = u8((levels[x] & ~PRIORITY_SHADOWED) | mark);
        }
    }

    void darken(std::ptrdiff_t x) {
        const Pen darkened = shadow_of<Pixel>(pixels[x]);
        const u8 mark = pdrawgfx_shadow_lowpri ? 0 : PRIORITY_SHADOWED;
        if constexpr (PLAIN) {
            pixels[x] = Pixel(darkened);
        } else if constexpr (WIDE) {
            if (is_protected(x) || is_shadowed(x)) return;
            pixels[x] = darkened;
            levels[x] |= PRIORITY_SHADOWED;
        } else if constexpr (priority == Priority::zoomed) {
            if (!is_protected(x)) pixels[x] = Pixel(darkened);
            levels[x] |= mark;
        } else {
            put_under_shadows(x, darkened, mark);
        }
    }

    Pen blend(std::ptrdiff_t x, Pen pen) const {
        return WIDE ? alpha_mix32(pixels[x], pen) : alpha_mix15(pixels[x], pen);
    }
    Pen blend_at(std::ptrdiff_t x, Pen pen, u8 level) const {
        return WIDE ? alpha_mix32_at(pixels[x], pen, level) : alpha_mix15_at(pixels[x], pen, level);
    }
};

/// Calls `action` with the `std::type_identity` of the target for a request.
template <Priority priority, typename Action> void with_target_type(const Request& request, Action action) {
    with_pixel_type(request.destination, [&]<typename Pixel>(Pixel) {
        if (request.prioritised) return action(std::type_identity<Target<Pixel, priority>>{});
        action(std::type_identity<Target<Pixel, Priority::none>>{});
    });
}

// ---- Colours: from a pixel value to a pen.

struct LookedUp {
    const Pen* pens;
    Pen operator()(u32 pixel) const { return pens[pixel]; }
};

/// The two pens of a set whose pixels are 0 or 1, chosen without a lookup.
struct TwoPens {
    Pen zero, one;
    Pen operator()(u32 pixel) const { return pixel ? one : zero; }
};

struct Based {
    Pen base;
    Pen operator()(u32 pixel) const { return base + pixel; }
};

// ---- Rules: each draws one pixel value at column x of a target.

template <typename Colors> struct Opaque {
    Colors colors;
    void operator()(auto& target, std::ptrdiff_t x, u32 pixel) const { target.put(x, colors(pixel)); }
};

template <typename Colors> struct TransparentPen {
    Colors colors;
    u32 transparent;
    void operator()(auto& target, std::ptrdiff_t x, u32 pixel) const {
        if (pixel != transparent) target.put(x, colors(pixel));
    }
};

template <typename Colors> struct TransparentMask {
    Colors colors;
    u32 mask;
    void operator()(auto& target, std::ptrdiff_t x, u32 pixel) const {
        if (!(mask >> (pixel & 31) & 1)) target.put(x, colors(pixel));
    }
};

/// `keys` has, for each pixel value, what is compared with the transparent colour.
struct TransparentColor {
    LookedUp colors;
    const u32* keys;
    u32 transparent;
    void operator()(auto& target, std::ptrdiff_t x, u32 pixel) const {
        if (keys[pixel] != transparent) target.put(x, colors(pixel));
    }
};

template <typename Colors, bool zoomed> struct PenTable {
    Colors colors;
    u32 transparent;
    template <typename Row> void operator()(Row& target, std::ptrdiff_t x, u32 pixel) const {
        // Zoomed drawing at 32 bits goes by the table alone, and takes every unknown action for a shadow.
        constexpr bool table_alone = zoomed && Row::WIDE;
        if (!table_alone && pixel == transparent) return;
        const u8 action = gfx_drawmode_table[pixel];
        if (action == DRAWMODE_DRAW) {
            target.put_under_shadows(x, colors(pixel));
        } else if (table_alone ? action != DRAWMODE_SKIP : action == DRAWMODE_SHADOW) {
            target.darken(x);
        }
    }
};

struct OrBlend {
    Based colors;
    u32 transparent;
    void operator()(auto& target, std::ptrdiff_t x, u32 pixel) const {
        if (pixel != transparent) target.put(x, target.pixels[x] | colors(pixel));
    }
};

struct AlphaOne {
    LookedUp colors;
    u32 transparent;
    u32 blended;
    void operator()(auto& target, std::ptrdiff_t x, u32 pixel) const {
        if (pixel != transparent) target.put(x, pixel == blended ? target.blend(x, colors(pixel)) : colors(pixel));
    }
};

struct Alpha {
    LookedUp colors;
    u32 transparent;
    void operator()(auto& target, std::ptrdiff_t x, u32 pixel) const {
        if (pixel != transparent) target.put(x, target.blend(x, colors(pixel)));
    }
};

struct AlphaRange {
    LookedUp colors;
    u32 transparent;
    void operator()(auto& target, std::ptrdiff_t x, u32 pixel) const {
        if (pixel == transparent) return;
        const u8 level = gfx_alpharange_table[pixel];
        target.put(x, level == 255 ? colors(pixel) : target.blend_at(x, colors(pixel), level));
    }
};

/// What the rules are made from.
struct Paint {
    TransparencyMode mode;
    u32 value;
    Pen base;                  ///< raw modes
    const Pen* pens = nullptr; ///< the others
    const u32* keys = nullptr; ///< transcolor
};

/// Calls `walk` with the rule of a mode. Nothing can be blended into 8-bit pixels.
template <typename Pixel, bool zoomed, typename Walk> void with_rule(const Paint& paint, Walk walk) {
    const LookedUp pens{paint.pens};
    const Based base{paint.base};
    const u32 value = paint.value;
    switch (paint.mode) {
    case opaque: return walk(Opaque<LookedUp>{pens});
    case opaque_raw: return walk(Opaque<Based>{base});
    case transpen: return walk(TransparentPen<LookedUp>{pens, value});
    case transpen_raw: return walk(TransparentPen<Based>{base, value});
    case transmask: return walk(TransparentMask<LookedUp>{pens, value});
    case transmask_raw: return walk(TransparentMask<Based>{base, value});
    case transcolor: return walk(TransparentColor{pens, paint.keys, value});
    case pen_table: return walk(PenTable<LookedUp, zoomed>{pens, value});
    case pen_table_raw: return walk(PenTable<Based, zoomed>{base, value});
    case transblend_raw: return walk(OrBlend{base, value});
    default: break;
    }
    if constexpr (sizeof(Pixel) > 1) {
        if (paint.mode == alphaone) walk(AlphaOne{pens, value & 0xFF, zoomed ? value >> 8 : value >> 8 & 0xFF});
        if (paint.mode == alpha) walk(Alpha{pens, value});
        if (paint.mode == alpharange) walk(AlphaRange{pens, value});
    }
}

/// Draws an element at its own size.
void drawgfx_dispatch(Request request);

} // namespace drawing
