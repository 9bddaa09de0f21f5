// Backdrops add their light to the screen's, overlays tint it, and bezels cover it.
#include "video/artwork/composition.h"

#include "base/bits.h"
#include "video/artwork/pixels.h"

#include <utility>

namespace artwork {
namespace {

bool is_shown(const ArtworkPiece& piece, LayerGroup group) {
    return piece.group() == group && piece.visible && !piece.bounds.empty();
}

/// A bezel that is hidden is left off the game's picture too. Blended over it while hidden everywhere else, it would be
/// seen only where the game is.
bool covers_screen(const ArtworkPiece& piece) { return is_shown(piece, BEZELS) && piece.over_game; }

void blend_piece(Bitmap& destination, const ArtworkPiece& piece, const Rect& clip) {
    const Rect area = piece.bounds & clip;
    const int left = piece.place.min_x;
    for (int y = area.min_y; y <= area.max_y; ++y) {
        const u32* source = piece.prepared_image.row<u32>(y - piece.place.min_y);
        u32* line = destination.row<u32>(y);
        for (const auto [first, last] : piece.row_spans[y - piece.place.min_y]) {
            const int end = std::min(left + last, area.max_x) + 1;
            for (int x = std::max(left + first, area.min_x); x < end; ++x)
                line[x] = alpha_over(line[x], source[x - left]);
        }
    }
}

/// The colour of two stacked filters: each takes its share of the light, and if that is too much the hue is kept.
Rgb stack_filters(Rgb first, Rgb second) {
    const auto taken = [&](int shift) { return 2 * 255 - bits(first, shift, 8) - bits(second, shift, 8); };
    const u32 most = std::max({taken(16), taken(8), taken(0), 255u});
    const auto left = [&](int shift) { return u8(255 - taken(shift) * 255 / most); };
    return make_rgb(left(16), left(8), left(0));
}

void merge_overlay(Composition& composition, const ArtworkPiece& piece, const Rect& clip) {
    const Rect area = piece.bounds & clip;
    for (int y = area.min_y; y <= area.max_y; ++y) {
        const u32* piece_unlit = piece.prepared_image.row<u32>(y - piece.place.min_y);
        const u32* piece_tint = piece.tint_image.row<u32>(y - piece.place.min_y);
        u32* unlit = composition.overlay.row<u32>(y);
        u32* tint = composition.overlay_tint.row<u32>(y);
        for (int x = area.min_x; x <= area.max_x; ++x) {
            const u32 new_unlit = piece_unlit[x - piece.place.min_x], new_tint = piece_tint[x - piece.place.min_x];
            const bool replaces = piece.brightest_wins ? (new_unlit & RGB_MASK) != 0 && new_unlit >= unlit[x]
                                                       : unlit[x] == TRANSPARENT_PIXEL && tint[x] == 0;
            if (replaces) {
                unlit[x] = new_unlit;
                tint[x] = new_tint;
            } else if (!piece.brightest_wins) {
                const u32 opacity = std::min(2 * 255 - top_byte(new_unlit) - top_byte(unlit[x]), 255u);
                const Rgb color = stack_filters(new_tint, tint[x]);
                unlit[x] = premultiplied_pixel(opacity, color);
                tint[x] = tint_pixel(opacity, color);
            }
        }
    }
}

/// The artwork as it looks with the screen dark.
void combine_layers(Composition& composition, const Rect& area) {
    for (int y = area.min_y; y <= area.max_y; ++y) {
        const u32* backdrop = composition.backdrop.row<u32>(y);
        const u32* overlay = composition.overlay.row<u32>(y);
        const u32* bezel = composition.bezel.row<u32>(y);
        u32* line = composition.picture.row<u32>(y);
        for (int x = area.min_x; x <= area.max_x; ++x) {
            const u32 behind = overlay[x] == TRANSPARENT_PIXEL ? backdrop[x] : saturating_add(overlay[x], backdrop[x]);
            line[x] = alpha_over(behind, bezel[x]);
        }
    }
}

/// Paints screen pixels on one line of the picture.
template <bool backdrops, bool overlays> struct LinePainter {
    LinePainter(Composition& composition, int y)
        : lookup(composition.color_lookup.data()), backdrop(composition.backdrop.row<u32>(y)),
          unlit(composition.overlay.row<u32>(y)), tint(composition.overlay_tint.row<u32>(y)),
          line(composition.picture.row<u32>(y)) {}

    template <typename Pixel> void paint(int x, Pixel pixel) const {
        u32 color = sizeof pixel == 4 ? pixel : lookup[pixel];
        if constexpr (overlays) color = overlay_tint(color, unlit[x], tint[x]);
        if constexpr (backdrops) color = saturating_add(color, backdrop[x]);
        line[x] = color;
    }

    const u32 *lookup, *backdrop, *unlit, *tint;
    u32* line;
};

template <typename Painter, typename Pixel, int resolution>
void render_area(Composition& composition, const Bitmap& screen, const Rect& source, const Rect area) {
    for (int y = area.min_y; y <= area.max_y; ++y) {
        const Painter painter(composition, y);
        const Pixel* pixel = screen.row<Pixel>(source.min_y + (y - area.min_y) / resolution) + source.min_x;
        const int width = area.width();
        for (int i = 0; i < width; ++i) painter.paint(area.min_x + i, pixel[i / resolution]);
    }
}

template <typename Painter, typename Pixel>
void render_listed(Composition& composition, const DisplayUpdate& frame, const Rect& source, const Rect area) {
    for (const u32 entry : frame.vector_list) {
        const int x = int(entry & 0xFFFF), y = int(entry >> 16);
        if (!area.contains(area.min_x + x, area.min_y + y)) continue;
        Painter(composition, area.min_y + y).paint(area.min_x + x, frame.screen->row<Pixel>(source.min_y + y)[x]);
    }
}

template <bool backdrops, bool overlays>
void render(Composition& composition, const DisplayUpdate& frame, const Rect& source, const Rect& area, bool listed) {
    using Painter = LinePainter<backdrops, overlays>;
    with_pixel_type(*frame.screen, [&]<typename Pixel>(Pixel) {
        if (listed)
            render_listed<Painter, Pixel>(composition, frame, source, area);
        else if (composition.resolution == 1)
            render_area<Painter, Pixel, 1>(composition, *frame.screen, source, area);
        else
            render_area<Painter, Pixel, 2>(composition, *frame.screen, source, area);
    });
}

} // namespace

bool refresh_layers(Composition& composition) {
    auto dirty = std::exchange(composition.dirty, {});
    for (Rect& rect : dirty) rect = rect & composition.picture.bounds();
    const Rect area = dirty[BACKDROPS] | dirty[OVERLAYS] | dirty[BEZELS];
    if (area.empty()) return false;

    fillbitmap(composition.backdrop, 0, dirty[BACKDROPS]);
    fillbitmap(composition.overlay, TRANSPARENT_PIXEL, dirty[OVERLAYS]);
    fillbitmap(composition.overlay_tint, WHITE, dirty[OVERLAYS]);
    fillbitmap(composition.bezel, TRANSPARENT_PIXEL, dirty[BEZELS]);
    for (const ArtworkPiece& piece : composition.pieces) {
        if (is_shown(piece, BACKDROPS)) blend_piece(composition.backdrop, piece, dirty[BACKDROPS]);
        if (is_shown(piece, OVERLAYS)) merge_overlay(composition, piece, dirty[OVERLAYS]);
        if (is_shown(piece, BEZELS)) blend_piece(composition.bezel, piece, dirty[BEZELS]);
    }
    combine_layers(composition, area);
    return true;
}

void render_screen(Composition& composition, const DisplayUpdate& frame, bool with_artwork) {
    const Rect source = frame.visible_area & frame.screen->bounds();
    const Rect& screen = composition.screen;
    const int scale = composition.resolution;
    const Rect area = Rect::sized(screen.min_x, screen.min_y, source.width() * scale, source.height() * scale) &
                      screen & composition.picture.bounds();

    const auto pieces = with_artwork ? std::span(composition.pieces) : std::span<ArtworkPiece>();
    const auto has = [&](LayerGroup group) { return std::ranges::count(pieces, group, &ArtworkPiece::group) > 0; };
    // A bezel is blended over every pixel under it, so all of those must be fresh.
    const bool listed =
        (frame.changed_flags & DISPLAY_VECTOR_PIXELS_CHANGED) && std::ranges::none_of(pieces, covers_screen);

    constexpr std::array RENDERERS = {render<false, false>, render<false, true>, render<true, false>,
                                      render<true, true>};
    RENDERERS[2 * has(BACKDROPS) + has(OVERLAYS)](composition, frame, source, area, listed);
    // The bezels are meant to be blended over the whole of the screen's rectangle. They are blended over the part
    // just rendered: where a smaller visible area leaves some of the rectangle unrendered, the artwork there already
    // holds its bezel, and a second blend each frame would darken it more and more.
    for (const ArtworkPiece& piece : pieces) {
        if (covers_screen(piece)) blend_piece(composition.picture, piece, area);
    }
}

} // namespace artwork
