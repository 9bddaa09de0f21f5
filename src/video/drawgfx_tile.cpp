// `drawgfx` itself. Nearly every call draws a whole character or tile, opaque or with one transparent pen; those take
// a short way here, eight pixels at a time, and all others the general one.
#include "base/bits.h"
#include "video/pixel_rules.h"

namespace drawing {
namespace {

constexpr int GROUP = 8;

using Group [[gnu::vector_size(2 * GROUP)]] = u16;
using ByteLanes [[gnu::vector_size(2 * GROUP)]] = u8;

// In all that follows `step` is -1 for a mirrored element.

template <int step> Group group_values(const u8* source) {
    using Halves [[gnu::vector_size(2 * GROUP)]] = u64;
    const Halves values = {step > 0 ? load_le<u64>(source) : load_be<u64>(source - (GROUP - 1)), 0};
    return Group(__builtin_shufflevector(ByteLanes(values), ByteLanes{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                         22, 7, 23));
}

/// The eight values in four packed bytes, each in a byte of the first half, the low nibble of each byte first.
ByteLanes unpacked_bytes(const u8* source) {
    using Words [[gnu::vector_size(2 * GROUP)]] = u32;
    const Words packed = {load_le<u32>(source)};
    return __builtin_shufflevector(ByteLanes(packed), ByteLanes(packed >> 4), 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21,
                                   6, 22, 7, 23) &
           15;
}

/// The eight values of a group of a packed set, from its four bytes, in the order in which they are drawn.
template <int step> Group unpacked_values(const u8* source) {
    const ByteLanes values = unpacked_bytes(source);
    if constexpr (step > 0)
        return Group(
            __builtin_shufflevector(values, ByteLanes{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    return Group(__builtin_shufflevector(values, ByteLanes{}, 7, 16, 6, 17, 5, 18, 4, 19, 3, 20, 2, 21, 1, 22, 0, 23));
}

Group group_pens(Group values, Based colors) { return values + u16(colors.base); }

Group group_pens(Group values, TwoPens colors) {
    return values == 0 ? Group{} + u16(colors.zero) : Group{} + u16(colors.one);
}

Group group_pens(Group values, LookedUp colors) {
    Group pens = {};
#pragma GCC unroll 8
    for (int x = 0; x < GROUP; ++x) pens[x] = load_le<u16>(reinterpret_cast<const u8*>(&colors.pens[values[x]]));
    return pens;
}

template <int step, typename Colors> Group group_pens(const u8* source, Colors colors) {
    return group_pens(group_values<step>(source), colors);
}

/// Looked up straight from the bytes.
template <int step> Group group_pens(const u8* source, LookedUp colors) {
    Group pens = {};
#pragma GCC unroll 8
    for (int x = 0; x < GROUP; ++x) pens[x] = load_le<u16>(reinterpret_cast<const u8*>(&colors.pens[source[step * x]]));
    return pens;
}

template <int step, typename Row, typename Rule> void draw_group(Row& target, const u8* source, Rule rule) {
#pragma GCC unroll 8
    for (int x = 0; x < GROUP; ++x) rule(target, x, source[step * x]);
}

/// A group that holds no transparent value is drawn as an opaque one, and one that holds nothing else is left out.
template <int step, typename Row, typename Colors>
void draw_group(Row& target, const u8* source, TransparentPen<Colors> rule) {
    using Bytes [[gnu::vector_size(GROUP)]] = u8;
    Bytes values;
    std::memcpy(&values, step > 0 ? source : source - (GROUP - 1), sizeof values);
    const auto transparent = std::bit_cast<u64>(values == u8(rule.transparent));
    if (transparent == 0) return draw_group<step>(target, source, Opaque<Colors>{rule.colors});
    if (transparent == ~u64{0}) return;
#pragma GCC unroll 8
    for (int x = 0; x < GROUP; ++x) rule(target, x, source[step * x]);
}

// 16-bit pixels, which nearly all screens have, are drawn without branches.
using Row16 = Target<u16, Priority::none>;

template <int step, typename Colors> void draw_group(Row16& target, const u8* source, Opaque<Colors> rule) {
    const Group pens = group_pens<step>(source, rule.colors);
    std::memcpy(target.pixels, &pens, sizeof pens);
}

template <int step, typename Colors> void draw_group(Row16& target, const u8* source, TransparentPen<Colors> rule) {
    Group shown;
    std::memcpy(&shown, target.pixels, sizeof shown);
    const auto kept = Group(group_values<step>(source) == u16(rule.transparent));
    shown = (shown & kept) | (group_pens<step>(source, rule.colors) & ~kept);
    std::memcpy(target.pixels, &shown, sizeof shown);
}

// A packed group's values are worked on in place of its bytes.
template <typename Colors> void draw_values(Row16& target, Group values, Opaque<Colors> rule) {
    const Group pens = group_pens(values, rule.colors);
    std::memcpy(target.pixels, &pens, sizeof pens);
}

template <typename Colors> void draw_values(Row16& target, Group values, TransparentPen<Colors> rule) {
    Group shown;
    std::memcpy(&shown, target.pixels, sizeof shown);
    const auto kept = Group(values == u16(rule.transparent));
    shown = (shown & kept) | (group_pens(values, rule.colors) & ~kept);
    std::memcpy(target.pixels, &shown, sizeof shown);
}

/// The columns of a row that make no whole group, `count` of them. `group_readable` says whether the bytes of a whole
/// group from `source` lie in the set.
template <int step, typename Row, typename Rule>
void draw_columns(Row& target, const u8* source, std::ptrdiff_t count, Rule rule) {
    for (std::ptrdiff_t x = 0; x < count; ++x) rule(target, x, source[step * x]);
}

template <int step, typename Row, typename Rule>
void draw_part(Row& target, const u8* source, std::ptrdiff_t count, bool, Rule rule) {
    draw_columns<step>(target, source, count, rule);
}

/// Stores the first `count` pixels of a group, fewer than all.
void store_part(u16* pixels, const Group& pens, std::ptrdiff_t count) {
    std::array<u16, GROUP> lanes;
    std::memcpy(lanes.data(), &pens, sizeof pens);
    std::size_t at = 0;
    if (count & 4) {
        std::memcpy(pixels, lanes.data(), 4 * sizeof(u16));
        at = 4;
    }
    if (count & 2) {
        std::memcpy(pixels + at, lanes.data() + at, 2 * sizeof(u16));
        at += 2;
    }
    if (count & 1) pixels[at] = lanes[at];
}

/// An opaque part is worked out as a whole group, and only its own pixels are stored.
template <int step, typename Colors>
void draw_part(Row16& target, const u8* source, std::ptrdiff_t count, bool group_readable, Opaque<Colors> rule) {
    if (!group_readable) return draw_columns<step>(target, source, count, rule);
    store_part(target.pixels, group_pens<step>(source, rule.colors), count);
}

/// The eight pixel values in four packed bytes.
std::array<u8, GROUP> unpacked_group(const u8* source) {
    const ByteLanes values = unpacked_bytes(source);
    std::array<u8, GROUP> group;
    std::memcpy(group.data(), &values, sizeof group);
    return group;
}

/// The columns past the last whole group, `left` on, of a set that is not packed.
template <int step, typename Row, typename Rule>
[[gnu::noinline, gnu::flatten]] void draw_last_columns(const GfxSet& set, typename Row::Pixel* pixels,
                                                       std::ptrdiff_t stride, ElementRows source, std::ptrdiff_t left,
                                                       Rule rule) {
    const std::span<const u8> all = set.borrowed.empty() ? std::span<const u8>(set.decoded) : set.borrowed;
    const std::ptrdiff_t width = set.width, count = width - left, first = step > 0 ? left : width - 1 - left;
    Row target(pixels + left, stride);
    const u8* row = source.first;
    for (int rows = set.height; rows != 0; --rows, row += source.stride, target.next_row()) {
        const std::ptrdiff_t at = row - all.data() + first;
        const bool group_readable = step > 0 ? at + GROUP <= std::ptrdiff_t(all.size()) : at >= GROUP - 1;
        draw_part<step>(target, row + first, count, group_readable, rule);
    }
}

/// A set that has elements is never 0 pixels wide or high. A packed set is a whole number of groups wide; another
/// may end in columns that make no group, and so `ends_in_columns`.
template <int step, bool packed, typename Row, bool ends_in_columns = false, typename Rule>
[[gnu::noinline, gnu::flatten]] void draw_groups(const GfxSet& set, typename Row::Pixel* pixels, std::ptrdiff_t stride,
                                                 ElementRows source, Rule rule) {
    const std::ptrdiff_t width = set.width;
    const int height = set.height;
    std::ptrdiff_t left = 0;
    if (!ends_in_columns || width >= GROUP) {
        do {
            Row target(pixels + left, stride);
            std::ptrdiff_t offset = step > 0 ? left : width - 1 - left;
            if constexpr (packed) offset = offset / GROUP * (GROUP / 2);
            int rows = height;
            do {
                if constexpr (packed && std::is_same_v<Row, Row16>)
                    draw_values(target, unpacked_values<step>(source.first + offset), rule);
                else if constexpr (packed)
                    draw_group<step>(target, &unpacked_group(source.first + offset)[step > 0 ? 0 : GROUP - 1], rule);
                else
                    draw_group<step>(target, source.first + offset, rule);
                offset += source.stride;
                target.next_row();
            } while (--rows != 0);
            left += GROUP;
        } while (ends_in_columns ? left + GROUP <= width : left != width);
    }
    if constexpr (ends_in_columns) draw_last_columns<step, Row>(set, pixels, stride, source, left, rule);
}

/// Columns past the last whole group are drawn on the short way only where the elements are opaque: with
/// transparency, one at a time, they are no faster there than on the general way.
bool is_whole_tile(const Request& request) {
    const GfxSet* set = request.set;
    if (!set || set->element_count == 0) return false;
    if (set->width % GROUP != 0 && (set->packed || (request.mode != opaque && request.mode != opaque_raw)))
        return false;
    const auto fits = [](int first, int size, int limit, int clip_min, int clip_max) {
        return first >= 0 && first <= limit - size && first >= clip_min && first + size - 1 <= clip_max;
    };
    const Rect& clip = request.clip;
    return fits(request.x, set->width, request.destination.width(), clip.min_x, clip.max_x) &&
           fits(request.y, set->height, request.destination.height(), clip.min_y, clip.max_y);
}

template <typename Colors> void draw_tile(const Request& request, Colors colors, bool transparent) {
    const GfxSet& set = *request.set;
    ElementRows source = {set.pixels(request.code % set.element_count), set.row_stride};
    if (request.flip_y) source = {source.first + (set.height - 1) * source.stride, -source.stride};
    with_pixel_type(request.destination, [&]<typename Pixel>(Pixel) {
        using Row = Target<Pixel, Priority::none>;
        const std::ptrdiff_t stride = request.destination.row_pixels();
        Pixel* pixels = request.destination.origin<Pixel>() + request.y * stride + request.x;
        const auto draw = [&](auto rule) {
            if (set.packed && request.flip_x) return draw_groups<-1, true, Row>(set, pixels, stride, source, rule);
            if (set.packed) return draw_groups<1, true, Row>(set, pixels, stride, source, rule);
            const bool columns = set.width % GROUP != 0;
            if (request.flip_x && columns) return draw_groups<-1, false, Row, true>(set, pixels, stride, source, rule);
            if (request.flip_x) return draw_groups<-1, false, Row>(set, pixels, stride, source, rule);
            if (columns) return draw_groups<1, false, Row, true>(set, pixels, stride, source, rule);
            draw_groups<1, false, Row>(set, pixels, stride, source, rule);
        };
        // No pixel value is above 0xFF.
        if (transparent && request.value <= 0xFF) return draw(TransparentPen<Colors>{colors, request.value});
        draw(Opaque<Colors>{colors});
    });
}

/// False when the request needs the general way.
bool try_tile(const Request& request) {
    if (request.mode < opaque || request.mode > transpen_raw || !is_whole_tile(request)) return false;
    const GfxSet& set = *request.set;
    Pen base = request.color;
    if (!is_raw(request.mode)) {
        if (set.color_code_count == 0) return false;
        const std::size_t first = std::size_t(request.color % set.color_code_count) * set.colors_per_code;
        if (first + set.pixel_limit > set.colortable.size()) return false;
        // On an indexed screen pen i is i, so looking up the machine's own pens is adding their position.
        const std::size_t position = position_in(Machine->pens, &set.colortable[first]);
        if (position >= Machine->pens.size() || Machine->screen_depth != 16) {
            const Pen* pens = &set.colortable[first];
            if (set.pixel_limit == 2)
                draw_tile(request, TwoPens{pens[0], pens[1]}, request.mode == transpen);
            else
                draw_tile(request, LookedUp{pens}, request.mode == transpen);
            return true;
        }
        base = Pen(position);
    }
    draw_tile(request, Based{base}, request.mode >= transpen);
    return true;
}

/// Draws whole cells of an unpacked set a whole number of groups wide side by side, each in its colour's pens.
template <typename Row, typename Colors, typename ColorsOf>
[[gnu::noinline, gnu::flatten]] void draw_cells(const GfxSet& set, typename Row::Pixel* pixels, std::ptrdiff_t stride,
                                                std::span<const u32> codes, const u32* colors, ColorsOf colors_of) {
    for (std::size_t cell = 0; cell < codes.size(); ++cell, pixels += set.width) {
        const u8* first = set.pixels(codes[cell] % set.element_count);
        const Opaque<Colors> rule{colors_of(colors[cell])};
        for (std::ptrdiff_t left = 0; left < set.width; left += GROUP) {
            Row target(pixels + left, stride);
            const u8* source = first + left;
            for (int rows = set.height; rows != 0; --rows, source += set.row_stride, target.next_row())
                draw_group<1>(target, source, rule);
        }
    }
}

/// Whether the short way draws a row of this set opaque, with the same pens that `try_tile` takes for each cell.
bool suits_rows(const GfxSet* set) {
    if (!set || set->packed || set->width % GROUP != 0 || set->element_count == 0) return false;
    if (set->color_code_count == 0) return false;
    const std::size_t last_first = std::size_t(set->color_code_count - 1) * set->colors_per_code;
    return last_first + set->pixel_limit <= set->colortable.size();
}

/// The cells of a row that `suits_rows`, from `x` on, in the way `try_tile` draws each.
void draw_whole_cells(Bitmap& destination, const GfxSet& set, std::span<const u32> codes, const u32* colors, int x,
                      int y) {
    const std::size_t position = position_in(Machine->pens, set.colortable.data());
    const std::size_t last_first = std::size_t(set.color_code_count - 1) * set.colors_per_code;
    const bool inside = position < Machine->pens.size() && position + last_first < Machine->pens.size();
    const bool outside = position >= Machine->pens.size() && position + last_first >= Machine->pens.size();
    const bool based = inside && Machine->screen_depth == 16;
    if (!based && !outside && !(inside && Machine->screen_depth != 16)) {
        for (std::size_t cell = 0; cell < codes.size(); ++cell)
            drawgfx(destination, &set, codes[cell], colors[cell], false, false, x + int(cell) * set.width, y);
        return;
    }
    const auto first_of = [&](u32 color) { return std::size_t(color % set.color_code_count) * set.colors_per_code; };
    with_pixel_type(destination, [&]<typename Pixel>(Pixel) {
        using Row = Target<Pixel, Priority::none>;
        const std::ptrdiff_t stride = destination.row_pixels();
        Pixel* pixels = destination.origin<Pixel>() + y * stride + x;
        if (based) {
            draw_cells<Row, Based>(set, pixels, stride, codes, colors,
                                   [&](u32 color) { return Based{Pen(position + first_of(color))}; });
        } else if (set.pixel_limit == 2) {
            draw_cells<Row, TwoPens>(set, pixels, stride, codes, colors, [&](u32 color) {
                const Pen* pens = &set.colortable[first_of(color)];
                return TwoPens{pens[0], pens[1]};
            });
        } else {
            draw_cells<Row, LookedUp>(set, pixels, stride, codes, colors,
                                      [&](u32 color) { return LookedUp{&set.colortable[first_of(color)]}; });
        }
    });
}

} // namespace
} // namespace drawing

void drawgfx_row(Bitmap& destination, const GfxSet* set, std::span<const u32> codes, std::span<const u32> colors, int x,
                 int y, const Rect& clip) {
    const std::size_t cells = std::min(codes.size(), colors.size());
    const auto cell_x = [&](std::size_t cell) { return std::int64_t(x) + std::int64_t(cell) * (set ? set->width : 0); };
    const auto draw_alone = [&](std::size_t cell) {
        drawgfx(destination, set, codes[cell], colors[cell], false, false, int(cell_x(cell)), y, clip);
    };
    // The cells that lie wholly inside follow one another; those before and after them are drawn one at a time.
    std::size_t begin = 0, end = 0;
    if (drawing::suits_rows(set)) {
        const Rect inside = destination.bounds() & clip;
        const auto whole = [&](std::size_t cell) {
            return cell_x(cell) >= inside.min_x && cell_x(cell) + set->width - 1 <= inside.max_x;
        };
        if (y >= inside.min_y && std::int64_t(y) + set->height - 1 <= inside.max_y) {
            while (begin < cells && !whole(begin)) ++begin;
            end = begin;
            while (end < cells && whole(end)) ++end;
        }
    }
    for (std::size_t cell = 0; cell < begin; ++cell) draw_alone(cell);
    if (begin < end)
        drawing::draw_whole_cells(destination, *set, codes.subspan(begin, end - begin), &colors[begin],
                                  int(cell_x(begin)), y);
    for (std::size_t cell = end; cell < cells; ++cell) draw_alone(cell);
}

[[gnu::flatten]] void drawgfx(Bitmap& destination, const GfxSet* set, u32 code, u32 color, bool flip_x, bool flip_y,
                              int x, int y, const Rect& clip, TransparencyMode mode, u32 value) {
    // The first request is never stored in memory, as it would be if the two were one.
    if (drawing::try_tile({destination, set, code, color, flip_x, flip_y, x, y, clip, mode, value})) return;
    drawing::drawgfx_dispatch({destination, set, code, color, flip_x, flip_y, x, y, clip, mode, value});
}
