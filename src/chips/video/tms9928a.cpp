// The TMS9928A. A picture costs so little that it is drawn afresh in every frame, which keeps the data port cheap.
#include "chips/video/tms9928a.h"

#include "base/log.h"
#include "chips/video/pattern.h"
#include "core/state.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr int SCREEN_WIDTH = 286, LEFT_BORDER = 15;
constexpr int WIDTH = 256, HEIGHT = 192;
constexpr int TEXT_MARGIN = 8;

enum Register { MODE_0, MODE_1, NAME_BASE, COLOR_BASE, PATTERN_BASE, ATTRIBUTE_BASE, SPRITE_BASE, COLORS, REGISTERS };
constexpr u8 register_masks[REGISTERS] = {0x03, 0xFB, 0x0F, 0xFF, 0x07, 0x7F, 0x07, 0xFF};

constexpr u8 R0_GRAPHIC_2 = 0x02;
constexpr u8 R1_DISPLAY = 0x40, R1_INTERRUPT = 0x20, R1_TEXT = 0x10, R1_MULTICOLOR = 0x08;
constexpr u8 R1_LARGE_SPRITES = 0x02, R1_MAGNIFY = 0x01;
constexpr u8 STATUS_FRAME = 0x80, STATUS_FIFTH_SPRITE = 0x40, STATUS_COLLISION = 0x20, STATUS_SPRITE = 0x1F;
constexpr u8 CONTROL_REGISTER = 0x80, CONTROL_WRITE = 0x40;

constexpr int SPRITES = 32, SPRITES_PER_LINE = 4;
constexpr u8 END_OF_SPRITES = 0xD0, EARLY_CLOCK = 0x80;

constexpr std::array<Rgb, 16> palette = {
    0x000000, 0x000000, 0x21C842, 0x5EDC78, 0x5455ED, 0x7D76FC, 0xD4524D, 0x42EBF5,
    0xFC5554, 0xFF7978, 0xD4C154, 0xE6CE80, 0x21B03B, 0xC95BBA, 0xCCCCCC, 0xFFFFFF,
};

struct Borders {
    int top, bottom;
};

constexpr Borders borders_of(Tms9928aModel model) {
    return model == TMS9929 || model == TMS9929A ? Borders{51, 51} : Borders{27, 24};
}

/// The eight pixels of a cell's line, held in one register.
using CellLine [[gnu::vector_size(8 * sizeof(u16))]] = u16;

/// The pens of a cell's two colours in the form that draws it: the background, and what turns it into the foreground.
struct CellPens {
    CellLine background, to_foreground;
};

/// All that a reset clears.
struct Control {
    std::array<u8, REGISTERS> registers{};
    u8 status = 0;
    u8 read_ahead = 0;
    u8 first_byte = 0;
    bool latch = false; ///< the first byte of a pair has come
    bool interrupt_line = false;
    u16 address = 0;

    int mode = 0;
    u32 name_table = 0, color_table = 0, pattern_table = 0, attribute_table = 0, sprite_table = 0;
    u32 color_mask = 0, pattern_mask = 0;
};

struct Chip : Control {
    TMS9928AInterface interface;
    u32 address_mask = 16_KiB - 1;
    bool sprite_limit = true;
    std::array<u8, 16_KiB> vram{};
    std::array<WidePen, 16> pens{};
    std::array<CellPens, 256> cell_pens{}; ///< for each byte of the colour table
};

TMS9928AInterface configured_interface;
Chip chip;

u8 fetch(u32 address) { return chip.vram[address & chip.address_mask]; }

// ---- The pattern plane, a line at a time.

const WidePen& high_pen(u32 colors) { return chip.pens[colors >> 4]; }
const WidePen& low_pen(u32 colors) { return chip.pens[colors & 0x0F]; }

void make_cell_pens() {
    for (u32 colors = 0; colors < chip.cell_pens.size(); ++colors) {
        CellLine foreground, background;
        std::memcpy(&foreground, high_pen(colors).data(), sizeof(foreground));
        std::memcpy(&background, low_pen(colors).data(), sizeof(background));
        chip.cell_pens[colors] = {background, foreground ^ background};
    }
}

[[gnu::always_inline]] inline u16* draw_cell(u16* pixel, u8 pattern, const CellPens& pens) {
    CellLine mask;
    std::memcpy(&mask, pattern_masks<1>[pattern].data(), sizeof(mask));
    const CellLine pixels = pens.background ^ (mask & pens.to_foreground);
    std::memcpy(pixel, &pixels, sizeof(pixels));
    return pixel + 8;
}

[[gnu::always_inline]] inline u16* draw_cell(u16* pixel, u8 pattern, u8 colors) {
    return draw_cell(pixel, pattern, chip.cell_pens[colors]);
}

/// In the GRAPHIC 2 family each third of the screen has 256 patterns of its own.
u32 third_of(u32 y) { return y / 64 * 256; }

/// The memory and the tables as a renderer reads them. The renderers take a copy, which the compiler can keep in
/// registers: to it the pixels they write could be anything in the chip.
struct Tables {
    const u8* vram;
    u32 address_mask;
    u32 name_table, color_table, pattern_table;
    u32 color_mask, pattern_mask;

    u8 operator[](u32 address) const { return vram[address & address_mask]; }

    /// The eight bytes of a cell's lines, from an address that is a multiple of 8: as the memory's size is one too,
    /// they never wrap.
    const u8* cell(u32 address) const { return &vram[address & address_mask]; }
};

Tables tables() {
    return {chip.vram.data(),   chip.address_mask, chip.name_table,  chip.color_table,
            chip.pattern_table, chip.color_mask,   chip.pattern_mask};
}

/// A row of cells is drawn whole, eight lines from `first` on, `stride` pixels apart, in the modes whose cells share
/// their name among their lines: it is fetched once.
using RowRenderer = void (*)(u16* first, std::ptrdiff_t stride, u32 row);

/// Draws each column of a row, `draw(pixel, name)` the eight lines of one cell.
void draw_columns(u16* first, const Tables& vram, u32 row, auto draw) {
    const u32 names = vram.name_table + row * 32;
    for (u32 column = 0; column < 32; ++column) draw(first + 8 * column, vram[names + column]);
}

void draw_graphic1(u16* first, std::ptrdiff_t stride, u32 row) {
    const Tables vram = tables();
    draw_columns(first, vram, row, [&](u16* pixel, u32 name) {
        const u8* patterns = vram.cell(vram.pattern_table + 8 * name);
        const CellPens pens = chip.cell_pens[vram[vram.color_table + name / 8]]; // kept apart from the pixels
#pragma GCC unroll 8
        for (int line = 0; line < 8; ++line, pixel += stride) draw_cell(pixel, patterns[line], pens);
    });
}

void draw_graphic2(u16* first, std::ptrdiff_t stride, u32 row) {
    const Tables vram = tables();
    const u32 third = third_of(8 * row);
    draw_columns(first, vram, row, [&](u16* pixel, u32 name) {
        const u32 cell = name + third;
        const u8* patterns = vram.cell(vram.pattern_table + 8 * (cell & vram.pattern_mask));
        const u8* colors = vram.cell(vram.color_table + 8 * (cell & vram.color_mask));
#pragma GCC unroll 8
        for (int line = 0; line < 8; ++line, pixel += stride) draw_cell(pixel, patterns[line], colors[line]);
    });
}

/// The other modes are drawn a line at a time.
template <void (*draw_line)(u16* line, u32 y)> void draw_lines(u16* first, std::ptrdiff_t stride, u32 row) {
    for (u32 line = 0; line < 8; ++line) draw_line(first + line * stride, 8 * row + line);
}

template <bool in_thirds> void draw_multicolor(u16* line, u32 y) {
    const Tables vram = tables();
    const u32 pair = y / 8 % 4 * 2, names = vram.name_table + y / 8 * 32;
    for (u32 column = 0; column < 32; ++column) {
        const u32 name = vram[names + column];
        const u32 start = in_thirds ? 8 * ((name + pair + third_of(y)) & vram.pattern_mask) : 8 * name + pair;
        line = draw_cell(line, 0xF0, vram[vram.pattern_table + start + y / 4 % 2]);
    }
}

void draw_text_columns(u16* pixel, auto pattern_of) {
    const WidePen foreground = high_pen(chip.registers[COLORS]), background = low_pen(chip.registers[COLORS]);
    pixel = std::fill_n(pixel, TEXT_MARGIN, background[0]);
    // Each cell's two spare dots are covered by what follows it.
    for (u32 column = 0; column < 40; ++column, pixel += 6)
        draw_pattern(pixel, pattern_of(column), foreground, background);
    std::fill_n(pixel, TEXT_MARGIN, background[0]);
}

template <bool in_thirds> void draw_text(u16* line, u32 y) {
    const Tables vram = tables();
    draw_text_columns(line, [&](u32 column) {
        const u32 name = vram[vram.name_table + y / 8 * 40 + column];
        const u32 cell = in_thirds ? (name + third_of(y)) & vram.pattern_mask : name;
        return vram[vram.pattern_table + 8 * cell + y % 8];
    });
}

/// Text and multicolour together fetch nothing and show bars.
void draw_bogus(u16* line, u32) {
    draw_text_columns(line, [](u32) -> u8 { return 0xF0; });
}

struct Mode {
    const char* name;
    RowRenderer draw_row;
};

constexpr Mode modes[8] = {
    {"Mode 0 (GRAPHIC 1)", draw_graphic1},
    {"Mode 1 (TEXT 1)", draw_lines<draw_text<false>>},
    {"Mode 2 (GRAPHIC 2)", draw_graphic2},
    {"Mode 1+2 (TEXT 1 variation)", draw_lines<draw_text<true>>},
    {"Mode 3 (MULTICOLOR)", draw_lines<draw_multicolor<false>>},
    {"Mode 1+3 (BOGUS)", draw_lines<draw_bogus>},
    {"Mode 2+3 (MULTICOLOR variation)", draw_lines<draw_multicolor<true>>},
    {"Mode 1+2+3 (BOGUS)", draw_lines<draw_bogus>},
};

// ---- Sprites.

/// The dots of a line that its sprites cover, a bit each from the left: those of any sprite, which collide with the
/// next, and those of a sprite with a colour, which hide the later ones there. A row that starts in one word may end in
/// the next, for which the last word is spare.
struct SpriteLine {
    using Words = std::array<u32, WIDTH / 32 + 1>;

    int count = 0;
    Words covered, shown; ///< cleared by the line's first sprite
};

bool sprites_enabled() { return (chip.registers[MODE_1] & (R1_DISPLAY | R1_TEXT)) == R1_DISPLAY; }

/// Earlier sprites stay in front, and transparent ones still collide. `pixels` is null when nothing is drawn.
void place_dots(SpriteLine& line, const SpriteRow& row, u8 color, u16* pixels) {
    if (line.count++ == 0) {
        line.covered.fill(0);
        line.shown.fill(0);
    }
    const int word = row.left() / 32;
    const u64 dots = u64(row.dots()) << row.left() % 32;
    const auto both_words = [&](SpriteLine::Words& words) { return words[word] | u64(words[word + 1]) << 32; };
    const auto add = [&](SpriteLine::Words& words, u64 more) {
        words[word] |= u32(more);
        words[word + 1] |= u32(more >> 32);
    };

    if (both_words(line.covered) & dots) chip.status |= STATUS_COLLISION;
    add(line.covered, dots);
    if (!color) return;
    const u64 fresh = dots & ~both_words(line.shown);
    add(line.shown, fresh);
    if (!pixels) return;
    const u16 pen = chip.pens[color][0];
    for (u64 left = fresh; left != 0; left &= left - 1) pixels[32 * word + std::countr_zero(left)] = pen;
}

/// Works out the status of a frame, and draws the sprites when there is a bitmap.
void scan_sprites(Bitmap* bitmap) {
    const bool large = chip.registers[MODE_1] & R1_LARGE_SPRITES;
    const int magnify = chip.registers[MODE_1] & R1_MAGNIFY;
    const int height = (large ? 16 : 8) << magnify;
    // The row of the picture's first line, and the distance between rows.
    u16* const first_row = bitmap ? bitmap->row(borders_of(chip.interface.model).top) + LEFT_BORDER : nullptr;
    const std::ptrdiff_t stride = bitmap ? bitmap->row_pixels() : 0;

    std::array<SpriteLine, HEIGHT> lines;
    int fifth_line = HEIGHT, fifth_sprite = 0;
    chip.status = STATUS_FRAME;

    int sprite = 0;
    for (; sprite < SPRITES; ++sprite) {
        const u32 entry = chip.attribute_table + 4 * sprite;
        const int position = fetch(entry);
        if (position == END_OF_SPRITES) break;
        const int top = position < END_OF_SPRITES ? position + 1 : position - 255;
        const u8 attributes = fetch(entry + 3);
        const int x = fetch(entry + 1) - (attributes & EARLY_CLOCK ? 32 : 0);
        const u32 pattern = chip.sprite_table + 8 * (fetch(entry + 2) & (large ? 0xFC : 0xFF));

        for (int y = std::max(top, 0); y < std::min(top + height, HEIGHT); ++y) {
            if (lines[y].count >= SPRITES_PER_LINE) {
                if (y < fifth_line) {
                    fifth_line = y;
                    fifth_sprite = sprite;
                }
                if (chip.sprite_limit) continue;
            }
            u16* pixels = first_row ? first_row + y * stride : nullptr;
            const u32 address = pattern + ((y - top) >> magnify);
            const SpriteRow row(x, fetch(address), large ? fetch(address + 16) : 0, magnify);
            place_dots(lines[y], row, attributes & 0x0F, pixels);
        }
    }
    chip.status |= fifth_line < HEIGHT ? STATUS_FIFTH_SPRITE | fifth_sprite : std::min(sprite, SPRITES - 1);
}

// ---- Registers.

void report_interrupt() {
    if (chip.interface.interrupt_callback) chip.interface.interrupt_callback(chip.interrupt_line);
}

void update_interrupt() {
    const bool state = (chip.registers[MODE_1] & R1_INTERRUPT) && (chip.status & STATUS_FRAME);
    if (state == chip.interrupt_line) return;
    chip.interrupt_line = state;
    report_interrupt();
}

bool graphic2_tables() { return chip.registers[MODE_0] & R0_GRAPHIC_2; }

/// Returns whether the mode changed.
bool update_mode() {
    int mode = 0;
    set_bits(mode, 1, chip.registers[MODE_1] & R1_TEXT);
    set_bits(mode, 2, graphic2_tables() && chip.interface.model >= TMS9928A);
    set_bits(mode, 4, chip.registers[MODE_1] & R1_MULTICOLOR);
    if (mode == chip.mode) return false;
    chip.mode = mode;
    logerror("TMS9928A: %s\n", modes[mode].name);
    return true;
}

// In the GRAPHIC 2 family the low bits of these two registers mask the address instead of adding to it.

void locate_color_table() {
    const u32 value = chip.registers[COLOR_BASE];
    chip.color_table = (graphic2_tables() ? value & 0x80 : value) << 6;
    if (graphic2_tables()) chip.color_mask = (value & 0x7F) << 3 | 7;
}

void locate_pattern_table(u8 low_mask) {
    const u32 value = chip.registers[PATTERN_BASE];
    chip.pattern_table = (graphic2_tables() ? value & 4 : value) << 11;
    if (graphic2_tables()) chip.pattern_mask = (value & 3) << 8 | low_mask;
}

void store_register(int number, u8 data) {
    const u32 value = chip.registers[number] = data & register_masks[number];
    logerror("TMS9928A: Reg %d = %02xh\n", number, value);
    switch (number) {
    case MODE_0:
        if (!update_mode()) break;
        locate_color_table();
        locate_pattern_table(low_byte(chip.color_mask));
        break;
    case MODE_1: update_mode(); break;
    case NAME_BASE: chip.name_table = value << 10; break;
    case COLOR_BASE: locate_color_table(); break;
    case PATTERN_BASE: locate_pattern_table(0xFF); break;
    case ATTRIBUTE_BASE: chip.attribute_table = value << 7; break;
    case SPRITE_BASE: chip.sprite_table = value << 11; break;
    }
}

void restore_registers() {
    for (int number = 0; number < REGISTERS; ++number) store_register(number, chip.registers[number]);
}

/// The byte that the data port is at; the address moves on.
u8& next_byte() {
    chip.latch = false;
    u8& byte = chip.vram[chip.address & chip.address_mask];
    chip.address = (chip.address + 1) & chip.address_mask;
    return byte;
}

// ---- Borders.

/// The backdrop beside the picture in `area`, whole rows of it. Each side is two groups of eight pixels that overlap,
/// as a fill's preparations would cost more than its fifteen pixels.
void fill_side_borders(Bitmap& bitmap, const Rect& area, int color) {
    static_assert(LEFT_BORDER <= 16 && SCREEN_WIDTH - LEFT_BORDER - WIDTH <= 16);
    if (bitmap.width() < SCREEN_WIDTH) {
        fillbitmap(bitmap, chip.pens[color][0], Rect{0, LEFT_BORDER - 1, area.min_y, area.max_y} & area);
        fillbitmap(bitmap, chip.pens[color][0],
                   Rect{LEFT_BORDER + WIDTH, SCREEN_WIDTH - 1, area.min_y, area.max_y} & area);
        return;
    }
    CellLine pens;
    std::memcpy(&pens, chip.pens[color].data(), sizeof pens);
    for (int y = area.min_y; y <= area.max_y; ++y) {
        u16* row = bitmap.row(y);
        for (const int x : {0, LEFT_BORDER - 8, LEFT_BORDER + WIDTH, SCREEN_WIDTH - 8})
            std::memcpy(row + x, &pens, sizeof pens);
    }
}

// ---- Start.

/// After every load the tables are found again from the loaded registers. The documented chip leaves that to the
/// driver's call of `TMS9928A_post_load`; a driver that made no such call would go on showing the tables of the
/// machine as it was before the load.
void register_state() {
    const StateSection state("tms9928a");
    for (int number = 0; number < REGISTERS; ++number) state.add("R" + std::to_string(number), chip.registers[number]);
    state.add("S", chip.status).add("read_ahead", chip.read_ahead).add("first_byte", chip.first_byte);
    state.add("latch", chip.latch).add("vram_latch", chip.address).add("interrupt_line", chip.interrupt_line);
    state.add("VRAM", std::span(chip.vram).first(chip.interface.vram_size));
    state_save_register_func_postload(restore_registers);
}

bool video_start_tms9928a() {
    const u32 size = configured_interface.vram_size;
    if (size != 4_KiB && size != 8_KiB && size != 16_KiB) return false;
    const Bitmap& screen = *Machine->screen_bitmap;
    if (screen.width() < LEFT_BORDER + WIDTH || screen.bytes_per_pixel() != sizeof(u16)) return false;

    chip = {};
    chip.interface = configured_interface;
    chip.address_mask = size - 1;
    register_state();
    return true;
}

void palette_init_tms9928a(std::span<u16>, std::span<const u8>) { palette_set_colors(0, palette); }

} // namespace

void mdrv_tms9928a(MachineDescription& machine, const TMS9928AInterface& interface) {
    configured_interface = interface;
    const auto [top, bottom] = borders_of(interface.model);
    machine.video_flags = 0;
    machine.set_screen(SCREEN_WIDTH, top + HEIGHT + bottom, {3, SCREEN_WIDTH - 4, top - 9, top + HEIGHT + 8});
    machine.palette_size = palette.size();
    machine.color_table_len = 0;
    machine.palette_init = palette_init_tms9928a;
    machine.video_start = video_start_tms9928a;
    machine.video_update = video_update_tms9928a;
}

void video_update_tms9928a(Bitmap& bitmap, const Rect&) {
    for (u32 color = 0; color < chip.pens.size(); ++color) chip.pens[color] = widen(u16(palette_get_pen(color)));
    make_cell_pens();
    const int backdrop_color = std::max(chip.registers[COLORS] & 0x0F, 1);
    palette_set_color(0, palette[backdrop_color]);
    const Pen backdrop = chip.pens[backdrop_color][0];

    // Whole rows, since the host may show a few columns beside the visible area.
    const Rect rows = {0, bitmap.width() - 1, Machine->visible_area.min_y, Machine->visible_area.max_y};
    if (!(chip.registers[MODE_1] & R1_DISPLAY)) {
        fillbitmap(bitmap, backdrop, rows);
        return;
    }

    const auto [top, bottom] = borders_of(chip.interface.model);
    fillbitmap(bitmap, backdrop, Rect::sized(0, 0, SCREEN_WIDTH, top) & rows);
    fillbitmap(bitmap, backdrop, Rect::sized(0, top + HEIGHT, SCREEN_WIDTH, bottom) & rows);
    fill_side_borders(bitmap, Rect::sized(0, top, SCREEN_WIDTH, HEIGHT) & rows, backdrop_color);
    for (u32 row = 0; row < HEIGHT / 8; ++row)
        modes[chip.mode].draw_row(bitmap.row(top + 8 * row) + LEFT_BORDER, bitmap.row_pixels(), row);
    if (sprites_enabled()) scan_sprites(&bitmap);
}

void TMS9928A_reset() { static_cast<Control&>(chip) = {}; }

void TMS9928A_post_load() {
    restore_registers();
    report_interrupt();
}

u8 TMS9928A_vram_r(Offset) { return std::exchange(chip.read_ahead, next_byte()); }

void TMS9928A_vram_w(Offset, u8 data) { next_byte() = chip.read_ahead = data; }

u8 TMS9928A_register_r(Offset) {
    const u8 status = std::exchange(chip.status, STATUS_SPRITE);
    chip.latch = false;
    update_interrupt();
    return status;
}

void TMS9928A_register_w(Offset, u8 data) {
    chip.latch = !chip.latch;
    if (chip.latch) {
        chip.first_byte = data;
    } else if (data & CONTROL_REGISTER) {
        const int number = data % REGISTERS;
        store_register(number, chip.first_byte);
        if (number == MODE_1) update_interrupt();
    } else {
        chip.address = make_word(data, chip.first_byte) & chip.address_mask;
        if (!(data & CONTROL_WRITE)) chip.read_ahead = next_byte();
    }
}

// The documented chip, which draws only what changed, gives back the status of the last frame drawn when nothing has
// changed since, in modes without sprites too. Drawn afresh, each frame here has the status that its own sprites give,
// and in a mode without sprites the status stays as the processor's reads left it.
bool TMS9928A_interrupt() {
    // A frame that is drawn has its sprites scanned by the update.
    if (osd_skip_this_frame() && sprites_enabled()) scan_sprites(nullptr);
    chip.status |= STATUS_FRAME;
    update_interrupt();
    return chip.interrupt_line;
}

void TMS9928A_set_spriteslimit(bool limit) { chip.sprite_limit = limit; }
