// The Super Game Boy's picture: the LCD in the colours of its cells, inside the border.
#include "core/machine.h"
#include "systems/gameboy/line_renderer.h"
#include "systems/gameboy/super.h"

namespace gameboy {
namespace {

constexpr Rect LCD_AREA = Rect::sized(48, 40, LCD_WIDTH, LCD_HEIGHT);

constexpr int BORDER_MAP_WIDTH = 32, BORDER_TILE_BYTES = 32;
constexpr u16 BORDER_FLIP_X = 0x4000, BORDER_FLIP_Y = 0x8000;

struct SuperScreen : PlainVideoRam {
    static constexpr int left = LCD_AREA.min_x, top = LCD_AREA.min_y;

    // Shades are looked up within the palette's four entries: palette 2 with shades {3, 2, 1, 0}
    // gives entries 11, 10, 9, 8.
    static Pens pens_of(int palette, const Shades& shades) {
        const Pen* pens = &Machine->pen_colortable[4 * palette];
        return {u16(pens[shades[0]]), u16(pens[shades[1]]), u16(pens[shades[2]]), u16(pens[shades[3]])};
    }

    /// The quads of the game's four palettes, made again only when colours have been loaded or BGP has changed.
    static std::array<PenQuads, 4>& background_quads_for(const Shades& shades) {
        // An empty quads_shades is unequal to any shades, so newly loaded colours force a remake
        // even while BGP stays the same.
        if (super_display.quads_shades != shades) {
            for (int palette = 0; palette < 4; ++palette)
                super_display.background_quads[palette].for_pens(pens_of(palette, shades));
            super_display.quads_shades = shades;
        }
        for (PenQuads& quads : super_display.background_quads) quads.count_line();
        return super_display.background_quads;
    }

    PenQuads& background_quads(unsigned column, u8) const { return background[cells[column / 8]]; }
    bool plain_quads_made() const { return std::ranges::all_of(background, &PenQuads::all_made); }
    // One palette serves the whole sprite, that of the cell under its left edge. The clamp keeps
    // the index in range for sprites partly off the screen: a left of -3 takes cell 0.
    PenQuads& sprite_quads(const Sprite& sprite) const {
        const int palette = cells[std::clamp(sprite.left(), 0, LCD_WIDTH - 1) / 8], set = sprite.shade_set();
        return super_display.sprite_quads[palette][set].for_pens(pens_of(palette, lcd.sprite_shades[set]));
    }

    // Neither changes within a line.
    const std::array<u8, CELL_COLUMNS> cells = super_display.cell_palettes[gb_ram[LY] / 8];
    // Initialising this member brings the quads up to date, so the line's background shades must
    // be set before a SuperScreen is made.
    std::array<PenQuads, 4>& background = background_quads_for(lcd.background_shades);
};

void draw_border_tile(int left, int top, u16 entry) {
    const int tile = low_byte(entry) ^ (super_display.shifted_border ? 0x40 : 0);
    // Palette 0 is raised to 1, because the first 16 entries belong to the game's own palettes. An
    // entry of 0x1000 names palette 4, whose pens start at 64, where the border's colours are
    // loaded.
    const int palette = std::max<int>(bits(entry, 10, 3), 1);
    const Pen* pens = &Machine->pen_colortable[16 * palette];

    for (int y = 0; y < 8; ++y) {
        // A row has two bytes for planes 0 and 1, and two more 16 bytes on for planes 2 and 3. Row
        // 2 reads bytes 4, 5, 20 and 21; flipped, it reads row 5's at 10, 11, 26 and 27.
        const u8* planes =
            &super_display.border_tiles[tile * BORDER_TILE_BYTES + 2 * (entry & BORDER_FLIP_Y ? 7 - y : y)];
        const PixelRow row =
            mirrored_if(entry & BORDER_FLIP_X, merge_planes(planes[0], planes[1], planes[16], planes[17]));
        std::array<u16, 8> pixels;
#pragma GCC unroll 8
        for (int x = 0; x < 8; ++x) pixels[x] = pens[pixel_at(row, x)];
        tmpbitmap.write_row<pixels.size()>(left, top + y, pixels.data());
    }
}

void sgb_refresh_border() {
    for (int y = 0; y < SGB_HEIGHT; y += 8) {
        for (int x = 0; x < SGB_WIDTH; x += 8) {
            const int entry = y / 8 * BORDER_MAP_WIDTH + x / 8;
            // LCD_AREA starts and ends on tile boundaries, so a tile's top left corner decides for
            // the whole tile.
            if (!LCD_AREA.contains(x, y)) draw_border_tile(x, y, load_le<u16>(&super_display.border_map[2 * entry]));
        }
    }
}

} // namespace

void palette_init_sgb(std::span<u16> color_table, std::span<const u8>) {
    set_all_colors();
    // The fill must come first, or it would wipe out the greys.
    std::ranges::fill(color_table, BLACK);
    std::ranges::copy(GREYS, color_table.begin());
}

void sgb_refresh_scanline() {
    const ScreenMask mask = super_display.mask;
    // Recorded for every mask, so that going from BLACK to NONE and back to BLACK fills the area
    // again over the lines drawn in between.
    const bool mask_changed = std::exchange(super_display.painted_mask, mask) != mask;
    switch (mask) {
    case ScreenMask::FROZEN: break;
    case ScreenMask::BLACK:
    case ScreenMask::WHITE:
        if (mask_changed) fillbitmap(tmpbitmap, mask == ScreenMask::BLACK ? BLACK : WHITE, LCD_AREA);
        break;
    default:
        if (gb_ram[LY] == 0 && std::exchange(super_display.border_changed, false)) sgb_refresh_border();
        LineRenderer<SuperScreen>().draw();
    }
}

} // namespace gameboy
