// Handlers for palette RAM, and two ready-made palettes. A handler's name spells the layout of a colour from the most
// significant bit down (I is intensity, x is unused), and then how the bus holds it:
//   _w  a byte for each colour, or two with the low one first     _swap_w  two bytes with the high one first
//   _split1_w, _split2_w  the low byte in `paletteram`, the high one in `paletteram_2`     _word_w  a 16-bit bus
#pragma once

#include <span>

#include "video/palette.h"
#include "video/ram_handlers.h"

// A write map fills these through its `base` entries, or the driver sets them.
inline std::span<u8> paletteram, paletteram_2;
inline std::span<u16> paletteram16, paletteram16_2;
inline std::span<u32> paletteram32;

inline constexpr ReadHandler8 paletteram_r = ram_r<paletteram>;
inline constexpr ReadHandler8 paletteram_2_r = ram_r<paletteram_2>;
inline constexpr ReadHandler16 paletteram16_word_r = ram16_r<paletteram16>;
inline constexpr ReadHandler16 paletteram16_2_word_r = ram16_r<paletteram16_2>;
inline constexpr ReadHandler32 paletteram32_r = ram32_r<paletteram32>;

namespace palette_ram {

/// From the stored bits of an entry to its colour.
using Layout = Rgb (*)(u32 value);

/// Three channels of one width, given by the position of their lowest bits.
template <int bits, int red, int green, int blue> Rgb linear(u32 value) {
    return make_rgb(expand_channel<bits>(value >> red), expand_channel<bits>(value >> green),
                    expand_channel<bits>(value >> blue));
}

Rgb RRRGGGBB(u32 value);
Rgb BBBGGGRR(u32 value);
Rgb BBGGGRRR(u32 value);
Rgb IIBBGGRR(u32 value);
Rgb BBGGRRII(u32 value);
Rgb IIIIRRRRGGGGBBBB(u32 value);
Rgb RRRRGGGGBBBBIIII(u32 value);
Rgb RRRRGGGGBBBBRGBx(u32 value);
Rgb xrgb(u32 value);
Rgb xbgr(u32 value);
inline constexpr Layout xxxxBBBBGGGGRRRR = linear<4, 0, 4, 8>;
inline constexpr Layout xxxxBBBBRRRRGGGG = linear<4, 4, 0, 8>;
inline constexpr Layout xxxxRRRRBBBBGGGG = linear<4, 8, 0, 4>;
inline constexpr Layout xxxxRRRRGGGGBBBB = linear<4, 8, 4, 0>;
inline constexpr Layout RRRRGGGGBBBBxxxx = linear<4, 12, 8, 4>;
inline constexpr Layout BBBBGGGGRRRRxxxx = linear<4, 4, 8, 12>;
inline constexpr Layout xBBBBBGGGGGRRRRR = linear<5, 0, 5, 10>;
inline constexpr Layout xRRRRRGGGGGBBBBB = linear<5, 10, 5, 0>;
inline constexpr Layout xGGGGGRRRRRBBBBB = linear<5, 5, 10, 0>;
inline constexpr Layout xGGGGGBBBBBRRRRR = linear<5, 0, 10, 5>;
inline constexpr Layout RRRRRGGGGGBBBBBx = linear<5, 11, 6, 1>;

template <Layout layout> void byte_w(Offset offset, u8 data) {
    ram_w<paletteram>(offset, data);
    palette_set_color(offset, layout(data));
}

/// `high` is 1 when the high byte has the odd address.
template <Layout layout, Offset high> void pair_w(Offset offset, u8 data) {
    ram_w<paletteram>(offset, data);
    const Offset high_offset = (offset & ~1u) | high;
    palette_set_color(offset / 2, layout(ram_at<paletteram>(high_offset) << 8 | ram_at<paletteram>(high_offset ^ 1)));
}

template <Layout layout, auto& ram> void split_w(Offset offset, u8 data) {
    ram_w<ram>(offset, data);
    palette_set_color(offset, layout(ram_at<paletteram_2>(offset) << 8 | ram_at<paletteram>(offset)));
}

template <Layout layout> void word_w(Offset offset, u16 data, u16 mem_mask) {
    ram16_w<paletteram16>(offset, data, mem_mask);
    palette_set_color(offset, layout(ram_at<paletteram16>(offset)));
}

/// Two words for each colour, the high one first.
template <Layout layout> void word_pair_w(Offset offset, u16 data, u16 mem_mask) {
    ram16_w<paletteram16>(offset, data, mem_mask);
    palette_set_color(offset / 2, layout(ram_at<paletteram16>(offset & ~1u) << 16 | ram_at<paletteram16>(offset | 1)));
}

} // namespace palette_ram

inline constexpr auto paletteram_RRRGGGBB_w = palette_ram::byte_w<palette_ram::RRRGGGBB>;
inline constexpr auto paletteram_BBBGGGRR_w = palette_ram::byte_w<palette_ram::BBBGGGRR>;
inline constexpr auto paletteram_BBGGGRRR_w = palette_ram::byte_w<palette_ram::BBGGGRRR>;
inline constexpr auto paletteram_IIBBGGRR_w = palette_ram::byte_w<palette_ram::IIBBGGRR>;
inline constexpr auto paletteram_BBGGRRII_w = palette_ram::byte_w<palette_ram::BBGGRRII>;

inline constexpr auto paletteram_xxxxBBBBGGGGRRRR_w = palette_ram::pair_w<palette_ram::xxxxBBBBGGGGRRRR, 1>;
inline constexpr auto paletteram_xxxxBBBBGGGGRRRR_swap_w = palette_ram::pair_w<palette_ram::xxxxBBBBGGGGRRRR, 0>;
inline constexpr auto paletteram_xxxxBBBBGGGGRRRR_split1_w =
    palette_ram::split_w<palette_ram::xxxxBBBBGGGGRRRR, paletteram>;
inline constexpr auto paletteram_xxxxBBBBGGGGRRRR_split2_w =
    palette_ram::split_w<palette_ram::xxxxBBBBGGGGRRRR, paletteram_2>;
inline constexpr auto paletteram16_xxxxBBBBGGGGRRRR_word_w = palette_ram::word_w<palette_ram::xxxxBBBBGGGGRRRR>;

inline constexpr auto paletteram_xxxxBBBBRRRRGGGG_w = palette_ram::pair_w<palette_ram::xxxxBBBBRRRRGGGG, 1>;
inline constexpr auto paletteram_xxxxBBBBRRRRGGGG_swap_w = palette_ram::pair_w<palette_ram::xxxxBBBBRRRRGGGG, 0>;
inline constexpr auto paletteram_xxxxBBBBRRRRGGGG_split1_w =
    palette_ram::split_w<palette_ram::xxxxBBBBRRRRGGGG, paletteram>;
inline constexpr auto paletteram_xxxxBBBBRRRRGGGG_split2_w =
    palette_ram::split_w<palette_ram::xxxxBBBBRRRRGGGG, paletteram_2>;
inline constexpr auto paletteram16_xxxxBBBBRRRRGGGG_word_w = palette_ram::word_w<palette_ram::xxxxBBBBRRRRGGGG>;

inline constexpr auto paletteram_xxxxRRRRBBBBGGGG_split1_w =
    palette_ram::split_w<palette_ram::xxxxRRRRBBBBGGGG, paletteram>;
inline constexpr auto paletteram_xxxxRRRRBBBBGGGG_split2_w =
    palette_ram::split_w<palette_ram::xxxxRRRRBBBBGGGG, paletteram_2>;

inline constexpr auto paletteram_xxxxRRRRGGGGBBBB_w = palette_ram::pair_w<palette_ram::xxxxRRRRGGGGBBBB, 1>;
inline constexpr auto paletteram_xxxxRRRRGGGGBBBB_swap_w = palette_ram::pair_w<palette_ram::xxxxRRRRGGGGBBBB, 0>;
inline constexpr auto paletteram16_xxxxRRRRGGGGBBBB_word_w = palette_ram::word_w<palette_ram::xxxxRRRRGGGGBBBB>;

inline constexpr auto paletteram_RRRRGGGGBBBBxxxx_swap_w = palette_ram::pair_w<palette_ram::RRRRGGGGBBBBxxxx, 0>;
inline constexpr auto paletteram_RRRRGGGGBBBBxxxx_split1_w =
    palette_ram::split_w<palette_ram::RRRRGGGGBBBBxxxx, paletteram>;
inline constexpr auto paletteram_RRRRGGGGBBBBxxxx_split2_w =
    palette_ram::split_w<palette_ram::RRRRGGGGBBBBxxxx, paletteram_2>;
inline constexpr auto paletteram16_RRRRGGGGBBBBxxxx_word_w = palette_ram::word_w<palette_ram::RRRRGGGGBBBBxxxx>;

inline constexpr auto paletteram_BBBBGGGGRRRRxxxx_swap_w = palette_ram::pair_w<palette_ram::BBBBGGGGRRRRxxxx, 0>;
inline constexpr auto paletteram_BBBBGGGGRRRRxxxx_split1_w =
    palette_ram::split_w<palette_ram::BBBBGGGGRRRRxxxx, paletteram>;
inline constexpr auto paletteram_BBBBGGGGRRRRxxxx_split2_w =
    palette_ram::split_w<palette_ram::BBBBGGGGRRRRxxxx, paletteram_2>;
inline constexpr auto paletteram16_BBBBGGGGRRRRxxxx_word_w = palette_ram::word_w<palette_ram::BBBBGGGGRRRRxxxx>;

inline constexpr auto paletteram_xBBBBBGGGGGRRRRR_w = palette_ram::pair_w<palette_ram::xBBBBBGGGGGRRRRR, 1>;
inline constexpr auto paletteram_xBBBBBGGGGGRRRRR_swap_w = palette_ram::pair_w<palette_ram::xBBBBBGGGGGRRRRR, 0>;
inline constexpr auto paletteram_xBBBBBGGGGGRRRRR_split1_w =
    palette_ram::split_w<palette_ram::xBBBBBGGGGGRRRRR, paletteram>;
inline constexpr auto paletteram_xBBBBBGGGGGRRRRR_split2_w =
    palette_ram::split_w<palette_ram::xBBBBBGGGGGRRRRR, paletteram_2>;
inline constexpr auto paletteram16_xBBBBBGGGGGRRRRR_word_w = palette_ram::word_w<palette_ram::xBBBBBGGGGGRRRRR>;

inline constexpr auto paletteram_xRRRRRGGGGGBBBBB_w = palette_ram::pair_w<palette_ram::xRRRRRGGGGGBBBBB, 1>;
inline constexpr auto paletteram16_xRRRRRGGGGGBBBBB_word_w = palette_ram::word_w<palette_ram::xRRRRRGGGGGBBBBB>;

inline constexpr auto paletteram16_xGGGGGRRRRRBBBBB_word_w = palette_ram::word_w<palette_ram::xGGGGGRRRRRBBBBB>;

inline constexpr auto paletteram16_xGGGGGBBBBBRRRRR_word_w = palette_ram::word_w<palette_ram::xGGGGGBBBBBRRRRR>;

inline constexpr auto paletteram_RRRRRGGGGGBBBBBx_w = palette_ram::pair_w<palette_ram::RRRRRGGGGGBBBBBx, 1>;
inline constexpr auto paletteram16_RRRRRGGGGGBBBBBx_word_w = palette_ram::word_w<palette_ram::RRRRRGGGGGBBBBBx>;

inline constexpr auto paletteram16_IIIIRRRRGGGGBBBB_word_w = palette_ram::word_w<palette_ram::IIIIRRRRGGGGBBBB>;
inline constexpr auto paletteram16_RRRRGGGGBBBBIIII_word_w = palette_ram::word_w<palette_ram::RRRRGGGGBBBBIIII>;
inline constexpr auto paletteram16_RRRRGGGGBBBBRGBx_word_w = palette_ram::word_w<palette_ram::RRRRGGGGBBBBRGBx>;
inline constexpr auto paletteram16_xrgb_word_w = palette_ram::word_pair_w<palette_ram::xrgb>;
inline constexpr auto paletteram16_xbgr_word_w = palette_ram::word_pair_w<palette_ram::xbgr>;

/// Colour 0 black, colour 1 white.
void palette_init_black_and_white(std::span<u16> color_table, std::span<const u8> color_prom);

/// From three PROMs of four bits, one after the other: red, green and blue.
void palette_init_RRRR_GGGG_BBBB(std::span<u16> color_table, std::span<const u8> color_prom);
