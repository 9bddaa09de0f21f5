// The steps that character, tile and sprite displays share: from bits of a pattern to pixels.
#pragma once

#include "base/bits.h"
#include "base/tables.h"

/// For each pattern, all ones in the pixels that take the foreground.
template <int scale>
inline constexpr auto pattern_masks = tabulate<std::array<u16, 8 * scale>, 256>([](int pattern) {
    return tabulate<u16, 8 * scale>([=](int x) { return bit(pattern, 7 - x / scale) ? 0xFFFF : 0; });
});

/// A pen for each pixel of a pattern. A chip with few pens keeps them ready in this form.
using WidePen = std::array<u16, 8>;

constexpr WidePen widen(u16 pen) { return {pen, pen, pen, pen, pen, pen, pen, pen}; }

/// Draws the first `dots` bits of `pattern`, bit 7 first, each `scale` pixels wide. Returns the next pixel.
template <int scale = 1, int dots = 8>
[[gnu::always_inline]] inline u16* draw_pattern(u16* pixel, u8 pattern, const WidePen& foreground,
                                                const WidePen& background) {
    const auto& mask = pattern_masks<scale>[pattern];
    std::array<u16, 8 * scale> pens;
#pragma GCC unroll 4
    for (int part = 0; part < 8 * scale; part += 8)
        for (int x = 0; x < 8; ++x) pens[part + x] = background[x] ^ (mask[part + x] & (foreground[x] ^ background[x]));
    std::memcpy(pixel, pens.data(), dots * scale * sizeof(u16));
    return pixel + dots * scale;
}

/// For pixels of any depth: for each pattern, all ones in the pixels that take the foreground, bit 7 first.
template <typename Pixel>
inline constexpr auto dot_masks = tabulate<std::array<Pixel, 8>, 256>([](int pattern) {
    return tabulate<Pixel, 8>([=](int x) { return bit(pattern, 7 - x) ? Pixel(~Pixel(0)) : Pixel(0); });
});

/// Draws the eight dots of `pattern`, bit 7 first, in pixels of any depth. Returns the next pixel.
template <typename Pixel>
[[gnu::always_inline]] inline Pixel* draw_dots(Pixel* pixel, u8 pattern, Pixel foreground, Pixel background) {
    const auto& mask = dot_masks<Pixel>[pattern];
    std::array<Pixel, 8> dots; // a loop of fixed length, which the compiler does in whole registers
    for (std::size_t x = 0; x < dots.size(); ++x) dots[x] = Pixel(background ^ ((foreground ^ background) & mask[x]));
    std::memcpy(pixel, dots.data(), sizeof dots);
    return pixel + dots.size();
}

/// The dots of a pattern byte from bit 0 up, each `scale` times.
template <int scale>
inline constexpr auto dots_of_pattern = tabulate<u16, 256>([](int pattern) {
    int dots = 0;
    for (int x = 0; x < 8 * scale; ++x) dots |= bit(pattern, 7 - x / scale) << x;
    return dots;
});

/// One row of a sprite, cut to a line of 256 dots.
class SpriteRow {
public:
    SpriteRow(int left_edge, u8 left, u8 right, bool magnified) : x_(std::max(left_edge, 0)) {
        const auto& dots = magnified ? dots_of_pattern<2> : dots_of_pattern<1>;
        dots_ = u32((dots[left] | u64(dots[right]) << (magnified ? 16 : 8)) >> (x_ - left_edge));
        if (x_ > 256 - 32) dots_ &= low_mask(256 - x_);
    }

    /// Calls `action` with the x of each dot that is set.
    void for_each_dot(auto action) const {
        for (u32 dots = dots_; dots != 0; dots &= dots - 1) action(x_ + std::countr_zero(dots));
    }

    /// The x of the row's first dot, and its dots as bits from there up.
    int left() const { return x_; }
    u32 dots() const { return dots_; }

    /// `x` must lie within the row.
    bool has_dot(int x) const { return bit(dots_, x - x_); }

private:
    int x_;
    u32 dots_;
};
