// The LCD controller's line timing and registers, and the picture of the monochrome models.
#include "systems/gameboy/lcd.h"

#include "core/bus.h"
#include "core/interrupts.h"
#include "cpu/z80gb/z80gb.h"
#include "systems/gameboy/line_renderer.h"
#include "systems/gameboy/machine.h"
#include "video/palette.h"

#include <cstring>

namespace gameboy {
namespace {

// Steps the LCD through its lines, keeps its registers and prepares what the line renderer draws
// from. Once a line, `gb_scanline_interrupt` has the model draw, then `begin_line` sets the mode,
// raises interrupts and sets the timer for the end of drawing. That timer is armed only if its
// event has work, so `gb_stat_r` works out the current mode from it. Register writes pass through
// `gb_video_w`, which keeps the unpacked shades and the layout in `lcd` in step with `gb_ram`.
// Quads and the sprite search are cached there and made again only when what they depend on
// changes.
enum Mode : u8 { HORIZONTAL_BLANK, VERTICAL_BLANK, SEARCHING_SPRITES, DRAWING };

enum Status : u8 {
    STAT_MODE = 0x03,
    STAT_COINCIDENCE = 0x04,
    STAT_ON_HORIZONTAL_BLANK = 0x08,
    STAT_ON_VERTICAL_BLANK = 0x10,
    STAT_ON_SEARCH = 0x20,
    STAT_ON_COINCIDENCE = 0x40,
    STAT_READ_ONLY = STAT_MODE | STAT_COINCIDENCE,
};

// From the start of a line.
constexpr double DRAWING_BEGINS = time_in_usec(19), DRAWING_ENDS = time_in_usec(60);

constexpr Shades PLAIN_SHADES = {0, 1, 2, 3};
// From the lightest shade to the darkest, as a shade is used directly as the pen's number.
constexpr Rgb original_colors[] = {0xFFFB87, 0xB1AE4E, 0x84804E, 0x4E4E4E};
constexpr Rgb pocket_colors[] = {0xC4CFA1, 0x8B956D, 0x6B7353, 0x414141};

void set_mode(Mode mode) { gb_ram[STAT] = (gb_ram[STAT] & ~STAT_MODE) | mode; }

bool horizontal_blank_has_work() {
    return (gb_ram[STAT] & STAT_ON_HORIZONTAL_BLANK) ||
           (lcd.model.works_in_horizontal_blank && lcd.model.works_in_horizontal_blank());
}

void interrupt_if_enabled(Status source) {
    // Each source has its own enable bit in STAT, but they share one interrupt line.
    if (gb_ram[STAT] & source) cpu_set_irq_line(0, Z80GB_IRQ_LCD, HOLD_LINE);
}

void begin_horizontal_blank(int) {
    set_mode(HORIZONTAL_BLANK);
    interrupt_if_enabled(STAT_ON_HORIZONTAL_BLANK);
    if (lcd.model.horizontal_blank) lcd.model.horizontal_blank();
}

void begin_line(int line) {
    const bool coincides = line == gb_ram[LYC];
    // The bit is updated on every line, whether or not its interrupt is enabled, since programs
    // may poll it.
    set_bits(gb_ram[STAT], STAT_COINCIDENCE, coincides);
    if (coincides) interrupt_if_enabled(STAT_ON_COINCIDENCE);

    if (line < LCD_HEIGHT) {
        set_mode(SEARCHING_SPRITES);
        interrupt_if_enabled(STAT_ON_SEARCH);
        // Nothing happens as drawing begins, and most often nothing as it ends: the modes that follow the search are
        // found from the line's start when STAT is read, and only an end of drawing that has work to do is an event.
        timer_adjust_disarmed(lcd.horizontal_blank, DRAWING_ENDS);
        // The timer was set disarmed just above, so it still measures the line even when no event
        // is wanted.
        if (horizontal_blank_has_work()) timer_rearm(lcd.horizontal_blank);
    } else if (line == LCD_HEIGHT) {
        // This interrupt does not depend on STAT; the one enabled there for the same moment is a
        // separate LCD interrupt.
        cpu_set_irq_line(0, Z80GB_IRQ_VBLANK, HOLD_LINE);
        set_mode(VERTICAL_BLANK);
        interrupt_if_enabled(STAT_ON_VERTICAL_BLANK);
    }
}

void copy_sprite_table(u8 page) {
    // The page is the high byte of the source: 0xC1 copies 0xC100 to 0xC19F, read through the
    // processor's memory map.
    for (Offset i = 0; i < SPRITE_TABLE_SIZE; ++i) gb_ram[SPRITE_TABLE + i] = cpu_readmem16(page << 8 | i);
}

/// A shade is its own pen.
struct MonochromeScreen : PlainVideoRam {
    static constexpr int left = 0, top = 0;

    static const Pens& pens_of(const Shades& shades) { return shades; }
    PenQuads& background_quads(int, u8) const { return background; }
    bool plain_quads_made() const { return background.all_made(); }
    static PenQuads& sprite_quads(const Sprite& sprite) {
        const int set = sprite.shade_set();
        return lcd.sprite_quads[set].for_pens(pens_of(lcd.sprite_shades[set]));
    }

    // Runs as the screen is constructed, so it counts one line for each renderer; copying the
    // screen only copies the reference.
    PenQuads& background = lcd.background_quads.for_pens(pens_of(lcd.background_shades)).count_line();
};

} // namespace

void PenQuads::forget(const Pens& wanted) {
    pens = wanted;
    lines_unchanged = 0;
    // Raising the generation makes every quad stale without touching them. When the counter wraps
    // to 0 the marks are cleared and it restarts at 1, or very old quads could pass for current
    // ones.
    if (++generation != 0) return;
    made.fill(0);
    generation = 1;
}

void PenQuads::make(u8 index) {
    // Bits 3 to 0 come from the first plane and bits 7 to 4 from the second. Index 0x35 has 0101
    // and 0011, which give colours 0, 1, 2, 3 from the left.
    for (int x = 0; x < 4; ++x) quads[index][x] = pens[bit(index, 3 - x) | bit(index, 7 - x) << 1];
    made[index] = generation;
}

void PenQuads::make_all() {
    for (int index = 0; index < 256; ++index) quad(static_cast<u8>(index));
    // Kept rows may hold pens from before the last change, and `made_row` compares only their
    // planes.
    for (TileRow& row : rows) row.planes = NO_ROW;
}

void PenQuads::make_row(TileRow& row, u16 planes) const {
    const u8 low = low_byte(planes), high = high_byte(planes);
    // Planes 0x3C and 0x7E give index 0x73 for the left four pixels and 0xEC for the right four.
    std::ranges::copy(made_quad((low >> 4) | (high & 0xF0)), row.pens.begin());
    std::ranges::copy(made_quad((low & 0x0F) | low_byte(high << 4)), row.pens.begin() + 4);
    row.colours = merge_planes(low, high);
    row.planes = planes;
}

void reset_lcd(const LcdModel& model) {
    lcd = {.model = model, .horizontal_blank = timer_alloc(begin_horizontal_blank)};
    // Cleared directly, as `gb_video_w` would preserve the read-only bits of STAT.
    for (const Register cleared : {STAT, SCY, SCX, LY, LYC, WY, WX}) gb_ram[cleared] = 0;
    for (const auto [address, value] : {Setting{LCDC, 0x91}, {BGP, 0xFC}, {OBP0, 0xFC}, {OBP1, 0xFC}})
        gb_video_w(address - LCDC, value);
    // Whatever the palette registers say, until the program writes them.
    lcd.background_shades = PLAIN_SHADES;
    lcd.sprite_shades.fill(PLAIN_SHADES);
}

void gb_scanline_interrupt() {
    const int line = gb_ram[LY];
    // Drawn before LY moves on, because the renderer takes its line from that register.
    if (line < LCD_HEIGHT) lcd.model.refresh_scanline();
    if (gb_ram[LCDC] & LCDC_ON) {
        begin_line(line);
        gb_ram[LY] = (line + 1) % LINES_PER_FRAME;
    }
    serial_step();
}

u8 gb_stat_r() {
    const u8 status = gb_ram[STAT];
    // The stored mode stays at the search until the end of drawing fires, if it is armed at all. A
    // read 30 microseconds into a visible line therefore finds DRAWING by the timer.
    if ((status & STAT_MODE) != SEARCHING_SPRITES) return status;
    const Mode mode = timer_reached(lcd.horizontal_blank)                   ? HORIZONTAL_BLANK
                      : timer_reached(lcd.horizontal_blank, DRAWING_BEGINS) ? DRAWING
                                                                            : SEARCHING_SPRITES;
    return (status & ~STAT_MODE) | mode;
}

void watch_horizontal_blank() {
    // Once the end of drawing has passed there is nothing left to wait for on this line.
    if (!timer_reached(lcd.horizontal_blank)) timer_rearm(lcd.horizontal_blank);
}

void gb_video_w(Offset offset, u8 data) {
    switch (LCDC + offset) {
    case LCDC: lcd.layout = data; break;
    case STAT:
        // The mode and the coincidence flag belong to the controller, so a write keeps them as
        // they are.
        data = (data & ~STAT_READ_ONLY) | (gb_ram[STAT] & STAT_READ_ONLY);
        if (data & STAT_ON_HORIZONTAL_BLANK) watch_horizontal_blank();
        break;
    case LY: data = 0; break;
    case DMA: return copy_sprite_table(data);
    case BGP: lcd.background_shades = unpack_shades(data); break;
    case OBP0: lcd.sprite_shades[0] = unpack_shades(data); break;
    case OBP1: lcd.sprite_shades[1] = unpack_shades(data); break;
    }
    gb_ram[LCDC + offset] = data;
}

bool video_start_gb() {
    if (!video_start_generic_bitmapped()) return false;
    tmpbitmap.record_changes();
    return true;
}

void gb_refresh_scanline() { LineRenderer<MonochromeScreen>().draw(); }

namespace {

/// Whether a sprite's Y differs between two tables, the only byte of an entry that the search reads. The tables are
/// compared four entries at a time, and all of them without a branch.
bool tops_differ(const u8* was, const u8* now) {
    using Entries [[gnu::vector_size(16)]] = u32;
    Entries differences{};
#pragma GCC unroll 16
    for (int at = 0; at < SPRITE_TABLE_SIZE; at += sizeof(Entries)) {
        Entries before, after;
        std::memcpy(&before, was + at, sizeof before);
        std::memcpy(&after, now + at, sizeof after);
        differences |= before ^ after;
    }
    // The little-endian host has the first byte of an entry low in its lane.
    differences &= 0xFF;
    return (differences[0] | differences[1] | differences[2] | differences[3]) != 0;
}

} // namespace

const std::array<u64, LCD_HEIGHT>& sprites_by_line(int height) {
    SpriteLines& found = lcd.sprite_lines;
    const std::span<const u8, SPRITE_TABLE_SIZE> table{gb_ram + SPRITE_TABLE, SPRITE_TABLE_SIZE};
    // A height of 0 matches no request for sprites of 8 or 16 lines, so the first call searches.
    if (height == found.height && !tops_differ(found.table.data(), table.data())) return found.on_line;

    found.height = height;
    std::ranges::copy(table, found.table.begin());
    found.on_line.fill(0);
    for (int number = 0; number < SPRITE_COUNT; ++number) {
        const int top = Sprite{table[4 * number]}.top();
        for (int line = std::max(top, 0); line < std::min(top + height, LCD_HEIGHT); ++line)
            found.on_line[line] |= u64{1} << number;
    }
    return found.on_line;
}

void palette_init_gb(std::span<u16>, std::span<const u8>) { palette_set_colors(0, original_colors); }
void palette_init_gbpocket(std::span<u16>, std::span<const u8>) { palette_set_colors(0, pocket_colors); }

void set_all_colors() {
    // Five bits times 8 reach 248 at most; 0x5294 has 20 in each part and becomes 160, 160, 160.
    for (int color = 0; color < COLOR_COUNT; ++color)
        palette_set_color(color, bits(color, 0, 5) * 8, bits(color, 5, 5) * 8, bits(color, 10, 5) * 8);
}

} // namespace gameboy
