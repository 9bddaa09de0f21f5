// The picture processor's colours, registers, memory and timing.
#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/frame_timing.h"
#include "systems/nes/ppu_state.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace nes {
namespace {

enum Register { CONTROL, MASK, STATUS, SPRITE_ADDRESS, SPRITE_DATA, SCROLL, ADDRESS, DATA, REGISTER_COUNT };

constexpr Offset NAME_TABLES = 0x2000, PALETTE = 0x3F00, ADDRESS_MASK = 0x3FFF;
constexpr int NMI_LINE = 244;

std::array<Ppu2c03bChip, 2> chips;
int chip_count = 0;

constexpr GfxDecodeLayout ram_tile_layout = {
    .width = 8,
    .height = 8,
    .element_count = PATTERN_PAGES * TILES_PER_PAGE,
    .planes = 2,
    .plane_offsets = {64, 0},
    .x_offsets = gfx_steps(1),
    .y_offsets = gfx_steps(8),
    .element_increment = 8 * TILE_SIZE,
};

/// The chip makes a television signal: a colour is a brightness and a phase.
Rgb color_of(int level, int hue) {
    constexpr double grey_luma[4] = {0.5, 0.75, 1.0, 1.0};
    constexpr double color_luma[4] = {0.29, 0.45, 0.73, 0.9};
    constexpr double dark_luma[4] = {0.0, 0.24, 0.47, 0.77};
    constexpr int tints[16] = {0, 240, 210, 180, 150, 120, 90, 60, 30, 0, 330, 300, 270, 0, 0, 0};
    if (hue > 13) return 0;

    const bool is_grey = hue == 0 || hue == 13;
    const double luma = (!is_grey ? color_luma : hue == 0 ? grey_luma : dark_luma)[level];
    const double saturation = is_grey ? 0 : 0.6;
    const double angle = (tints[hue] + 332) * std::numbers::pi / 180;
    const auto channel = [](double value) { return u8(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    return make_rgb(channel(luma + saturation * std::sin(angle)), channel(luma),
                    channel(luma - saturation * std::cos(angle)));
}

bool has_chr_rom(const Ppu2c03bChip& ppu) { return !ppu.setup.chr_rom.empty(); }
std::span<const u8> pattern_memory(const Ppu2c03bChip& ppu) {
    return has_chr_rom(ppu) ? ppu.setup.chr_rom : ppu.videoram;
}
const NameTable& name_table_at(const Ppu2c03bChip& ppu, Offset address) {
    return ppu.name_tables[bits(address, 10, 2)];
}

Pen pen_of(const Ppu2c03bChip& ppu, int color) { return palette_get_pen(ppu.setup.color_base + color); }

void set_pen(Ppu2c03bChip& ppu, int entry, int color) {
    const Pen pen = pen_of(ppu, color), grey = pen_of(ppu, color & 0x30);
    if (pen == ppu.pens[entry] && grey == ppu.grey_pens[entry]) return;
    ppu.pens[entry] = pen;
    ppu.grey_pens[entry] = grey;
    pen_changed(ppu, entry);
}

/// All eight palettes share their first colour, the backdrop.
void write_palette(Ppu2c03bChip& ppu, int entry, int color) {
    if (entry % 4 != 0) set_pen(ppu, entry, color);
    if (entry % 16 != 0) return;
    for (int first = 0; first < PEN_COUNT; first += 4) set_pen(ppu, first, color);
}

/// Returns the address of an access to the data register, and moves on to the next.
u16 next_address(Ppu2c03bChip& ppu) {
    const u16 address = ppu.reg.address;
    ppu.reg.address += ppu.reg.control & CONTROL_STEP_32 ? 32 : 1;
    if (ppu.hooks.latch) ppu.hooks.latch(address & ADDRESS_MASK);
    return address;
}

void write_memory(Ppu2c03bChip& ppu, Offset address, u8 data) {
    if (ppu.hooks.video_access) data = ppu.hooks.video_access(address, data);
    if (address >= PALETTE) {
        ppu.videoram[address] = data;
        write_palette(ppu, address % PEN_COUNT, data & 0x3F);
    } else if (address >= NAME_TABLES) {
        if (u8* table = name_table_at(ppu, address).writable) {
            table[address % PPU_PAGE_SIZE] = data;
            if (auto* writes = name_writes_at(ppu, table)) ++(*writes)[address % PPU_PAGE_SIZE / NAME_CHUNKS];
        }
    } else if (!has_chr_rom(ppu)) {
        ppu.videoram[address] = data;
        ppu.dirty_tiles[address / TILE_SIZE] = true;
        ppu.has_dirty_tiles = true;
    } else if (!ppu.hooks.video_access) {
        logerror("PPU: Attempting to write to the chargen, when there's a ROM there!\n");
    }
}

u8 read_memory(const Ppu2c03bChip& ppu, Offset address) {
    if (address >= NAME_TABLES && address < 0x3FF0) return name_table_at(ppu, address).bytes[address % PPU_PAGE_SIZE];
    address &= ADDRESS_MASK;
    if (address >= NAME_TABLES) return ppu.videoram[address];
    return pattern_memory(ppu)[ppu.first_tiles[address / PPU_PAGE_SIZE] * TILE_SIZE + address % PPU_PAGE_SIZE];
}

void latch_scroll(Ppu2c03bChip& ppu, u16 fields, int value) {
    ppu.reg.refresh_latch = (ppu.reg.refresh_latch & ~fields) | (value & fields);
}

void write_scroll(Ppu2c03bChip& ppu, u8 data) {
    if (ppu.reg.second_write) {
        latch_scroll(ppu, SCROLL_ROW | SCROLL_FINE_Y, data / 8 << 5 | data % 8 << 12);
    } else {
        latch_scroll(ppu, SCROLL_COLUMN, data / 8);
        ppu.reg.fine_x = data % 8;
    }
    ppu.reg.second_write = !ppu.reg.second_write;
}

void write_address(Ppu2c03bChip& ppu, u8 data) {
    if (ppu.reg.second_write) {
        ppu.reg.address = make_word(ppu.reg.address_latch, data);
        latch_scroll(ppu, 0x00FF, data);
        ppu.reg.refresh_data = ppu.reg.refresh_latch;
    } else {
        ppu.reg.address_latch = data;
        if (data != high_byte(PALETTE)) latch_scroll(ppu, 0xFF00, (data << 8) & ADDRESS_MASK);
    }
    ppu.reg.second_write = !ppu.reg.second_write;
}

void write_sprite_ram(Ppu2c03bChip& ppu, u8 data) {
    const u8 address = ppu.reg.sprite_address++;
    const u8 before = ppu.spriteram[address];
    if (before == data) return;
    ppu.spriteram[address] = data;
    ++ppu.sprite_writes;
    // A sprite left out of the lines as the same as the one before it may now differ, as may the next from this one.
    if (ppu.sprite_repeats_left_out)
        ppu.sprite_lines_height = 0;
    else if (address % 4 == 0)
        move_sprite_lines(ppu, address / 4, before, data);
}

/// Below the 30th row of tiles comes the other name table. A position set beyond that row wraps within its own.
u16 one_line_down(u16 scroll) {
    if ((scroll & SCROLL_FINE_Y) != SCROLL_FINE_Y) return scroll + 0x1000;
    const int row = bits(scroll, 5, 5) + 1;
    scroll &= ~(SCROLL_FINE_Y | SCROLL_ROW);
    return row == 30 ? scroll ^ SCROLL_LOWER_TABLE : scroll | (row << 5 & SCROLL_ROW);
}

void draw_line(Ppu2c03bChip& ppu) {
    constexpr u16 horizontal = SCROLL_COLUMN | SCROLL_RIGHT_TABLE;
    ppu.reg.refresh_data = (ppu.reg.refresh_data & ~horizontal) | (ppu.reg.refresh_latch & horizontal);
    ppu_render_line(ppu);
    ppu.reg.refresh_data = one_line_down(ppu.reg.refresh_data);
}

void decode_dirty_tiles(Ppu2c03bChip& ppu) {
    if (!ppu.has_dirty_tiles) return;
    ppu.has_dirty_tiles = false;
    ++ppu.pattern_changes;
    for (u32 tile = 0; tile < ppu.dirty_tiles.size(); ++tile)
        if (ppu.dirty_tiles[tile]) {
            if (ppu.tiles_decoded) decodechar(ppu.tiles, tile, ppu.videoram, ram_tile_layout);
            pack_tile_rows(ppu, tile, 1, ppu.videoram);
        }
    ppu.dirty_tiles.reset();
}

/// The PAL console has more lines below the picture than fit the vertical blank at the picture's pace: they hurry.
double time_until_next_line(const Ppu2c03bChip& ppu) {
    if (ppu.scanline <= PICTURE_HEIGHT) return cpu_getscanlinetime(ppu.scanline * ppu.scan_scale);
    const double blank = time_in_usec(Machine->description->vblank_duration_us);
    return std::min(cpu_getscanlineperiod() * ppu.scan_scale, blank / (ppu.scanlines_per_frame - PICTURE_HEIGHT));
}

void scanline_tick(int which) {
    Ppu2c03bChip& ppu = chips[which];
    const Scanline line = {.number = ppu.scanline,
                           .is_last = ppu.scanline >= ppu.scanlines_per_frame - 1,
                           .rendering = (ppu.reg.mask & (MASK_BACKGROUND | MASK_SPRITES)) != 0};
    if (ppu.hooks.scanline) ppu.hooks.scanline(line);

    if (line.number < PICTURE_HEIGHT && line.rendering) draw_line(ppu);
    if (line.number == PICTURE_HEIGHT) ppu.reg.status |= STATUS_VBLANK;
    if (line.number == NMI_LINE && (ppu.reg.control & CONTROL_NMI) && ppu.setup.nmi) ppu.setup.nmi();
    if (line.is_last) {
        ppu.reg.status &= ~(STATUS_VBLANK | STATUS_SPRITE_0_HIT);
        if (line.rendering) ppu.reg.refresh_data = ppu.reg.refresh_latch;
    }
    decode_dirty_tiles(ppu);

    ppu.scanline = line.is_last ? 0 : line.number + 1;
    timer_adjust(ppu.scanline_timer, time_until_next_line(ppu), which);
}

void map_name_table(Ppu2c03bChip& ppu, int table, int memory_page) {
    u8* memory = &ppu.videoram[NAME_TABLES + memory_page * PPU_PAGE_SIZE];
    ppu.name_tables[table] = {memory, memory};
}

GfxDecodeLayout tile_layout(const Ppu2c03bChip& ppu) {
    GfxDecodeLayout layout = ram_tile_layout;
    if (has_chr_rom(ppu)) layout.element_count = ppu.setup.chr_rom.size() / TILE_SIZE;
    return layout;
}

/// The lines are drawn from `tile_rows`; the graphics set is decoded when the viewer first looks at it, and from then
/// on `decode_dirty_tiles` keeps it up to date with the pattern RAM.
void decode_tiles(GfxSet& set) {
    for (Ppu2c03bChip& ppu : std::span(chips).first(chip_count)) {
        if (&ppu.tiles != &set || std::exchange(ppu.tiles_decoded, true)) continue;
        ppu.tiles = decodegfx(pattern_memory(ppu), tile_layout(ppu));
        ppu.tiles.colortable = ppu.pens;
        ppu.tiles.color_code_count = PEN_COUNT / 4;
        ppu.tiles.prepare = decode_tiles;
    }
}

/// The chip's bitmap as a new one would be, all 0: the one that it had before, if it has one, with the rows that it
/// drew cleared, or all of it when some were drawn before a reset.
Bitmap cleared_bitmap(Ppu2c03bChip& ppu) {
    Bitmap& bitmap = ppu.bitmap;
    if (bitmap.empty()) return Bitmap(PICTURE_WIDTH, PICTURE_HEIGHT, 16);
    // In blocks, which the address sanitizer checks at once. A line is drawn within its row, guard border and all.
    if (ppu.drawn_before_reset) {
        const std::size_t stored_rows = bitmap.height() + 2 * Bitmap::GUARD;
        std::memset(bitmap.row(-Bitmap::GUARD) - Bitmap::GUARD, 0, stored_rows * bitmap.row_bytes());
    } else {
        for (int y = 0; y < PICTURE_HEIGHT; ++y)
            if (ppu.drawn_lines[y].drawn) std::memset(bitmap.row(y) - Bitmap::GUARD, 0, bitmap.row_bytes());
    }
    return std::move(bitmap);
}

/// A chip that starts again, as each new cartridge starts it, keeps the bitmap and the room for the tile rows that
/// it had.
void start_chip(int which, const Ppu2c03bSetup& setup) {
    Ppu2c03bChip& ppu = chips[which];
    Bitmap bitmap = cleared_bitmap(ppu);
    std::vector<TileRow> tile_rows = std::move(ppu.tile_rows);
    std::vector<bool> packed_pages = std::move(ppu.packed_pages);
    ppu = {.setup = setup,
           .tile_rows = std::move(tile_rows),
           .packed_pages = std::move(packed_pages),
           .pens = std::span(Machine->pen_colortable).subspan(setup.color_base, PEN_COUNT),
           .bitmap = std::move(bitmap)};
    ppu2c03b_set_mirroring(which, setup.mirroring);

    // Pattern RAM starts as zeros, whose rows are zeros. A ROM's rows are packed as lines are drawn from its pages,
    // and until then hold what they held.
    ppu.tile_count = tile_layout(ppu).element_count;
    ppu.tile_rows.resize(ppu.tile_count * 8);
    if (has_chr_rom(ppu)) {
        ppu.packed_pages.assign((ppu.tile_count + TILES_PER_PAGE - 1) / TILES_PER_PAGE, false);
        ppu.unpacked_pages = low_mask(PATTERN_PAGES);
    } else {
        ppu.packed_pages.clear();
        std::ranges::fill(ppu.tile_rows, 0);
    }
    ppu.tiles.prepare = decode_tiles;
    Machine->gfx_sets[setup.gfx_set] = &ppu.tiles;
}

/// Shows the tiles from `first_tile` of the pattern memory in `page`. A ROM's rows are packed when a line is drawn
/// from them: at once if one is being drawn, as a cartridge that hears of each tile may switch banks within a line.
void show_tiles(Ppu2c03bChip& ppu, int page, u32 first_tile) {
    ppu.first_tiles[page] = first_tile;
    const u32 rom_page = first_tile / TILES_PER_PAGE;
    const u8 bit = 1 << page;
    ppu.unpacked_pages &= ~bit;
    if (rom_page >= ppu.packed_pages.size() || ppu.packed_pages[rom_page]) return;
    ppu.unpacked_pages |= bit;
    if (ppu.drawing_line) pack_shown_pages(ppu, bit);
}

/// Null for one that the machine does not have.
Ppu2c03bChip* find_chip(int which, const char* operation) {
    if (which < chip_count) return &chips[which];
    logerror("PPU(%s): Attempting to access an unmapped chip\n", operation);
    return nullptr;
}

} // namespace

void ppu2c03b_init_palette(int first_entry) {
    for (int color = 0; color < 64; ++color) palette_set_color(first_entry + color, color_of(color / 16, color % 16));
}

bool ppu2c03b_init(std::span<const Ppu2c03bSetup> setups) {
    if (setups.empty() || setups.size() > chips.size()) return false;
    chip_count = setups.size();
    for (int which = 0; which < chip_count; ++which) start_chip(which, setups[which]);
    return true;
}

void ppu2c03b_stop() {
    for (Ppu2c03bChip& ppu : std::span(chips).first(std::exchange(chip_count, 0))) {
        Machine->gfx_sets[ppu.setup.gfx_set] = nullptr;
        ppu = {};
    }
}

void ppu2c03b_reset(int which, int scan_scale) {
    if (!find_chip(which, "reset")) return;
    Ppu2c03bChip& ppu = chips[which];
    ppu.hooks = {};
    ppu.reg = {};
    for (int entry = 0; entry < PEN_COUNT; ++entry) ppu.pens[entry] = ppu.grey_pens[entry] = pen_of(ppu, entry % 4);
    reset_pen_quads(ppu);
    // The lines' timer starts here: before the first reset since the chip started, it has drawn nothing.
    ppu.drawn_before_reset = ppu.drawn_before_reset || std::exchange(ppu.was_reset, true);
    ppu.drawn_lines = {};
    for (int page = 0; page < PATTERN_PAGES; ++page) show_tiles(ppu, page, page * TILES_PER_PAGE);

    ppu.scanline = 0;
    ppu.scanlines_per_frame = NTSC_LINES;
    ppu.scan_scale = scan_scale;
    ppu.scanline_timer = timer_alloc(scanline_tick);
    timer_adjust(ppu.scanline_timer, time_until_next_line(ppu), which);
}

void ppu2c03b_set_scanlines_per_frame(int which, int lines) {
    if (auto* ppu = find_chip(which, "set_scanlines_per_frame")) ppu->scanlines_per_frame = lines;
}

void ppu2c03b_move_to_line(int which, int line, double seconds) {
    if (auto* ppu = find_chip(which, "move_to_line")) {
        ppu->scanline = line;
        timer_adjust(ppu->scanline_timer, seconds, which);
    }
}

void ppu2c03b_set_nmi_callback(int which, void (*nmi)()) {
    if (auto* ppu = find_chip(which, "set_nmi_callback")) ppu->setup.nmi = nmi;
}

void ppu2c03b_set_scanline_callback(int which, void (*scanline)(Scanline)) {
    if (auto* ppu = find_chip(which, "set_scanline_callback")) ppu->hooks.scanline = scanline;
}

void ppu2c03b_set_vidaccess_callback(int which, VideoAccessCallback video_access) {
    if (auto* ppu = find_chip(which, "set_vidaccess_callback")) ppu->hooks.video_access = video_access;
}

void ppu2c03b_set_latch_callback(int which, void (*latch)(Offset)) {
    if (auto* ppu = find_chip(which, "set_latch_callback")) {
        ppu->hooks.latch = latch;
        ppu->sprite_lines_height = 0; // each sprite is then fetched, the same as the one before it too
    }
}

u8 ppu2c03b_r(int which, Offset offset) {
    if (which >= chip_count) {
        logerror("PPU %d(r): Attempting to access an unmapped chip\n", which);
        return 0;
    }
    Ppu2c03bChip& ppu = chips[which];
    if (offset >= REGISTER_COUNT) logerror("PPU %d(r): Attempting to read past the chip\n", which);
    switch (offset % REGISTER_COUNT) {
    case STATUS: ppu.reg.second_write = false; return ppu.reg.status;
    case SPRITE_DATA: return ppu.spriteram[ppu.reg.sprite_address];
    case DATA: return std::exchange(ppu.reg.data_latch, read_memory(ppu, next_address(ppu)));
    default: return 0;
    }
}

void ppu2c03b_w(int which, Offset offset, u8 data) {
    if (!find_chip(which, "w")) return;
    Ppu2c03bChip& ppu = chips[which];
    if (offset >= REGISTER_COUNT) logerror("PPU: Attempting to write past the chip\n");
    switch (offset % REGISTER_COUNT) {
    case CONTROL:
        ppu.reg.control = data;
        latch_scroll(ppu, SCROLL_RIGHT_TABLE | SCROLL_LOWER_TABLE, data << 10);
        break;
    case MASK: ppu.reg.mask = data; break;
    case SPRITE_ADDRESS: ppu.reg.sprite_address = data; break;
    case SPRITE_DATA: write_sprite_ram(ppu, data); break;
    case SCROLL: write_scroll(ppu, data); break;
    case ADDRESS: write_address(ppu, data); break;
    case DATA: write_memory(ppu, next_address(ppu) & ADDRESS_MASK, data); break;
    }
}

void ppu2c03b_spriteram_dma(int which, std::span<const u8> source) {
    if (auto* ppu = find_chip(which, "render")) {
        std::array<u8, 256> copied{};
        copy_bytes(copied, source);
        if (copied == ppu->spriteram) return;
        ppu->spriteram = copied;
        ppu->sprite_lines_height = 0;
        ++ppu->sprite_writes;
    }
}

void ppu2c03b_render(int which, Bitmap& bitmap, bool flip_x, bool flip_y, int x, int y) {
    if (const auto* ppu = find_chip(which, "render")) copybitmap(bitmap, ppu->bitmap, flip_x, flip_y, x, y);
}

void ppu2c03b_show(int which) {
    if (auto* ppu = find_chip(which, "show")) screen_show_bitmap(ppu->bitmap);
}

Pen ppu2c03b_get_pixel(int which, int x, int y) {
    const auto* ppu = find_chip(which, "get_pixel");
    if (!ppu) return 0;
    return read_pixel(ppu->bitmap, std::clamp(x, 0, PICTURE_WIDTH - 1), std::clamp(y, 0, PICTURE_HEIGHT - 1));
}

int ppu2c03b_get_colorbase(int which) {
    const auto* ppu = find_chip(which, "get_colorbase");
    return ppu ? ppu->setup.color_base : 0;
}

void ppu2c03b_set_videorom_bank(int which, int first_page, int count, int bank, int bank_pages) {
    auto* ppu = find_chip(which, "set vrom bank");
    if (!ppu) return;
    const u32 rom_pages = ppu->setup.chr_rom.size() / PPU_PAGE_SIZE;
    if (rom_pages == 0)
        return logerror("PPU(set vrom bank): Attempting to switch videorom banks and no rom is mapped\n");
    const u32 start = (bank & (rom_pages / bank_pages - 1)) * bank_pages;
    for (int page = 0; page < count; ++page)
        show_tiles(*ppu, first_page + page, (start + page) % rom_pages * TILES_PER_PAGE);
}

void ppu2c03b_set_mirroring(int which, Mirroring mirroring) {
    constexpr int memory_pages[][4] = {{0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    if (auto* ppu = find_chip(which, "get_colorbase"))
        for (int table = 0; table < 4; ++table) map_name_table(*ppu, table, memory_pages[int(mirroring)][table]);
}

void ppu_mirror_custom(int table, int memory_page) { map_name_table(chips[0], table, memory_page); }

void ppu_mirror_custom_vrom(int table, u32 offset) {
    const std::span<const u8> rom = chips[0].setup.chr_rom;
    if (rom.empty()) return;
    chips[0].name_tables[table] = {.bytes = &rom[offset % rom.size() / PPU_PAGE_SIZE * PPU_PAGE_SIZE]};
}

} // namespace nes
