// Feeds the lines of a frame to an effect, and fits what comes out to the surface.
#include "frontend/effects/effects.h"

#include "frontend/effects/interpolators.h"

namespace frontend {
namespace {

/// Kept from frame to frame, so that drawing allocates nothing.
template <typename Source, typename Pixel> struct Workspace {
    LineBuffers<Source> turned;
    // A ring holding lines y - 1, y and y + 1 at once, so the interpolators convert each line only
    // once.
    std::array<ColorLine<Pixel>, 3> colors;
    std::vector<u16> patterns;
    // Stand in for the surface's rows where a block cannot be drawn there directly.
    std::array<std::vector<Pixel>, 3> spare_rows;
};

template <typename Pixel> void copy_row(Pixel* to, const Pixel* from, int count) { std::copy_n(from, count, to); }

/// Each store spills into the next pixel, so the last one is made byte by byte.
void copy_row(PackedPixel* to, const u32* from, int count) {
#pragma GCC unroll 16
    for (int x = 0; x < count - 1; ++x) store_le<u32>(reinterpret_cast<u8*>(to + x), from[x]);
    // Needs a count of at least 1, which the early return in blit_with_effect ensures.
    to[count - 1] = PackedPixel(from[count - 1]);
}

/// One frame. `Pixel` is what the effect computes in, `Target` what the surface holds.
template <typename Source, typename Target> class EffectPass {
    using Pixel = std::conditional_t<sizeof(Target) == sizeof(u16), u16, u32>;

public:
    EffectPass(EffectKind effect, const SourceImage& image, const BlitSettings& settings, const u32* lookup)
        : effect(effect), settings(settings), lookup(lookup), count(settings.visual.width()),
          lines(image, settings.orientation, settings.visual, work.turned) {}

    void draw(const Surface& surface) {
        const Size block = effect_block(effect);
        const int width = count * block.width;
        for (auto& row : work.spare_rows) row.resize(width);
        work.patterns.resize(count);
        if (interpolates()) {
            convert(-1);
            convert(0);
        }

        for (int y = 0, top = 0; y < settings.visual.height() && top < surface.height;
             ++y, top += settings.heightscale) {
            // Cuts the last block at the surface's bottom: with 5 rows, a block two high that
            // starts at row 4 keeps one.
            const int height = std::min(block.height, surface.height - top);
            // The effects write whole blocks in the format they compute in. So they draw straight
            // to the surface only if that is its format and nothing sticks out; otherwise the
            // spare rows take the block and the visible part is copied.
            const bool fits = std::is_same_v<Pixel, Target> && width <= surface.width && height == block.height;
            BlockRows<Pixel> rows{};
            for (int row = 0; row < block.height; ++row)
                rows[row] = fits ? surface.row<Pixel>(top + row) : work.spare_rows[row].data();

            draw_line(rows, y);
            for (int row = 0; !fits && row < height; ++row)
                copy_row(surface.row<Target>(top + row), rows[row], std::min(width, surface.width));
        }
    }

private:
    bool interpolates() const { return effect == EFFECT_LQ2X || effect == EFFECT_HQ2X; }

    // Sources of 32 bits hold colours already and leave the lookup untouched; narrower values are
    // indices into it.
    Pixel color_of(Source value) const {
        if constexpr (sizeof(Source) == sizeof(u32))
            return value;
        else
            return lookup[value];
    }

    ColorLine<Pixel>& color_line(int y) { return work.colors[(y + 1) % 3]; }

    /// Returns the first visible pixel.
    const Pixel* convert(int y) {
        ColorLine<Pixel>& line = color_line(y);
        line.colors.resize(count + 2);
        const Source* source = lines[y];
        // Takes in one pixel on either side of the visible ones, as the effects may read both
        // neighbours; hence the size of count + 2.
        std::transform(source - 1, source + count + 1, line.colors.data(),
                       [this](Source value) { return color_of(value); });
        if (interpolates()) line.spread_out();
        // Only hq2x compares brightness and colour differences; lq2x compares the colours
        // themselves.
        if (effect == EFFECT_HQ2X) line.measure();
        return line.colors.data() + 1;
    }

    template <bool exact> void interpolate(BlockRows<Pixel> rows, int y) {
        convert(y + 1);
        Interpolator<Pixel, exact>(color_line(y - 1), color_line(y), color_line(y + 1)).enlarge(rows, work.patterns);
    }

    void draw_line(BlockRows<Pixel> rows, int y) {
        switch (effect) {
        case EFFECT_SCAN2: return scan2(rows, convert(y), count);
        case EFFECT_RGBSTRIPE: return rgbstripe(rows, convert(y), count);
        case EFFECT_RGBSCAN: return rgbscan(rows, convert(y), count);
        case EFFECT_SCAN3: return scan3(rows, convert(y), count);
        case EFFECT_LQ2X: return interpolate<true>(rows, y);
        case EFFECT_HQ2X: return interpolate<false>(rows, y);
        default:
            // Compares source values and looks up only the chosen one, so two indices with the
            // same colour still form an edge.
            return scale2x(rows, lines[y - 1], lines[y], lines[y + 1], count,
                           [this](Source value) { return color_of(value); });
        }
    }

    // Shared by all passes with the same Source and Pixel, so one must finish before the next
    // starts.
    static inline Workspace<Source, Pixel> work;

    EffectKind effect;
    const BlitSettings& settings;
    const u32* lookup;
    int count;
    SourceLines<Source> lines;
};

} // namespace

void blit_with_effect(EffectKind effect, const Surface& surface, const SourceImage& image, const BlitSettings& settings,
                      const u32* lookup) {
    if (effect == EFFECT_NONE) return blit(surface, image, settings, lookup);
    if (settings.visual.empty() || surface.width <= 0) return;
    with_pixel_types(image.depth, surface.depth, [&]<typename Source, typename Target>() {
        EffectPass<Source, Target>(effect, image, settings, lookup).draw(surface);
    });
}

void hq2x_YUY2(u32* upper, u32* lower, const std::array<std::span<const u32>, 3>& lines) {
    std::array<ColorLine<u32>, 3> measured;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        measured[row].colors.assign(lines[row].begin(), lines[row].end());
        measured[row].spread_out();
        // Appends to the measures, which works because the lines are made afresh in each call.
        measured[row].take_measures();
    }
    // Leaves out the extra pixel at both ends: lines of 322 give 320 patterns and fill 640 pixels
    // of each row. All three lines need the same length, of at least two.
    std::vector<u16> patterns(lines[1].size() - 2);
    Interpolator<u32, false>(measured[0], measured[1], measured[2]).enlarge({upper, lower}, patterns);
}

} // namespace frontend
