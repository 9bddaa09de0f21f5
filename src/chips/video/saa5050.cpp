// The SAA5050 teletext character generator.
#include "chips/video/saa5050.h"

#include "core/regions.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/gfx.h"
#include "video/palette.h"

#include <array>

namespace {

constexpr int COLUMNS = 40, ROWS = 24, ROW_STRIDE = 80;
constexpr int CELL_WIDTH = 6, CELL_HEIGHT = 10;
constexpr int COLOURS = 8;
constexpr u8 BLACK = 0, WHITE = 7, SPACE = 32;
/// The flash counter runs from 0 to 49, one step a frame; flashing characters hide above this.
constexpr int FLASH_PERIOD = 50, FLASH_HIDES_ABOVE = 38;

constexpr GfxOffsets rows_of(std::array<int, CELL_HEIGHT> rows) {
    GfxOffsets offsets{};
    for (int i = 0; i < CELL_HEIGHT; ++i) offsets[i] = u32(rows[i] * 8);
    return offsets;
}

constexpr GfxDecodeLayout layout(std::array<int, CELL_HEIGHT> rows) {
    return {
        .width = CELL_WIDTH,
        .height = CELL_HEIGHT,
        .element_count = 256,
        .planes = 1,
        .x_offsets = gfx_steps(1, 2),
        .y_offsets = rows_of(rows),
        .element_increment = CELL_HEIGHT * 8,
    };
}

constexpr GfxDecodeLayout normal_height = layout({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
constexpr GfxDecodeLayout upper_half = layout({0, 0, 1, 1, 2, 2, 3, 3, 4, 4});
constexpr GfxDecodeLayout lower_half = layout({5, 5, 6, 6, 7, 7, 8, 8, 9, 9});

enum GlyphSet { NORMAL, UPPER, LOWER };

constexpr GfxDecodeEntry saa5050_gfxdecodeinfo[] = {
    {REGION_GFX1, 0, &normal_height, 0, 64},
    {REGION_GFX1, 0, &upper_half, 0, 64},
    {REGION_GFX1, 0, &lower_half, 0, 64},
};

constexpr Rgb PALETTE[COLOURS] = {
    make_rgb(0x00, 0x00, 0x00), make_rgb(0xFF, 0x00, 0x00), make_rgb(0x00, 0xFF, 0x00), make_rgb(0xFF, 0xFF, 0x00),
    make_rgb(0x00, 0x00, 0xFF), make_rgb(0xFF, 0x00, 0xFF), make_rgb(0x00, 0xFF, 0xFF), make_rgb(0xFF, 0xFF, 0xFF),
};

enum Attribute : u16 {
    DOUBLE_HEIGHT = 0x01,
    SEPARATED = 0x02, ///< the alternate block shapes
    FLASH = 0x04,
    BOX = 0x08, ///< kept, but it changes nothing on the screen
    GRAPHICS = 0x10,
    CONCEAL = 0x20,
    HOLD = 0x40,
};

/// What the codes of a row have set so far.
struct RowState {
    u16 attributes = 0;
    u8 foreground = WHITE, background = BLACK;
    u8 last_colour = WHITE; ///< of the last colour code, for a new background
    u8 held = SPACE;

    void control(u8 code) {
        switch (code) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            foreground = last_colour = code;
            attributes &= ~(GRAPHICS | CONCEAL);
            break;
        case 8: attributes |= FLASH; break;
        case 9: attributes &= ~FLASH; break;
        case 10: attributes |= BOX; break;
        case 11: attributes &= ~BOX; break;
        case 12: attributes &= ~DOUBLE_HEIGHT; break;
        case 13: attributes |= DOUBLE_HEIGHT; break;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
            foreground = last_colour = code & 7;
            attributes = (attributes | GRAPHICS) & ~CONCEAL;
            break;
        case 24: attributes |= CONCEAL; break;
        case 25: attributes |= SEPARATED; break;
        case 26: attributes &= ~SEPARATED; break;
        case 28: background = BLACK; break;
        case 29: background = last_colour; break;
        case 30: attributes |= HOLD; break;
        case 31: attributes &= ~HOLD; break;
        default: break; // 0, 14, 15, 16 and 27
        }
    }

    /// The glyph that character `ch` shows; a hidden one leaves the held character as it was.
    u8 glyph(u8 ch, int flash_counter) {
        if (attributes & CONCEAL || (attributes & FLASH && flash_counter > FLASH_HIDES_ABOVE)) return SPACE;
        held = ch;
        if (!(attributes & GRAPHICS) || !(ch & 0x20)) return ch;
        return u8((ch & 0x40 ? ch + 64 : ch + 96) + (attributes & SEPARATED ? 64 : 0));
    }
};

struct State {
    int flash_counter = 0;
};

State state;

} // namespace

void construct_vh_saa5050(MachineDescription& machine) {
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.slices_per_frame = 1;
    machine.set_screen(COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT);
    machine.gfx_decode_list = saa5050_gfxdecodeinfo;
    machine.palette_size = COLOURS;
    machine.color_table_len = 2 * COLOURS * COLOURS;
    machine.palette_init = palette_init_saa5050;
    machine.video_start = video_start_saa5050;
    machine.video_update = video_update_saa5050;
    // The chip's own flash step had no caller, so that flashing characters never blinked; it runs once a frame here,
    // and a flashing character is hidden for 11 frames of every 50.
    machine.video_eof = video_eof_saa5050;
}

/// Colour code 8 a + b draws pen 0 in colour a and pen 1 in colour b.
void palette_init_saa5050(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, PALETTE);
    for (std::size_t code = 0; code < COLOURS * COLOURS && 2 * code + 1 < color_table.size(); ++code) {
        color_table[2 * code] = u16(code / COLOURS);
        color_table[2 * code + 1] = u16(code % COLOURS);
    }
}

bool video_start_saa5050() {
    state = {};
    return video_start_generic();
}

void video_update_saa5050(Bitmap& bitmap, const Rect& clip) {
    const Rect visible = clip & Machine->visible_area;
    int y = 0;
    for (int row = 0; row < ROWS;) {
        RowState line;
        for (int column = 0; column < COLUMNS; ++column) {
            const std::size_t at = std::size_t(row) * ROW_STRIDE + std::size_t(column);
            const u8 code = at < videoram.size() ? videoram[at] : SPACE;
            u8 ch = code;
            if (code < 32) {
                line.control(code);
                ch = line.attributes & HOLD ? line.held : SPACE;
            }
            const u8 glyph = line.glyph(ch, state.flash_counter);
            const u32 colour =
                glyph < 128 ? COLOURS * line.background + line.foreground : COLOURS * line.foreground + line.background;
            const int x = column * CELL_WIDTH;
            if (line.attributes & DOUBLE_HEIGHT) {
                drawgfx(bitmap, Machine->gfx_sets[UPPER], glyph, colour, false, false, x, y, visible);
                drawgfx(bitmap, Machine->gfx_sets[LOWER], glyph, colour, false, false, x, y + CELL_HEIGHT, visible);
            } else {
                drawgfx(bitmap, Machine->gfx_sets[NORMAL], glyph, colour, false, false, x, y, visible);
            }
        }
        // A row that ends in double height covers the next one, which is not shown.
        const int rows = line.attributes & DOUBLE_HEIGHT ? 2 : 1;
        row += rows;
        y += rows * CELL_HEIGHT;
    }
}

void video_eof_saa5050() { state.flash_counter = (state.flash_counter + 1) % FLASH_PERIOD; }
