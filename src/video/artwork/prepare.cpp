// Scales each artwork piece, once, to the display pixels that it covers, and notes which of them are not transparent.
#include "base/bits.h"
#include "base/log.h"
#include "video/artwork/piece.h"
#include "video/artwork/pixels.h"

namespace artwork {
namespace {

/// Two neighbouring source columns or rows, and the share of the first in 256ths.
struct Neighbours {
    int first;
    u32 weight;
};

/// The source pixels around the centre of each display pixel. Positions have 24 fractional bits. The step is
/// documented as a 32-bit number with 8 bits above the point, which wraps for an image shrunk to a 256th or less, a
/// source of 4,096 pixels shown in 16 or fewer, and would sample it at points of no meaning. Here the step has 64 bits.
std::vector<Neighbours> sample_positions(int source_length, int length) {
    constexpr u32 ONE = 1 << 24, CENTER = ONE / 2;
    const u64 step = u64{ONE} * source_length / length;
    std::vector<Neighbours> samples(length);
    u64 position = step / 2;
    for (Neighbours& sample : samples) {
        const int pixel = int(position / ONE);
        const u32 fraction = position % ONE;
        sample = fraction <= CENTER ? Neighbours{pixel - 1, (CENTER - fraction) >> 16}
                                    : Neighbours{pixel, (ONE + CENTER - fraction) >> 16};
        position += step;
    }
    return samples;
}

/// A source pixel between four others. The image's guard border is transparent, so its edges fade out.
u32 interpolate(const Bitmap& image, Neighbours columns, Neighbours rows, u32 brightness, u32 alpha) {
    const u32* upper = image.row<u32>(rows.first) + columns.first;
    const u32* lower = image.row<u32>(rows.first + 1) + columns.first;
    const auto channel = [&](int shift, u32 factor) {
        const auto across = [&](const u32* pair) {
            return bits(pair[0], shift, 8) * columns.weight + bits(pair[1], shift, 8) * (256 - columns.weight);
        };
        const u32 value = (across(upper) * rows.weight + across(lower) * (256 - rows.weight)) >> 16;
        return std::min(value * factor >> 16, 255u) << shift;
    };
    return channel(24, alpha) | channel(16, brightness) | channel(8, brightness) | channel(0, brightness);
}

SpanList visible_spans(std::span<const u32> row) {
    const auto is_visible = [](u32 pixel) { return pixel != TRANSPARENT_PIXEL; };
    SpanList spans;
    for (auto first = std::ranges::find_if(row, is_visible); first != row.end();) {
        const auto end = std::find_if_not(first, row.end(), is_visible);
        spans.add(int(first - row.begin()), int(end - row.begin()) - 1);
        first = std::find_if(end, row.end(), is_visible);
    }
    return spans;
}

void scale(ArtworkPiece& piece) {
    const int width = piece.place.width(), height = piece.place.height();
    const auto columns = sample_positions(piece.source_image.width(), width);
    const auto rows = sample_positions(piece.source_image.height(), height);
    const u32 brightness = u32(piece.brightness * 0x10000), alpha = u32(piece.alpha * 0x10000);

    piece.prepared_image = Bitmap(width, height, 32);
    if (piece.group() == OVERLAYS) piece.tint_image = Bitmap(width, height, 32);
    for (int y = 0; y < height; ++y) {
        const std::span prepared(piece.prepared_image.row<u32>(y), width);
        for (int x = 0; x < width; ++x) {
            const u32 pixel = interpolate(piece.source_image, columns[x], rows[y], brightness, alpha);
            prepared[x] = premultiplied_pixel(top_byte(pixel), pixel);
            plot_pixel(piece.tint_image, x, y, tint_pixel(top_byte(pixel), pixel));
        }
        piece.row_spans.push_back(visible_spans(prepared));
    }
}

/// A piece with no visible pixel is left with empty bounds, which the log shows as (0,0)-(-1,-1), rather than with a
/// rectangle turned inside out, from past its far corner back to its near one.
void trim(ArtworkPiece& piece) {
    const Rect& place = piece.place;
    Rect& bounds = piece.bounds;
    bounds = {};
    for (int y = place.min_y; y <= place.max_y; ++y) {
        for (const auto [first, last] : piece.row_spans[y - place.min_y]) {
            bounds = bounds | Rect{place.min_x + first, place.min_x + last, y, y};
        }
    }
    logerror("Trimming bitmap from (%d,%d)-(%d,%d) to (%d,%d)-(%d,%d)\n", place.min_x, place.min_y, place.max_x,
             place.max_y, bounds.min_x, bounds.min_y, bounds.max_x, bounds.max_y);
}

} // namespace

void SpanList::add(int first, int last) {
    const auto gap = [&](const Span& span) { return std::max({first - span.last, span.first - last, 0}); };
    const std::span used(spans.data(), count);
    const auto nearest = std::ranges::min_element(used, {}, gap);
    if (count == spans.size() || (count > 0 && gap(*nearest) == 0)) {
        *nearest = {std::min(first, nearest->first), std::max(last, nearest->last)};
        return;
    }
    std::size_t slot = count++;
    for (; slot > 0 && spans[slot - 1].first > first; --slot) spans[slot] = spans[slot - 1];
    spans[slot] = {first, last};
}

void prepare_piece(ArtworkPiece& piece) {
    if (piece.source_image.empty() || piece.place.empty()) return;
    scale(piece);
    piece.source_image = {};
    // The colour of an overlay tints the screen even where it is transparent.
    piece.bounds = piece.place;
    if (piece.group() != OVERLAYS) trim(piece);
}

} // namespace artwork
