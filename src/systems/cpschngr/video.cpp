// The CPS board's video as the Changer uses it: three scroll layers of 8, 16 and 32 pixel tiles, sprites and two star
// fields, all placed by base registers in one block of graphics RAM, a palette with a brightness nibble, and the
// layer order and pen priorities that the board's registers set.
#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/frame_timing.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/regions.h"
#include "systems/cpschngr/cpschngr.h"
#include "video/bitmap.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/tilemap.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace cpschngr {
namespace {

/// Where each of the board's registers sits, and which layers each enable bit shows, for one game.
struct CpsGameConfig {
    // Compared with the driver's name by cps1_find_game_config; null marks the end of the table.
    const char* name = nullptr;
    int cpsb_addr = 0, cpsb_value = 0; ///< the board's ID register; at 0 there is none
    // Byte offsets of a hardware multiplier: the program writes two 16-bit factors and reads the
    // 32-bit product in two halves through cps1_output_r.
    int mult_factor1 = 0, mult_factor2 = 0, mult_result_lo = 0, mult_result_hi = 0;
    int layer_control = 0;
    // One register for each tile group, with a bit for each pen that goes in front of sprites; an
    // offset of 0 means the group has no such pens.
    std::array<int, 4> priority{};
    int control_reg = 0;                    ///< not read
    std::array<int, 5> layer_enable_mask{}; ///< scroll 1, 2 and 3, star fields 2 and 1
    int bank_scroll1 = 0, bank_scroll2 = 0, bank_scroll3 = 0;
    // Inclusive ranges of tile codes; a code outside its layer's range is shown as the blank tile.
    int scroll2_start = 0, scroll2_end = 0, scroll3_start = 0, scroll3_end = 0;
    int kludge = 0;
};

constexpr CpsGameConfig sfzch_config = {
    .name = "sfzch",
    .mult_factor1 = 0x40,
    .mult_factor2 = 0x42,
    .mult_result_lo = 0x44,
    .mult_result_hi = 0x46,
    .layer_control = 0x66,
    .priority = {0x68, 0x6A, 0x6C, 0x6E},
    .control_reg = 0x70,
    .layer_enable_mask = {0x02, 0x04, 0x08, 0x30, 0x30},
    .scroll2_end = 0xFFFF,
    .scroll3_end = 0xFFFF,
};

// Bank 4 adds 0x20000, 0x10000 and 0x4000 to the tile codes of scroll 1, 2 and 3. Those are also
// the element counts of the three layouts below, so the codes start one full 0x800000 byte region
// further on.
constexpr CpsGameConfig cps2_config = [] {
    CpsGameConfig config = sfzch_config;
    config.name = "cps2";
    config.bank_scroll1 = config.bank_scroll2 = config.bank_scroll3 = 4;
    return config;
}();

/// Ends with a row without a name.
constexpr CpsGameConfig cps1_config_table[] = {sfzch_config, cps2_config, {}};

// The fixed registers, by byte offset.
enum Register : int {
    // The base registers count in units of 256 bytes, and cps1_base turns them into byte
    // positions.
    OBJ_BASE = 0x00,
    SCROLL1_BASE = 0x02,
    SCROLL2_BASE = 0x04,
    SCROLL3_BASE = 0x06,
    OTHER_BASE = 0x08,
    PALETTE_BASE = 0x0A,
    SCROLL1_X = 0x0C,
    SCROLL1_Y = 0x0E,
    SCROLL2_X = 0x10,
    SCROLL2_Y = 0x12,
    SCROLL3_X = 0x14,
    SCROLL3_Y = 0x16,
    STARS1_X = 0x18,
    STARS1_Y = 0x1A,
    STARS2_X = 0x1C,
    STARS2_Y = 0x1E,
    // The word in the `other` window at which the row shifts for the first screen line begin.
    ROWSCROLL_OFFSET = 0x20,
    VIDEO_CONTROL = 0x22,
};

constexpr u16 VIDEO_ROWSCROLL = 0x0001, VIDEO_FLIP = 0x8000;

// Window sizes and alignments, in bytes.
constexpr u32 cps1_gfxram_size = 0x30000;
constexpr u32 cps1_output_size = 0x100;
// 64 by 64 tiles at two words each; the tilemaps in video_start_cps1 have to match this.
constexpr u32 cps1_scroll_size = 0x4000;
constexpr u32 cps1_obj_size = 0x800;
constexpr u32 cps1_other_size = 0x800;
// Alignment is finer than the palette's size, so a palette can start at any 0x800 byte step and
// still run for 0x2000 bytes.
constexpr u32 cps1_palette_align = 0x800;
constexpr u32 cps1_palette_size = 0x2000;
constexpr u32 BASE_MASK = 0x3FFFF;
/// A base register reaches all 18 bits, past the end of the graphics RAM: there, and as far as the longest window
/// goes on, the windows show zeros.
constexpr u32 GFXRAM_REACH = BASE_MASK + 1 + cps1_scroll_size;

constexpr int COLORS = 4096, BACKDROP = 0xFFF, TRANSPARENT_PEN = 15;
// A field uses 128 colours from here: the star's top three bits pick a row of 16 and the frame
// counter a place in it.
constexpr int STARS1_COLORS = 0x800, STARS2_COLORS = 0xA00;
constexpr u16 END_OF_SPRITES = 0xFF00;
constexpr int SPRITE_ENTRIES = 256;

// Colour groups of 16.
constexpr int SPRITE_GROUP = 0, SCROLL1_GROUP = 32, SCROLL2_GROUP = 64, SCROLL3_GROUP = 96;

// The values are indexes into the machine's graphics sets, so they must follow the order of
// decode_list.
enum GfxSetNumber { GFX_8X8, GFX_16X16, GFX_32X32 };

struct Layer {
    Tilemap* tilemap = nullptr;
    std::span<const u16> window; ///< as last seen, two words a tile
    // Kept to notice a moved window: the tilemap's cached tiles then come from the wrong memory
    // and are all redrawn.
    u32 base = 0;
};

struct Video {
    const CpsGameConfig* config = nullptr;
    // The windows below are spans into this buffer. It must not be resized while they are in use,
    // and replacing it means calling cps1_get_video_base again.
    std::vector<u16> gfxram = std::vector<u16>(GFXRAM_REACH / 2);
    std::array<u16, cps1_output_size / 2> output{};
    std::array<Layer, 3> layers;
    std::span<const u16> obj, other, palette;
    // The sprite list copied at the end of a frame. Drawing reads this copy, so changes the
    // program makes meanwhile don't show until the next copy.
    std::array<u16, cps1_obj_size / 2> buffered_obj{};
    int last_sprite = -4; ///< the word offset of the last entry drawn, -4 for none
    // The palette words already turned into colours. It must agree with the real pens, or
    // cps1_build_palette skips a colour that needs setting.
    std::array<u16, COLORS> palette_cache{};
    // Large enough for a 32 by 32 tile at two pixels a byte; the smaller tiles use the start of
    // it.
    std::array<u8, 512> blank_tile{};
    bool stars1_enabled = false, stars2_enabled = false;
    std::array<bool, 3> layer_enabled{};
    int scroll1x = 0, scroll1y = 0, scroll2x = 0, scroll2y = 0, scroll3x = 0, scroll3y = 0;
    int stars1x = 0, stars1y = 0, stars2x = 0, stars2y = 0;
    bool flipped = false;
} video;

// Takes a byte offset and wraps it inside the 256 byte register block, so no offset can index past
// `output`.
int cps1_port(int offset) { return video.output[std::size_t(offset / 2) & 0x7F]; }

/// A window's place in the graphics RAM, in bytes.
u32 cps1_base(int offset, u32 boundary) { return (u32(cps1_port(offset)) * 256 & ~(boundary - 1)) & BASE_MASK; }

std::span<const u16> window(u32 base, u32 size) {
    return slice(std::span<const u16>(video.gfxram), base / 2, size / 2);
}

// An exact name wins wherever it stands in the table; other names get the "cps2" row. The result
// is null only if that row is missing too.
const CpsGameConfig* cps1_find_game_config(std::string_view name) {
    const CpsGameConfig* fallback = nullptr;
    for (const CpsGameConfig& row : cps1_config_table) {
        if (!row.name) break;
        if (name == row.name) return &row;
        if (std::string_view(row.name) == "cps2") fallback = &row;
    }
    return fallback;
}

// ---- The scroll layers

constexpr std::array<int, 3> layer_base_registers = {SCROLL1_BASE, SCROLL2_BASE, SCROLL3_BASE};
constexpr std::array<int, 3> layer_groups = {SCROLL1_GROUP, SCROLL2_GROUP, SCROLL3_GROUP};
constexpr std::array<int, 3> layer_sets = {GFX_8X8, GFX_16X16, GFX_32X32};
constexpr std::array<u32, 3> bank_sizes = {0x8000, 0x4000, 0x1000};

// Tiles run down the columns, 32 to a strip, and the lower half of the map follows 2048 tiles
// later. Column 3, row 33 gives 1 + 96 + 2048 = 2145.
Offset tilemap_scan_scroll1(u32 col, u32 row, u32, u32) {
    return (row & 0x1F) + ((col & 0x3F) << 5) + ((row & 0x20) << 6);
}
// The same scheme with strips of 16 rows, so each block of 16 rows takes 1024 tiles: column 2, row
// 17 gives 1 + 32 + 1024 = 1057.
Offset tilemap_scan_scroll2(u32 col, u32 row, u32, u32) {
    return (row & 0x0F) + ((col & 0x3F) << 4) + ((row & 0x30) << 6);
}
// Strips of 8 rows and blocks of 512 tiles; the last tile, column 63 and row 63, gives 7 + 504 +
// 3584 = 4095.
Offset tilemap_scan_scroll3(u32 col, u32 row, u32, u32) {
    return (row & 0x07) + ((col & 0x3F) << 3) + ((row & 0x38) << 6);
}

/// Whether a tile code shows the blank tile instead of its own.
bool blank_code(int layer, u16 code) {
    const CpsGameConfig& config = *video.config;
    switch (layer) {
    case 0: return code == 0x0020;
    case 1: return code < config.scroll2_start || code > config.scroll2_end;
    default: return code < config.scroll3_start || code > config.scroll3_end;
    }
}

template <int LAYER> void get_tile_info(Offset index) {
    const std::span<const u16> tiles = video.layers[LAYER].window;
    // The index comes from the layer's scan function and stays below 4096, which keeps both words
    // inside the 0x4000 byte window.
    const u16 code = tiles[2 * index], attribute = tiles[2 * index + 1];
    const CpsGameConfig& config = *video.config;
    const int bank = std::array{config.bank_scroll1, config.bank_scroll2, config.bank_scroll3}[LAYER];
    // An attribute of 0x00A3 on scroll 2 means colour 3 + 64 = 67, flipped in x, in tile group 1.
    // The group picks which of the four priority registers decides the tile's front pens.
    const u32 flags = (bit(attribute, 5) ? TILE_FLIP_X : 0) | (bit(attribute, 6) ? TILE_FLIP_Y : 0) |
                      tile_split_group(bits(attribute, 7, 2));
    set_tile_info(layer_sets[LAYER], code + u32(bank) * bank_sizes[LAYER], (attribute & 0x1F) + layer_groups[LAYER],
                  flags);
    // Has to follow set_tile_info, since it overrides the pixels and pen usage of the tile just
    // set. Every pixel is pen 15, so the tile is entirely transparent.
    if (blank_code(LAYER, code)) {
        tile_info.pixel_data = video.blank_tile;
        tile_info.pen_usage = 1u << TRANSPARENT_PEN;
        tile_info.flags |= TILE_PACKED_4BPP;
    }
}

void cps1_update_transmasks() {
    for (int group = 0; group < 4; ++group) {
        const int offset = video.config->priority[group];
        // A set bit in the mask makes a pen transparent in the front half, hence the inversion: a
        // register of 0x00F0 gives 0xFF0F and puts pens 4 to 7 in front. The back half hides pen
        // 15 alone.
        const u32 front = offset ? u32(cps1_port(offset) ^ 0xFFFF) : 0xFFFF;
        for (const Layer& layer : video.layers) tilemap_set_transmask(layer.tilemap, group, front, 0x8000);
    }
}

// Takes windows, scroll values and layer enables from the registers as they stand now. The drawing
// code works from these copies, so this must run before it in each update.
void cps1_get_video_base() {
    for (int i = 0; i < 3; ++i) {
        Layer& layer = video.layers[i];
        const u32 base = cps1_base(layer_base_registers[i], cps1_scroll_size);
        layer.window = window(base, cps1_scroll_size);
        if (base != layer.base) tilemap_mark_all_tiles_dirty(layer.tilemap);
        layer.base = base;
    }
    video.obj = window(cps1_base(OBJ_BASE, cps1_obj_size), cps1_obj_size);
    video.palette = window(cps1_base(PALETTE_BASE, cps1_palette_align), cps1_palette_size);
    video.other = window(cps1_base(OTHER_BASE, cps1_other_size), cps1_other_size);

    video.scroll1x = cps1_port(SCROLL1_X);
    video.scroll1y = cps1_port(SCROLL1_Y);
    video.scroll2x = cps1_port(SCROLL2_X);
    video.scroll2y = cps1_port(SCROLL2_Y);
    video.scroll3x = cps1_port(SCROLL3_X);
    video.scroll3y = cps1_port(SCROLL3_Y);
    video.stars1x = cps1_port(STARS1_X);
    video.stars1y = cps1_port(STARS1_Y);
    video.stars2x = cps1_port(STARS2_X);
    video.stars2y = cps1_port(STARS2_Y);

    const CpsGameConfig& config = *video.config;
    const int layer_control = cps1_port(config.layer_control);
    const auto& masks = config.layer_enable_mask;
    // Any one bit of a mask is enough to show the layer. In the rows here both star fields share
    // 0x30, so they go on and off together.
    for (int i = 0; i < 3; ++i) video.layer_enabled[i] = layer_control & masks[i];
    video.stars2_enabled = layer_control & masks[3];
    video.stars1_enabled = layer_control & masks[4];
    const int covered = masks[0] | masks[1] | masks[2] | masks[3] | masks[4];
    if (layer_control & 0xC03E & ~covered) usrintf_showmessage("layer %02x contact ZUVUDIV", layer_control & 0xC03F);
}

// ---- Palette, sprites and stars

void cps1_build_palette() {
    for (int n = 0; n < COLORS; ++n) {
        // A window shorter than the palette reads as black for the rest instead of running past
        // its end.
        const u16 word = n < std::ssize(video.palette) ? video.palette[n] : 0;
        if (word == video.palette_cache[n]) continue;
        const int brightness = word >> 12;
        // The factor runs from 3 to 17, with 0 for black, so a full component reaches 15 * 17 =
        // 255. The word 0xF842 has factor 17 and gives red 136, green 68 and blue 34.
        const int factor = brightness ? brightness + 2 : 0;
        palette_set_color(u32(n), u8(bits(word, 8, 4) * factor), u8(bits(word, 4, 4) * factor),
                          u8(bits(word, 0, 4) * factor));
        video.palette_cache[n] = word;
    }
}

void cps1_find_last_sprite() {
    for (int offset = 0; offset < SPRITE_ENTRIES * 4; offset += 4) {
        if (video.buffered_obj[offset + 3] == END_OF_SPRITES) {
            // The marker's own entry isn't drawn. A marker in entry 0 leaves -4, and the drawing
            // loop then runs zero times.
            video.last_sprite = offset - 4;
            return;
        }
    }
    // Without a marker all 256 entries count.
    video.last_sprite = (SPRITE_ENTRIES - 1) * 4;
}

void draw_sprite(Bitmap& bitmap, const Rect& clip, u32 code, u32 color, bool flip_x, bool flip_y, int x, int y) {
    // Blocks of several tiles need no flip handling of their own, since each tile passes through
    // here.
    if (video.flipped) {
        x = 495 - x;
        y = 239 - y;
        flip_x = !flip_x;
        flip_y = !flip_y;
    }
    // The mask 0x02 stands for priority value 1, which cps1_render_high_layer writes, so the
    // sprite is hidden behind those pixels. Change the two together.
    pdrawgfx(bitmap, Machine->gfx_sets[GFX_16X16], code, color, flip_x, flip_y, x, y, clip, TransparencyMode::transpen,
             TRANSPARENT_PEN, 0x02);
}

/// Entry 0 lies on top, and no sprite over the pens of a layer that were marked in front. The priority drawer keeps
/// the first sprite drawn in front of those after it, and a pixel that a layer hides still claims its place, so the
/// list is drawn from entry 0 on: drawn from the last entry down, a sprite would show through a layer where one
/// beneath it had been hidden.
void cps1_render_sprites(Bitmap& bitmap, const Rect& clip) {
    const GfxSet* set = Machine->gfx_sets[GFX_16X16];
    if (!set) return;
    for (int offset = 0; offset <= video.last_sprite; offset += 4) {
        const int x = video.buffered_obj[offset], y = video.buffered_obj[offset + 1];
        const u32 code = video.buffered_obj[offset + 2];
        const u16 attribute = video.buffered_obj[offset + 3];
        if (code >= set->element_count) continue;
        const u32 color = (attribute & 0x1F) + SPRITE_GROUP;
        const bool flip_x = bit(attribute, 5), flip_y = bit(attribute, 6);
        if (attribute < 0x100) {
            draw_sprite(bitmap, clip, code, color, flip_x, flip_y, x & 0x1FF, y & 0x1FF);
            continue;
        }
        // Each nibble holds a size less one: attribute 0x2100 is a block two tiles wide and three
        // high.
        const int nx = bits(attribute, 8, 4) + 1, ny = bits(attribute, 12, 4) + 1;
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                // A flipped block needs its tiles in reverse order as well as each tile mirrored.
                // Codes step by 1 across and 16 down, so from code 0x100 column 1 of row 2 is
                // 0x121.
                const int column = flip_x ? nx - 1 - i : i, row = flip_y ? ny - 1 - j : j;
                draw_sprite(bitmap, clip, code + u32(column + 16 * row), color, flip_x, flip_y, (x + 16 * i) & 0x1FF,
                            (y + 16 * j) & 0x1FF);
            }
        }
    }
}

void render_star_field(Bitmap& bitmap, const Rect& clip, std::span<const u8> stars, int first, int scroll_x,
                       int scroll_y, int colors) {
    for (int n = 0; n < 4096; ++n) {
        // Each star has eight bytes, and `first` picks the one that belongs to the field: 0 for
        // field 1, 4 for field 2.
        const u8 value = stars[8 * std::size_t(n) + std::size_t(first)];
        if (value == 0x0F) continue;
        // Stars stand in 16 columns of 32 pixels, one per line. Star 600 with value 0x25 lies at x
        // = 64 + 5 and y = 88 before scrolling.
        int x = ((n / 256) * 32 + (value & 0x1F) - scroll_x) & 0x1FF;
        int y = (n % 256 - scroll_y) & 0xFF;
        if (video.flipped) {
            x = 511 - x;
            y = 255 - y;
        }
        // The last term moves on every 16 frames through 16 colours, which makes the stars twinkle
        // in a cycle of 256 frames.
        const int color = colors + ((value & 0xE0) >> 1) + ((cpu_getcurrentframe() / 16) & 15);
        if (clip.contains(x, y)) plot_pixel(bitmap, x, y, Machine->pens[color]);
    }
}

void cps1_render_stars(Bitmap& bitmap, const Rect& clip) {
    const std::span<const u8> stars = memory_region(REGION_GFX2);
    // Both fields together read exactly this many bytes, so a smaller region draws no stars.
    if (stars.size() < 8 * 4096) return;
    // Field 2 goes first so that field 1 covers it where they meet.
    if (video.stars2_enabled) render_star_field(bitmap, clip, stars, 4, video.stars2x, video.stars2y, STARS2_COLORS);
    if (video.stars1_enabled) render_star_field(bitmap, clip, stars, 0, video.stars1x, video.stars1y, STARS1_COLORS);
}

/// Layer 0 is the sprites; a scroll layer draws all its pens but 15.
void cps1_render_layer(Bitmap& bitmap, const Rect& clip, int layer) {
    if (layer == 0) return cps1_render_sprites(bitmap, clip);
    if (layer <= 3 && video.layer_enabled[layer - 1])
        tilemap_draw(bitmap, clip, video.layers[layer - 1].tilemap, TILEMAP_BACK, 0);
}

/// Marks where the layer's front pens lie, for the sprites drawn next to stay behind them.
void cps1_render_high_layer(const Rect& clip, int layer) {
    if (layer >= 1 && layer <= 3 && video.layer_enabled[layer - 1])
        tilemap_draw(nullptr, &clip, video.layers[layer - 1].tilemap, TILEMAP_FRONT, 1);
}

// ---- Graphics sets

constexpr GfxDecodeLayout raw_layout(int size, u32 first_bit, u32 row_bits, u32 element_bits, u32 count) {
    GfxDecodeLayout layout = {.width = size, .height = size, .element_count = count, .planes = 4};
    // Raw elements are drawn straight from the region, so it must already hold the packed pixels
    // that init_cps1 makes. The first x offset is then the starting bit and the first y offset the
    // distance between rows.
    layout.plane_offsets[0] = GFX_RAW;
    layout.x_offsets[0] = first_bit;
    layout.y_offsets[0] = row_bits;
    layout.element_increment = element_bits;
    return layout;
}

/// 8 x 8 tiles take the right half of 16-pixel rows; the elements of all three span the whole region.
constexpr GfxDecodeLayout layout_8x8 = raw_layout(8, 4 * 8, 8 * 8, 64 * 8, 0x20000);
constexpr GfxDecodeLayout layout_16x16 = raw_layout(16, 0, 8 * 8, 128 * 8, 0x10000);
constexpr GfxDecodeLayout layout_32x32 = raw_layout(32, 0, 16 * 8, 512 * 8, 0x4000);

constexpr GfxDecodeEntry decode_list[] = {
    {REGION_GFX1, 0, &layout_8x8, 0, 256},
    {REGION_GFX1, 0, &layout_16x16, 0, 256},
    {REGION_GFX1, 0, &layout_32x32, 0, 256},
};

} // namespace

constinit const std::span<const GfxDecodeEntry> cps1_gfx_decode_list = decode_list;

// Turns each four bytes, one per bit plane, into eight packed 4-bit pixels in the same place, with
// the leftmost pixel in the lowest nibble. Bytes 80 00 80 00 in hex give a first pixel of 1 + 4 =
// 5 and become 05 00 00 00.
void init_cps1() {
    const std::span<u8> gfx = memory_region(REGION_GFX1);
    for (std::size_t at = 0; at + 4 <= gfx.size(); at += 4) {
        u32 pixels = 0;
        for (int j = 0; j < 8; ++j) {
            u32 value = 0;
            for (int plane = 0; plane < 4; ++plane) value |= u32(bit(gfx[at + plane], 7 - j)) << plane;
            pixels |= value << (4 * j);
        }
        // Written back only after all eight pixels are gathered, because the source bytes are
        // overwritten here.
        for (int k = 0; k < 4; ++k) gfx[at + k] = u8(pixels >> (8 * k));
    }
}

bool video_start_cps1() {
    video = {};
    video.config = cps1_find_game_config(Machine->driver->name);
    constexpr std::array<TileInfoCallback, 3> callbacks = {get_tile_info<0>, get_tile_info<1>, get_tile_info<2>};
    constexpr std::array<TilemapScan, 3> scans = {tilemap_scan_scroll1, tilemap_scan_scroll2, tilemap_scan_scroll3};
    constexpr std::array<int, 3> sizes = {8, 16, 32};
    for (int i = 0; i < 3; ++i) {
        video.layers[i].tilemap = tilemap_create(callbacks[i], scans[i], TILEMAP_SPLIT, sizes[i], sizes[i], 64, 64);
        if (!video.layers[i].tilemap) return false;
    }
    video.blank_tile.fill(0xFF);
    // Black matches the zeroed palette cache, so the first cps1_build_palette can rightly skip the
    // words that are 0.
    for (int n = 0; n < COLORS; ++n) palette_set_color(u32(n), 0, 0, 0);
    // Starting values for the six base registers, sprites first. 0x9200 * 256 is 0x920000, whose
    // low 18 bits put the sprite list at 0x20000 in the graphics RAM.
    std::ranges::copy(std::array<u16, 6>{0x9200, 0x9000, 0x9040, 0x9080, 0x9100, 0x90C0}, video.output.begin());
    // Checked before the calls below, which read through the config pointer.
    if (!video.config) {
        logerror("cps1_game_config hasn't been set up yet");
        return false;
    }
    cps1_update_transmasks();
    cps1_get_video_base();
    cps1_get_video_base();
    return true;
}

void video_eof_cps1() {
    // The sprite window must be taken afresh first, or the copy would come from where the list
    // stood before the program moved it.
    cps1_get_video_base();
    std::ranges::copy(video.obj.first(std::min(video.obj.size(), video.buffered_obj.size())),
                      video.buffered_obj.begin());
}

void video_update_cps1(Bitmap& bitmap, const Rect& clip) {
    const int video_control = cps1_port(VIDEO_CONTROL);
    video.flipped = video_control & VIDEO_FLIP;
    tilemap_set_flip(ALL_TILEMAPS, video.flipped ? TILEMAP_FLIP_X | TILEMAP_FLIP_Y : 0);
    const int layer_control = cps1_port(video.config->layer_control);
    // Comes before the palette is built, which reads through the window set here.
    cps1_get_video_base();
    cps1_find_last_sprite();
    cps1_build_palette();
    cps1_update_transmasks();

    Tilemap* scroll1 = video.layers[0].tilemap;
    Tilemap* scroll2 = video.layers[1].tilemap;
    Tilemap* scroll3 = video.layers[2].tilemap;
    tilemap_set_scrollx(scroll1, 0, video.scroll1x);
    tilemap_set_scrolly(scroll1, 0, video.scroll1y);
    tilemap_set_scrolly(scroll2, 0, video.scroll2y);
    if (video_control & VIDEO_ROWSCROLL) {
        const int start = cps1_port(ROWSCROLL_OFFSET);
        // One scroll value for each of the map's 1024 pixel rows, 64 tiles of 16.
        tilemap_set_scroll_rows(scroll2, 1024);
        for (int i = 0; i < 256; ++i) {
            const u16 shift = video.other[std::size_t(i + start) & 0x3FF];
            tilemap_set_scrollx(scroll2, (i + video.scroll2y) & 0x3FF, video.scroll2x + shift);
        }
    } else {
        // Returns to a single scroll value, so shifts left from an earlier frame no longer apply.
        tilemap_set_scroll_rows(scroll2, 1);
        tilemap_set_scrollx(scroll2, 0, video.scroll2x);
    }
    tilemap_set_scrollx(scroll3, 0, video.scroll3x);
    tilemap_set_scrolly(scroll3, 0, video.scroll3y);

    fillbitmap(bitmap, Machine->pens[BACKDROP], clip);
    cps1_render_stars(bitmap, clip);
    // Clears the last frame's marks, which would otherwise go on hiding sprites.
    fillbitmap(priority_bitmap, 0, clip);

    // Two bits per place, from back to front. 0x06C0 gives 3, 2, 1, 0: scroll 3 at the back, then
    // scroll 2 and scroll 1, with the sprites last.
    const std::array<int, 4> order = {bits(layer_control, 6, 2), bits(layer_control, 8, 2), bits(layer_control, 10, 2),
                                      bits(layer_control, 12, 2)};
    cps1_render_layer(bitmap, clip, order[0]);
    for (int i = 1; i < 4; ++i) {
        // Marks the layer directly beneath the sprites, before they are drawn. If the sprites come
        // first there is nothing below them to mark.
        if (order[i] == 0) cps1_render_high_layer(clip, order[i - 1]);
        cps1_render_layer(bitmap, clip, order[i]);
    }
}

u16 cps1_output_r(Offset offset, u16) {
    const CpsGameConfig& config = *video.config;
    const Offset word = offset & 0x7F;
    const u32 product = u32(cps1_port(config.mult_factor1)) * u32(cps1_port(config.mult_factor2));
    // An offset of 0 in the config means the register doesn't exist; without the test for word 0
    // it would take over the sprite base register. For the product, factors 0x1234 and 0x0100 give
    // 0x3400 in the low half and 0x0012 in the high.
    if (word != 0 && word == Offset(config.cpsb_addr / 2)) return u16(config.cpsb_value);
    if (word != 0 && word == Offset(config.mult_result_lo / 2)) return u16(product);
    if (word != 0 && word == Offset(config.mult_result_hi / 2)) return u16(product >> 16);
    return video.output[word];
}

void cps1_output_w(Offset offset, u16 data, u16 mem_mask) { combine_data(video.output[offset & 0x7F], data, mem_mask); }

u16 cps1_gfxram_r(Offset offset, u16) { return offset < cps1_gfxram_size / 2 ? video.gfxram[offset] : 0; }

void cps1_gfxram_w(Offset offset, u16 data, u16 mem_mask) {
    // Keeps the part of the buffer beyond the real RAM at zero, as windows that reach past the end
    // rely on.
    if (offset >= cps1_gfxram_size / 2) return;
    const u16 old = video.gfxram[offset];
    combine_data(video.gfxram[offset], data, mem_mask);
    // An unchanged word needs no redraw, which spares the tilemaps work when the program rewrites
    // the same data.
    if (video.gfxram[offset] == old) return;
    // Brings the address to the form of a base register, in steps of 0x4000 bytes. Word 0x2005
    // gives page 0x40, which matches a register of 0x9040, and the tile is number 2. Layers that
    // share a window are each marked.
    const int page = int(offset >> 7) & 0x3C0;
    for (int i = 0; i < 3; ++i)
        if (page == (cps1_port(layer_base_registers[i]) & 0x3C0))
            tilemap_mark_tile_dirty(video.layers[i].tilemap, (offset >> 1) & 0xFFF);
}

} // namespace cpschngr
