// Draws a line of a background: the tiled ones of modes 0 to 6, and the turned and scaled plane of mode 7.
#include "systems/snes/layers.h"

namespace snes {
namespace {

using LineRoutine = void (*)(LayerLine& out, int layer, int line);

/// An entry of a tile map.
constexpr u16 TILE = 0x03FF, FLIP_X = 0x4000, FLIP_Y = 0x8000;
constexpr int PALETTE_POSITION = 10, PRIORITY_BIT = 13;

/// A map is one, two or four screens of 32 by 32 entries.
constexpr u32 SCREEN_SIDE = 32, SCREEN_BYTES = 2 * SCREEN_SIDE * SCREEN_SIDE;
constexpr u32 LOWER_HALF = 512; ///< of a tile of 16 lines, in bytes

/// For a tile whose priority bit is clear or set. Sprites have 2, 5, 8 and 11.
u8 background_tag(int layer, bool in_front) {
    constexpr u8 modes_0_and_1[4][2] = {{7, 10}, {6, 9}, {1, 4}, {0, 3}};
    constexpr u8 later_modes[2][2] = {{3, 10}, {1, 7}};
    constexpr u8 ABOVE_ALL = 12;

    const bool is_raised = in_front && layer == BG3 && snes_ppu.mode == 1 && bit(stored(BGMODE), 3);
    // The later modes have two layers at most.
    const u8 priority =
        snes_ppu.mode < 2 ? modes_0_and_1[layer][in_front] : later_modes[std::min<int>(layer, BG2)][in_front];
    return make_tag(is_raised ? ABOVE_ALL : priority, takes_math(layer));
}

/// One row of a layer's map, which goes round at its edges.
class MapRow {
public:
    MapRow(int layer, u32 row) {
        const u8 layout = stored(BG1SC + layer);
        to_right_screen = bit(layout, 0) ? SCREEN_BYTES : 0;
        const u32 to_lower_screen = bit(layout, 1) ? SCREEN_BYTES + to_right_screen : 0;
        start = (layout >> 2) * SCREEN_BYTES + row / SCREEN_SIDE % 2 * to_lower_screen +
                row % SCREEN_SIDE * 2 * SCREEN_SIDE;
    }

    /// It may lie beyond video RAM.
    u32 address_of(u32 column) const {
        return start + (column & SCREEN_SIDE ? to_right_screen : 0) + column % SCREEN_SIDE * 2;
    }

private:
    u32 start, to_right_screen;
};

/// Mosaic is vertical only.
int mosaic_line(int layer, int line) {
    return bit(stored(MOSAIC), layer) ? line - line % ((stored(MOSAIC) >> 4) + 1) : line;
}

/// `size` is 8 or 16. In high resolution, an entry is twice as many tiles wide.
template <int depth, u32 size, bool hires> void draw_tiles(LayerLine& out, int layer, int line) {
    constexpr u32 TILE_BYTES = 8 * depth, TILES_ACROSS = size / 8 << hires, COLUMNS = LORES_WIDTH / size + 1;
    const u32 x = snes_ppu.scroll_x(layer), y = snes_ppu.scroll_y(layer) + mosaic_line(layer, line);
    const MapRow map(layer, y / size);
    const u32 characters = bits(stored(BG12NBA + layer / 2), layer % 2 * 4, 4) * 8_KiB;
    const u8 first_color = snes_ppu.mode == 0 ? 32 * layer : 0;
    const PixelRow tags[] = {in_every_pixel(background_tag(layer, false)), in_every_pixel(background_tag(layer, true))};
    const u8* vram = snes_ppu.vram.data();

    // Maps repeat their entries, and an entry gives the same pixels all along a line: the last is kept.
    int last_entry = -1; ///< none yet
    std::array<PixelRow, TILES_ACROSS> last_pixels{};
    PixelRow all_pixels = 0;

    const auto draw_entry = [&](u32 column, u16 entry) {
        if (entry != last_entry) {
            last_entry = entry;
            const u32 row = (entry & FLIP_Y ? ~y : y) % size;
            const u16 first_tile = characters + (entry & TILE) * TILE_BYTES + row / 8 * LOWER_HALF + row % 8 * 2;
            const PixelRow palette = in_every_pixel(first_color + (bits(entry, PALETTE_POSITION, 3) << depth));
            for (u32 i = 0; i < TILES_ACROSS; ++i) {
                const u32 tile = entry & FLIP_X ? TILES_ACROSS - 1 - i : i;
                PixelRow pixels = mirrored_if(entry & FLIP_X, tile_row<depth>(vram + first_tile + tile * TILE_BYTES));
                if constexpr (depth < 8) pixels |= palette & opaque_pixels(pixels);
                last_pixels[i] = pixels;
                all_pixels |= pixels;
            }
        }
        const u32 position = column * TILES_ACROSS * 8;
        for (u32 i = 0; i < TILES_ACROSS; ++i) {
            store_le<PixelRow>(&out.pixels[position + 8 * i], last_pixels[i]);
            store_le<PixelRow>(&out.tags[position + 8 * i], tags[bit(entry, PRIORITY_BIT)]);
        }
    };

    out.left = x % size << hires;
    // Entries lie side by side up to the edge of one of the map's screens. Where such a run lies in video RAM as a
    // whole, its entries need no check one by one.
    for (u32 column = 0; column < COLUMNS;) {
        const u32 first = x / size + column, address = map.address_of(first);
        const u32 end = std::min(COLUMNS, column + SCREEN_SIDE - first % SCREEN_SIDE);
        if (address + 2 * (end - column) <= VRAM_SIZE) {
            for (const u8* entry = vram + address; column < end; ++column, entry += 2)
                draw_entry(column, load_le<u16>(entry));
            continue;
        }
        // An entry past the end of video RAM draws nothing. The documented renderer draws nothing only where the run
        // of entries starts past the end, and reads the entries that a run reaches past it from the start of video
        // RAM: whether the entry at such an address showed would hang on the scroll, which places the runs.
        for (u32 at = address; column < end; ++column, at += 2) {
            if (at < VRAM_SIZE)
                draw_entry(column, load_le<u16>(vram + at));
            else
                std::fill_n(&out.pixels[column * TILES_ACROSS * 8], TILES_ACROSS * 8, 0);
        }
    }
    out.is_clear = all_pixels == 0;
}

template <int depth, bool hires = false> void tiled(LayerLine& out, int layer, int line) {
    const bool large_tiles = bit(stored(BGMODE), 4 + layer);
    (large_tiles ? draw_tiles<depth, 16, hires> : draw_tiles<depth, 8, hires>)(out, layer, line);
}

// ---- Mode 7. Its map of 128 by 128 tiles has the even bytes of video RAM, and its pixels the odd ones.

/// What lies around the plane.
enum class Surround { REPEAT, INVALID, NOTHING, FIRST_TILE };

u8 tile_pixel(const u8* vram, u32 tile, u32 x, u32 y) { return vram[tile * 128 + y % 8 * 16 + x % 8 * 2 + 1]; }

void sample_plane(std::span<u8, LORES_WIDTH> pixels, Surround surround, int screen_y) {
    constexpr u32 OUTSIDE = 0x7C00;
    const int a = snes_ppu.mode7(M7A), b = snes_ppu.mode7(M7B), c = snes_ppu.mode7(M7C), d = snes_ppu.mode7(M7D);
    const int center_x = sign_extend(snes_ppu.mode7(M7X), 13), center_y = sign_extend(snes_ppu.mode7(M7Y), 13);
    const int from_x = sign_extend(snes_ppu.scroll_x(BG1), 13) - center_x;
    const int from_y = sign_extend(snes_ppu.scroll_y(BG1), 13) - center_y + screen_y;
    const u8* vram = snes_ppu.vram.data();

    // Where each pixel lies in the map and in its tile is worked out for the whole line first, in a loop that the
    // compiler takes many pixels at a time; the reads follow. The coordinates are in 256ths of a pixel.
    const u32 first_x = 256 * center_x + a * from_x + b * from_y, first_y = 256 * center_y + c * from_x + d * from_y;
    std::array<u32, LORES_WIDTH> map_bytes, tile_bytes;
    std::array<bool, LORES_WIDTH> inside;
    for (int i = 0; i < LORES_WIDTH; ++i) {
        const u32 x = (first_x + i * a) >> 8, y = (first_y + i * c) >> 8;
        map_bytes[i] = y / 8 % 128 * 256 + x / 8 % 128 * 2;
        tile_bytes[i] = y % 8 * 16 + x % 8 * 2 + 1;
        inside[i] = !((x | y) & OUTSIDE);
    }
    for (int i = 0; i < LORES_WIDTH; ++i) {
        if (surround == Surround::REPEAT || inside[i])
            pixels[i] = vram[vram[map_bytes[i]] * 128 + tile_bytes[i]];
        else
            pixels[i] = surround == Surround::FIRST_TILE ? tile_pixel(vram, 0, i, screen_y) : 0;
    }
}

void rotated(LayerLine& out, int layer, int line) {
    const u8 settings = stored(M7SEL);
    const auto surround = static_cast<Surround>(settings >> 6);
    const auto pixels = std::span(out.pixels).first<LORES_WIDTH>();

    out.left = 0;
    out.is_clear = false;
    if (surround == Surround::INVALID)
        std::ranges::fill(pixels, u8{0});
    else
        sample_plane(pixels, surround, bit(settings, 1) ? 255 - line : line);
    if (bit(settings, 0)) std::ranges::reverse(pixels);

    // With the extra background on, the top bit of a pixel is its priority.
    const u8 direct = bit(stored(CGWSEL), 0) ? DIRECT_COLOR : 0;
    const u8 behind = background_tag(layer, false) | direct, in_front = background_tag(layer, true) | direct;
    if (!bit(stored(SETINI), 6)) {
        std::fill_n(out.tags.begin(), LORES_WIDTH, behind);
        return;
    }
    for (int x = 0; x < LORES_WIDTH; ++x) {
        out.tags[x] = out.pixels[x] & 0x80 ? in_front : behind;
        out.pixels[x] &= 0x7F;
    }
}

constexpr bool HIRES = true;

// clang-format off
constexpr std::array<LineRoutine, 4> snes_mode_layers[8] = {
    {tiled<2>, tiled<2>, tiled<2>, tiled<2>},
    {tiled<4>, tiled<4>, tiled<2>},
    {tiled<4>, tiled<4>},
    {tiled<8>, tiled<4>},
    {tiled<8>, tiled<2>},
    {tiled<4, HIRES>, tiled<2, HIRES>},
    {tiled<4, HIRES>},
    {rotated},
};
// clang-format on

} // namespace

int background_count() { return 4 - std::ranges::count(snes_mode_layers[snes_ppu.mode], nullptr); }

void snes_bg_line(LayerLine& out, int layer, int line) { snes_mode_layers[snes_ppu.mode][layer](out, layer, line); }

} // namespace snes
