// Renders single tiles into a tilemap's pixmap and transparency bitmap.
#include "base/bits.h"
#include "base/spans.h"
#include "core/machine.h"
#include "video/gfx.h"
#include "video/tilemap/layer.h"

#include <utility>

namespace tilemaps {
namespace {

/// The flips of a tile along the cached axes.
u32 cached_flips(const Tilemap& tilemap, u32 tile_flags) {
    const u32 logical = (tile_flags ^ tilemap.flip_attributes) & (TILE_FLIP_X | TILE_FLIP_Y);
    const u32 turned = tilemap.is_swapped() ? (logical & 1) << 1 | logical >> 1 : logical;
    return turned ^ (Machine->orientation & (ORIENTATION_FLIP_X | ORIENTATION_FLIP_Y));
}

/// The distance from one row of the tile in `tile_info` to the next in its data.
s64 row_stride(const Tilemap& tilemap) {
    const bool packed = tile_info.flags & TILE_PACKED_4BPP;
    return (tilemap.tile_width + s64{tile_info.skip}) / (packed ? 2 : 1);
}

/// The pens of one row of the tile in `tile_info`. Those beyond its data are 0.
const u8* source_row(Tilemap& tilemap, int row) {
    const std::size_t width = tilemap.tile_width;
    const bool packed = tile_info.flags & TILE_PACKED_4BPP;
    const auto bytes = slice(tile_info.pixel_data, std::size_t(row * row_stride(tilemap)));
    if (!packed && bytes.size() >= width) return bytes.data();

    u8* const pens = tilemap.row_buffer.data();
    const std::size_t present = std::min(width, packed ? 2 * bytes.size() : bytes.size());
    for (std::size_t x = 0; x < present; ++x) pens[x] = packed ? bytes[x / 2] >> (x % 2 * 4) & 0x0F : bytes[x];
    std::fill(pens + present, pens + width, 0);
    return pens;
}

/// The first row of the tile in `tile_info` when its data holds all its rows, one pen a byte: they are read where
/// they lie. Null otherwise.
const u8* rows_in_place(const Tilemap& tilemap) {
    if (tile_info.flags & TILE_PACKED_4BPP) return nullptr;
    const s64 stride = row_stride(tilemap);
    const s64 last_row = (tilemap.tile_height - 1) * stride;
    const bool held = stride >= 0 && last_row + tilemap.tile_width <= s64(tile_info.pixel_data.size());
    return held ? tile_info.pixel_data.data() : nullptr;
}

/// What the pixels of a tile have in common, gathered as they are rendered.
struct Summary {
    u8 in_any = 0, in_all = 0xFF;
    u16 highest = 0;
};

/// One row of a tile, from `pens`, written towards the right from `values` and `flags` or, for a tile flipped along
/// x, towards the left. The direction is a constant so that the loop needs no running index of its own.
template <std::ptrdiff_t step>
void render_row(Summary& summary, const u8* pens, int width, int first_number, u16* values, u8* flags, u8 category,
                auto color_of, auto layers_of) {
    for (int x = 0; x < width; ++x) {
        const u8 pen = pens[x];
        const u32 color = color_of(pen);
        const u8 layers = layers_of(pen, color, first_number + x);
        values[x * step] = u16(color);
        flags[x * step] = category | layers;
        summary.highest = std::max(summary.highest, u16(color));
        summary.in_any |= layers;
        summary.in_all &= layers;
    }
}

/// `color_of(pen)` gives a pixel's value, and `layers_of(pen, color, pixel number)` the layers it is opaque in.
void render_pixels(Tilemap& tilemap, int index, auto color_of, auto layers_of) {
    const int width = tilemap.tile_width, height = tilemap.tile_height;
    const u32 flips = cached_flips(tilemap, tile_info.flags);
    const int first_x = index % tilemap.cols * width + (flips & TILE_FLIP_X ? width - 1 : 0);
    const int top = index / tilemap.cols * height;
    const u8 category = tile_info.category & CATEGORY_MASK;

    // The tile lies within the pixmap: its rows there are one row of the bitmaps apart, downwards or upwards.
    const int first_y = top + (flips & TILE_FLIP_Y ? height - 1 : 0);
    const std::ptrdiff_t downwards = flips & TILE_FLIP_Y ? -1 : 1;
    u16* values = tilemap.pixmap.row<u16>(first_y) + first_x;
    u8* flags = tilemap.transparency_bitmap.row<u8>(first_y) + first_x;
    const std::ptrdiff_t values_apart = downwards * tilemap.pixmap.row_pixels();
    const std::ptrdiff_t flags_apart = downwards * tilemap.transparency_bitmap.row_pixels();
    const u8* in_place = rows_in_place(tilemap);
    const s64 stride = row_stride(tilemap);

    Summary summary = {.highest = tilemap.highest_value};
    for (int row = 0; row < height; ++row, values += values_apart, flags += flags_apart) {
        const u8* pens = in_place ? in_place + row * stride : source_row(tilemap, row);
        if (flips & TILE_FLIP_X)
            render_row<-1>(summary, pens, width, row * width, values, flags, category, color_of, layers_of);
        else
            render_row<1>(summary, pens, width, row * width, values, flags, category, color_of, layers_of);
    }
    tilemap.highest_value = summary.highest;
    tilemap.transparency_data[index] = summary.in_any ^ summary.in_all;
    tilemap.common_flags[index] = category | summary.in_all;
}

constexpr u8 front_if(bool opaque) { return opaque ? OPAQUE_IN_FRONT : 0; }

void render_by_kind(Tilemap& tilemap, int index, auto color_of) {
    const auto render = [&](auto layers_of) { render_pixels(tilemap, index, color_of, layers_of); };
    const u32 key = tilemap.transparent_pen;
    const bool solid = tile_info.flags & TILE_IGNORE_TRANSPARENCY;

    if (tilemap.kind & TILEMAP_BITMASK) {
        render([solid, mask = tile_info.opacity_mask](u8, u32, std::size_t number) {
            return front_if(solid || (number / 8 < mask.size() && bit(mask[number / 8], int(7 - number % 8))));
        });
    } else if (tilemap.kind & TILEMAP_SPLIT_PEN_BIT) {
        render([key](u8 pen, u32, int) { return (pen & key) == key ? OPAQUE_IN_FRONT : OPAQUE_BEHIND; });
    } else if (tilemap.kind & TILEMAP_SPLIT) {
        render([masks = tilemap.split_masks[bits(tile_info.flags, 5, 2)]](u8 pen, u32, int) {
            return u8(bit(~masks.front, pen % 32) * OPAQUE_IN_FRONT | bit(~masks.back, pen % 32) * OPAQUE_BEHIND);
        });
    } else if (tilemap.kind == TILEMAP_TRANSPARENT) {
        render([clear_pen = solid ? ~0u : key](u8 pen, u32, int) { return front_if(pen != clear_pen); });
    } else if (tilemap.kind == TILEMAP_TRANSPARENT_COLOR) {
        render([key](u8, u32 color, int) { return front_if(color != key); });
    } else {
        render([](u8, u32, int) { return u8{0}; });
    }
}

/// Where in the machine's colour table the colours of a set begin.
u32 first_color_of(const GfxSet& set) {
    const auto distance = std::uintptr_t(set.colortable.data()) - std::uintptr_t(Machine->pen_colortable.data());
    return distance <= Machine->pen_colortable.size_bytes() ? u32(distance / sizeof(Pen)) : 0;
}

} // namespace

void render_tile(Tilemap& tilemap, int index) {
    tilemap.tile_info_callback(tilemap.cache_to_memory[index]);
    if (Machine->driver_colortable.empty()) {
        render_by_kind(tilemap, index, [base = tile_info.color_base](u8 pen) { return base + pen; });
    } else {
        const auto colors = slice(Machine->pen_colortable, tile_info.color_base);
        render_by_kind(tilemap, index, [colors](u8 pen) { return pen < colors.size() ? colors[pen] : 0; });
    }
}

void begin_rendering(Tilemap& tilemap) {
    tile_info = {};
    if (std::exchange(tilemap.all_dirty, false)) std::ranges::fill(tilemap.transparency_data, TILE_DIRTY);
}

} // namespace tilemaps

void set_tile_info(int gfx_set, u32 code, u32 color, u32 flags) {
    const GfxSet* set = gfx_set >= 0 && gfx_set < MAX_GFX_SETS ? Machine->gfx_sets[gfx_set] : nullptr;
    tile_info.flags = flags;
    tile_info.pixel_data = {};
    if (!set || set->element_count == 0) return;

    code %= set->element_count;
    const std::span<const u8> all_pixels = set->borrowed.empty() ? set->decoded : set->borrowed;
    tile_info.pixel_data = slice(all_pixels, std::size_t{code} * set->element_stride);
    tile_info.color_base = tilemaps::first_color_of(*set) + color * set->colors_per_code;
    tile_info.skip = set->row_stride * (set->packed ? 2 : 1) - set->width;
    tile_info.tile_number = code;
    tile_info.pen_usage = code < set->pens_used.size() ? set->pens_used[code] : 0;
    if (set->packed) tile_info.flags |= TILE_PACKED_4BPP;
}

const Bitmap& tilemap_get_pixmap(Tilemap* tilemap) {
    if (tilemap->all_rendered) return tilemap->pixmap;
    tilemaps::begin_rendering(*tilemap);
    for (int index = 0; index < std::ssize(tilemap->transparency_data); ++index) {
        if (tilemap->transparency_data[index] == tilemaps::TILE_DIRTY) tilemaps::render_tile(*tilemap, index);
    }
    tilemap->all_rendered = true;
    return tilemap->pixmap;
}
