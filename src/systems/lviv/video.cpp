// The Lviv's screen: 256 lines of 64 bytes, each byte four dots of two bits, and a palette byte that picks the four
// colours out of eight.
#include "systems/lviv/lviv.h"

#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lviv {
namespace {

constexpr std::size_t BYTES_PER_LINE = SCREEN_SIZE / 4, VIDEO_RAM_SIZE = BYTES_PER_LINE * SCREEN_SIZE;

struct State {
    /// The colour of each of the four dot values: red x 4 + green x 2 + blue.
    std::array<u8, 4> colour_map{};
    /// The four pens of each video byte, leftmost first, for the colour map as it stands.
    std::array<std::array<u16, 4>, 256> pens_of_byte{};
    std::span<const u8> video_ram;
};

State state;

/// Dot k of a byte (0 the leftmost) takes bit 7 - k as its high bit and bit 3 - k as its low.
int dot_value(u8 byte, int k) { return (byte >> (7 - k) & 1) << 1 | (byte >> (3 - k) & 1); }

void build_pens() {
    for (int byte = 0; byte < 256; ++byte)
        for (int k = 0; k < 4; ++k)
            state.pens_of_byte[byte][k] = u16(Machine->pens[state.colour_map[dot_value(u8(byte), k)]]);
}

} // namespace

void palette_init_lviv(std::span<u16> color_table, std::span<const u8>) {
    for (int colour = 0; colour < PALETTE_SIZE; ++colour) {
        const auto part = [&](int bit) -> u8 { return colour & bit ? 0xA4 : 0x00; };
        palette_set_color(colour, part(4), part(2), part(1));
    }
    state.colour_map = {};
    std::copy_n(state.colour_map.begin(), std::min(color_table.size(), state.colour_map.size()), color_table.begin());
}

void lviv_update_palette(u8 data) {
    const auto bit = [&](int n) { return data >> n & 1; };
    const auto same = [&](int a, int b) { return bit(a) == bit(b) ? 1 : 0; };
    const auto colour = [](int red, int green, int blue) { return u8(red << 2 | green << 1 | blue); };
    const std::array<u8, 4> map = {
        colour(same(3, 4), bit(5), same(2, 6)),
        colour(same(0, 4), bit(5), !bit(6)),
        colour(bit(4), !bit(5), bit(6)),
        colour(!bit(4), same(1, 5), bit(6)),
    };
    if (map == state.colour_map) return; // programs write the byte often, to work the speaker enable beside it
    state.colour_map = map;
    build_pens();
}

bool video_start_lviv() {
    build_pens();
    return true;
}

void lviv_set_video_ram(std::span<const u8> memory) { state.video_ram = memory; }

void video_update_lviv(Bitmap& bitmap, const Rect&) {
    if (state.video_ram.size() < VIDEO_RAM_SIZE) return;
    for (int y = 0; y < SCREEN_SIZE; ++y) {
        u16* dot = bitmap.row(y);
        for (const u8 byte : state.video_ram.subspan(std::size_t(y) * BYTES_PER_LINE, BYTES_PER_LINE)) {
            std::memcpy(dot, state.pens_of_byte[byte].data(), sizeof(state.pens_of_byte[byte]));
            dot += 4;
        }
    }
}

} // namespace lviv
