// The insides of the picture processor, shared by its registers and its renderer.
#pragma once

#include "base/bits.h"
#include "core/timer.h"
#include "systems/nes/ppu.h"
#include "video/gfx.h"

#include <bitset>
#include <vector>

namespace nes {

enum PpuControl : u8 {
    CONTROL_STEP_32 = 0x04,
    CONTROL_SPRITES_HIGH = 0x08, ///< their patterns are at 0x1000
    CONTROL_BACKGROUND_HIGH = 0x10,
    CONTROL_TALL_SPRITES = 0x20,
    CONTROL_NMI = 0x80,
};

enum PpuMask : u8 {
    MASK_GREY = 0x01,
    MASK_LEFT_BACKGROUND = 0x02, ///< shown in the first eight columns too
    MASK_LEFT_SPRITES = 0x04,
    MASK_BACKGROUND = 0x08,
    MASK_SPRITES = 0x10,
};

enum PpuStatus : u8 { STATUS_EIGHT_SPRITES = 0x20, STATUS_SPRITE_0_HIT = 0x40, STATUS_VBLANK = 0x80 };

/// The fields of a scroll position.
enum PpuScroll : u16 {
    SCROLL_COLUMN = 0x001F,
    SCROLL_ROW = 0x03E0,
    SCROLL_RIGHT_TABLE = 0x0400,
    SCROLL_LOWER_TABLE = 0x0800,
    SCROLL_FINE_Y = 0x7000,
};

constexpr int PPU_PAGE_SIZE = 1024, TILE_SIZE = 16, TILES_PER_PAGE = PPU_PAGE_SIZE / TILE_SIZE;
constexpr int PATTERN_PAGES = 8, PEN_COUNT = 32, SPRITE_COUNT = 64;

/// Eight pixels of a tile's row as two bits each, the leftmost lowest.
using TileRow = u16;

/// The pens of four pixels, the leftmost first.
using PenQuad = std::array<u16, 4>;
/// A palette's pens for any four pixels, by their two-bit values in a byte, the leftmost lowest.
using PenQuads = std::array<PenQuad, 256>;

/// The palettes that the renderer keeps as `PenQuads`: those of the background in colour and in grey, then the
/// sprites' (which are never grey).
enum QuadSet { BACKGROUND_QUADS = 0, GREY_BACKGROUND_QUADS = 4, SPRITE_QUADS = 8, QUAD_SETS = 12 };

struct PpuRegisters {
    u8 control = 0, mask = 0, status = 0, sprite_address = 0;
    u16 refresh_data = 0;  ///< the scroll position of the line being drawn
    u16 refresh_latch = 0; ///< the one that the program has set
    int fine_x = 0;
    bool second_write = false; ///< to the scroll or address register
    u16 address = 0;
    u8 address_latch = 0, data_latch = 0;
};

/// What the machine and its cartridge see of the chip's work.
struct PpuHooks {
    void (*scanline)(Scanline) = nullptr;
    void (*latch)(Offset address) = nullptr;
    VideoAccessCallback video_access = nullptr;
};

struct NameTable {
    const u8* bytes = nullptr;
    u8* writable = nullptr; ///< null for ROM
};

/// What a line was drawn from, beyond the memory that the counters of `Ppu2c03bChip` follow, and what it set in the
/// status register. A line to be drawn from the same would come out as it is in the bitmap, and is not drawn again.
struct DrawnLine {
    bool drawn = false;
    u8 control = 0, mask = 0, fine_x = 0;
    u16 refresh_data = 0;
    std::array<const u8*, 2> name_tables{}; ///< the one of the scroll position, and the one to its right
    std::array<u32, 2> name_writes{};       ///< to their row of tiles and its attributes
    std::array<u32, PATTERN_PAGES> first_tiles{};
    u32 patterns = 0, pens = 0, sprite_writes = 0;
    u64 sprites = 0;
    u8 status = 0; ///< the eight-sprite flag and the sprite-0 hit, where the line set them

    bool operator==(const DrawnLine&) const = default;
};

/// The pages of the video RAM that name tables may use, from 0x2000, each counted as 32 rows of 32 bytes.
constexpr int NAME_PAGES = 8, NAME_CHUNKS = 32;

struct Ppu2c03bChip {
    Ppu2c03bSetup setup;
    PpuHooks hooks;
    PpuRegisters reg;

    Timer scanline_timer;
    int scanline = 0, scanlines_per_frame = 0, scan_scale = 1;

    std::array<u8, 0x4000> videoram{};
    std::array<u8, 256> spriteram{};
    std::array<NameTable, 4> name_tables{};
    std::array<u32, PATTERN_PAGES> first_tiles{}; ///< of each pattern page, in the pattern memory

    u32 tile_count = 0;             ///< in the pattern memory
    std::vector<TileRow> tile_rows; ///< of every tile: row r of tile t at r * `tile_count` + t
    /// Of a pattern ROM, a flag for each page whose tiles `tile_rows` holds. Only lines are drawn from them: a line
    /// packs the shown pages that it reads, and a bank that shows a page while a line is drawn packs it at once.
    std::vector<bool> packed_pages;
    u8 unpacked_pages = 0; ///< a bit for each of `first_tiles` whose page of the ROM may not be packed yet
    bool drawing_line = false;
    std::bitset<PATTERN_PAGES * TILES_PER_PAGE> dirty_tiles; ///< of the pattern RAM: written but not yet decoded
    bool has_dirty_tiles = false;
    /// The graphics set of the tiles, for the viewer alone: it is decoded when first looked at, and empty until then.
    GfxSet tiles;
    bool tiles_decoded = false;
    std::span<Pen> pens; ///< four background palettes, then four for sprites
    std::array<Pen, PEN_COUNT> grey_pens{};
    Bitmap bitmap;

    // What the renderer derives from the pens and the sprite RAM, rebuilt when a line finds it stale.
    std::array<PenQuads, QUAD_SETS> pen_quads{};
    u16 stale_quads = low_mask(QUAD_SETS); ///< a bit for each of `pen_quads`
    /// A bit for each sprite that covers the line.
    std::array<u64, PICTURE_HEIGHT> sprites_on_line{};
    unsigned sprite_lines_height = 0;     ///< of the sprites that `sprites_on_line` was found for; 0 when it is stale
    bool sprite_repeats_left_out = false; ///< from `sprites_on_line`, as the same as the sprite before each

    // Counts of the changes to what lines are drawn from, so that a line that would come out as before is left.
    std::array<DrawnLine, PICTURE_HEIGHT> drawn_lines{};
    std::array<std::array<u32, NAME_CHUNKS>, NAME_PAGES> name_writes{};
    u32 pattern_changes = 0; ///< of `tile_rows`
    u32 pen_changes = 0;     ///< of `pen_quads`
    u32 sprite_writes = 0;   ///< that changed the sprite RAM
    bool was_reset = false;  ///< since the chip started
    /// Whether lines may have been drawn into `bitmap` before a reset since it was last all 0, which `drawn_lines` no
    /// longer tells.
    bool drawn_before_reset = false;
};

/// After a change of `pens[entry]` or `grey_pens[entry]`.
inline void pen_changed(Ppu2c03bChip& ppu, int entry) {
    const int palette = entry / 4;
    ppu.stale_quads |= palette < 4 ? 1 << (BACKGROUND_QUADS + palette) | 1 << (GREY_BACKGROUND_QUADS + palette)
                                   : 1 << (SPRITE_QUADS + palette - 4);
}

/// The counts of writes to the page of the video RAM at `bytes`, or null for a name table in ROM.
inline std::array<u32, NAME_CHUNKS>* name_writes_at(Ppu2c03bChip& ppu, const u8* bytes) {
    const std::uintptr_t offset =
        reinterpret_cast<std::uintptr_t>(bytes) - reinterpret_cast<std::uintptr_t>(&ppu.videoram[0x2000]);
    return offset < NAME_PAGES * PPU_PAGE_SIZE ? &ppu.name_writes[offset / PPU_PAGE_SIZE] : nullptr;
}

/// Brings `tile_rows` up to date with `count` tiles from `first_tile` of `patterns`, the pattern memory.
void pack_tile_rows(Ppu2c03bChip& ppu, u32 first_tile, u32 count, std::span<const u8> patterns);

/// Packs the ROM's page that `first_tiles` shows in each pattern page of `pages`, a bit for each, where it is not yet.
void pack_shown_pages(Ppu2c03bChip& ppu, u8 pages);

/// Brings every set of `pen_quads` up to date with the pens of a reset, which are the same four in every palette.
void reset_pen_quads(Ppu2c03bChip& ppu);

/// Keeps `sprites_on_line`, if it is up to date, with a sprite whose y changes from `from` to `to`.
void move_sprite_lines(Ppu2c03bChip& ppu, int number, u8 from, u8 to);

/// Draws `ppu.scanline` from the scroll position `refresh_data`.
void ppu_render_line(Ppu2c03bChip& ppu);

} // namespace nes
