// The 8563's registers, its RAM with the update address that moves on at each access, the block fill and copy, the
// cursor's blinking and a frame drawn whole from RAM.
#include "chips/video/vdc8563.h"

#include "core/timer.h"
#include "video/bitmap.h"

#include <bit>
#include <cstring>
#include <vector>

namespace {

// The numbers a program selects through the index port. Registers without a name here are still
// stored and can be read back through their mask, but nothing in the drawing or the blinking looks
// at them.
enum Register : u8 {
    TOTAL_COLUMNS = 0,
    COLUMNS = 1,
    TOTAL_ROWS = 4,
    ADJUST = 5,
    ROWS = 6,
    INTERLACE = 8,
    CHARACTER_HEIGHT = 9,
    CURSOR_START = 10,
    CURSOR_END = 11,
    DISPLAY_HIGH = 12,
    DISPLAY_LOW = 13,
    CURSOR_HIGH = 14,
    CURSOR_LOW = 15,
    UPDATE_HIGH = 18,
    UPDATE_LOW = 19,
    ATTRIBUTES_HIGH = 20,
    ATTRIBUTES_LOW = 21,
    BLOCK_MODE = 24,
    MODE = 25,
    COLORS = 26,
    ROW_INCREMENT = 27,
    CHARACTER_BASE = 28,
    WORD_COUNT = 30,
    DATA = 31,
    SOURCE_HIGH = 32,
    SOURCE_LOW = 33,
    REGISTER_COUNT = 37,
};

enum ModeBit : u8 { DOUBLE_WIDTH = 0x10, ATTRIBUTES_ON = 0x40, BITMAP_MODE = 0x80 };
constexpr u8 COPY = 0x80;

// clang-format off
/// What each register keeps of a value written to it.
constexpr std::array<u8, REGISTER_COUNT> MASKS = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0xFF, 0xFF, 0x03, 0x1F, 0x7F, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x1F, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0x0F,
};
// clang-format on

struct Vdc {
    // Kept as written, without the masks, which `reg` applies on reading. The update and source
    // addresses never land here, since they live in the counters below.
    std::array<u8, REGISTER_COUNT> registers{};
    u8 index = 0;
    // Both run over the full 16 bits and wrap at 0x10000. They are cut to the size of the RAM only
    // when a byte is accessed, so a program reads back the high bits it wrote even with the small
    // RAM.
    u16 update = 0, source = 0;
    u16 display = 0, attributes = 0, characters = 0;
    // With the small RAM this is 0x3FFF and addresses repeat every 16 KiB: 0x5000 reaches the byte
    // at 0x1000. The vector has 64 KiB in either case, so a masked address always lies inside it.
    u16 ram_mask = 0xFFFF;
    int first_pen = 0;
    bool rastering = true;
    bool cursor_on = false;
    double cursor_toggled = 0;
    std::vector<u8> ram = std::vector<u8>(0x10000, 0);
};

Vdc vdc;

// Needs a number below REGISTER_COUNT, as neither array is checked. Callers with a number from the
// port must test it first.
u8 reg(int number) { return vdc.registers[number] & MASKS[number]; }

void store(u8 data) { vdc.ram[vdc.update & vdc.ram_mask] = data; }
u8 fetch(u16 address) { return vdc.ram[address & vdc.ram_mask]; }

// Runs to its end within the register write. A count of 0 means 256 bytes. A fill repeats the last
// byte written to DATA, and that write has already stored one itself: DATA = 0x20 at 0x1000 and
// then a count of 3 fills 0x1000 to 0x1003 and leaves the update address at 0x1004. A copy goes
// upwards byte by byte, so a target just above its source repeats the bytes already copied.
void block(u8 count) {
    for (int n = count ? count : 256; n > 0; --n) {
        if (vdc.registers[BLOCK_MODE] & COPY)
            store(fetch(vdc.source++));
        else
            store(vdc.registers[DATA]);
        ++vdc.update;
    }
}

void write_register(int number, u8 data) {
    // The address halves go straight to the counters and leave the other half alone, because
    // accesses move the counters on and a copy in `registers` would go stale.
    switch (number) {
    case UPDATE_HIGH: vdc.update = u16(data << 8 | (vdc.update & 0xFF)); return;
    case UPDATE_LOW: vdc.update = u16((vdc.update & 0xFF00) | data); return;
    case SOURCE_HIGH: vdc.source = u16(data << 8 | (vdc.source & 0xFF)); return;
    case SOURCE_LOW: vdc.source = u16((vdc.source & 0xFF00) | data); return;
    default: break;
    }
    // The port lets numbers up to 63 through, beyond the end of the array.
    if (number >= REGISTER_COUNT) return;
    // Stored before the second switch, since the 16-bit addresses are put together from both
    // registers of a pair and `block` takes its fill byte from here.
    vdc.registers[number] = data;
    switch (number) {
    case DISPLAY_HIGH:
    case DISPLAY_LOW: vdc.display = u16(reg(DISPLAY_HIGH) << 8 | reg(DISPLAY_LOW)); break;
    case ATTRIBUTES_HIGH:
    case ATTRIBUTES_LOW: vdc.attributes = u16(reg(ATTRIBUTES_HIGH) << 8 | reg(ATTRIBUTES_LOW)); break;
    // The top three bits choose a block of 8 KiB: 0x20 puts the patterns at 0x2000.
    case CHARACTER_BASE: vdc.characters = u16((data & 0xE0) << 8); break;
    case WORD_COUNT: block(data); break;
    case DATA:
        store(data);
        ++vdc.update;
        break;
    default: break;
    }
}

int character_height() { return (reg(CHARACTER_HEIGHT) & 0x1F) + 1; }

void blink_cursor() {
    double frame = double(reg(TOTAL_COLUMNS) + 1) * (reg(TOTAL_ROWS) * character_height() + reg(ADJUST));
    if ((reg(INTERLACE) & 3) == 1 || (reg(INTERLACE) & 3) == 3) frame /= 2;
    // All registers are 0 after `vdc8563_init`, which gives a frame of no length. Without this
    // return the period would be 0 and the cursor would flip at each call.
    if (frame == 0) return;
    double period = 16 * frame * 0.0000005;
    if (reg(MODE) & DOUBLE_WIDTH) period *= 2;
    // Bits 5 and 6 select a steady cursor, none, or blinking. The remaining value, 0x40, keeps the
    // period of 16 frames, and 0x60 makes it 32.
    switch (reg(CURSOR_START) & 0x60) {
    case 0x00: vdc.cursor_on = true; return;
    case 0x20: vdc.cursor_on = false; return;
    case 0x60: period *= 2; break;
    default: break;
    }
    if (timer_get_time() - vdc.cursor_toggled > period) {
        // Adding the period, not taking the present time, keeps the small delay of each call from
        // adding up.
        vdc.cursor_toggled += period;
        vdc.cursor_on = !vdc.cursor_on;
    }
}

/// For 16-bit pixels: the eight dots of a pattern as lanes of all ones where a bit is set, leftmost first in memory.
constexpr auto SPREAD = [] {
    std::array<std::array<u64, 2>, 256> table{};
    // Dot 0 goes to the lowest lane of the first word, so pattern 0x80 gives {0xFFFF, 0} and 0x01
    // sets only the top lane of the second. Memory order follows only on a little-endian host,
    // which `cell` tests for.
    for (int pattern = 0; pattern < 256; ++pattern)
        for (int dot = 0; dot < 8; ++dot)
            if (pattern >> (7 - dot) & 1) table[pattern][dot / 4] |= u64{0xFFFF} << (16 * (dot % 4));
    return table;
}();

/// Draws a frame into a bitmap of one depth.
template <typename Pixel> struct Painter {
    Bitmap& bitmap;
    Rect clip;
    std::array<Pixel, 16> pens{};
    std::array<u64, 16> quads{}; ///< each pen four times over, for a bitmap of 16-bit pixels
    // The bitmap's rows and the chip's RAM, held here so that a store of pixels does not make them be read again.
    Pixel* origin;
    std::ptrdiff_t row_pixels;
    // Points into the vector of `vdc`, which `vdc8563_init` replaces, so a painter must not be
    // kept beyond the frame it draws.
    const u8* ram = vdc.ram.data();
    u16 ram_mask = vdc.ram_mask;

    Painter(Bitmap& target, const Rect& area)
        : bitmap(target), clip(area & target.bounds()), origin(target.origin<Pixel>()),
          row_pixels(target.row_pixels()) {
        for (int color = 0; color < 16; ++color) {
            pens[color] = Pixel(palette_get_pen(vdc.first_pen + color));
            // The product copies the pen into each lane: 0x1234 becomes 0x1234123412341234.
            if constexpr (sizeof(Pixel) == 2) quads[color] = u64{pens[color]} * 0x0001000100010001;
        }
    }

    u8 at(u16 address) const { return ram[address & ram_mask]; }

    void box(int x, int y, int width, int height, int color) const {
        if (width <= 0 || height <= 0) return;
        fillbitmap(bitmap, pens[color & 15], Rect::sized(x, y, width, height) & clip);
    }

    /// A cell of `h` lines of patterns from `patterns` at (x, y): 0 bits in colour `code` >> 4, 1 bits in `code` & 15.
    void cell(int x, int y, int h, u8 code, auto patterns) const {
        const Rect area = Rect::sized(x, y, 8, h) & clip;
        if (area.empty()) return;
        // A width of 8 means that neither side is clipped, so all eight dots can be stored at once
        // from `x`.
        if (area.width() == 8 && sizeof(Pixel) == 2 && std::endian::native == std::endian::little) {
            const u64 off = quads[code >> 4 & 15], on = quads[code & 15];
            Pixel* out = origin + area.min_y * row_pixels + x; // the clip lies within the bitmap
            for (int line = area.min_y; line <= area.max_y; ++line, out += row_pixels) {
                const auto& mask = SPREAD[patterns(line - y)];
                const u64 dots[2] = {(on & mask[0]) | (off & ~mask[0]), (on & mask[1]) | (off & ~mask[1])};
                std::memcpy(out, dots, sizeof(dots));
            }
            return;
        }
        const std::array<Pixel, 2> two = {pens[code >> 4 & 15], pens[code & 15]};
        if (area.width() == 8) {
            for (int line = area.min_y; line <= area.max_y; ++line) {
                const u8 pattern = patterns(line - y);
                Pixel* out = bitmap.row<Pixel>(line) + x;
                for (int i = 0; i < 8; ++i) out[i] = two[pattern >> (7 - i) & 1];
            }
            return;
        }
        // Only cells cut at the left or right edge come here, and each dot finds its bit by its
        // distance from `x`.
        for (int line = area.min_y; line <= area.max_y; ++line) {
            const u8 pattern = patterns(line - y);
            Pixel* out = bitmap.row<Pixel>(line);
            for (int dot = area.min_x; dot <= area.max_x; ++dot) out[dot] = two[pattern >> (7 - (dot - x)) & 1];
        }
    }

    void frame() const {
        const int h = character_height(), columns = reg(COLUMNS), rows = reg(ROWS);
        const u8 mode = reg(MODE), colors = reg(COLORS), increment = reg(ROW_INCREMENT);
        const u16 cursor = u16(reg(CURSOR_HIGH) << 8 | reg(CURSOR_LOW)) & vdc.ram_mask;
        u16 text = vdc.display, attributes = vdc.attributes;
        // Held here, as the stores of pixels might otherwise change them for all the compiler knows.
        const int last_x = clip.max_x, last_y = clip.max_y;
        const u16 characters = vdc.characters;
        const bool cursor_on = vdc.cursor_on;
        for (int r = 0; r < rows; ++r) {
            // The first row and column of cells are left for the border, so with 8 lines to a cell
            // the text begins at (8, 8).
            const int y = h * r + h;
            for (int c = 0; c < columns; ++c, ++text, ++attributes) {
                const int x = 8 * c + 8;
                if (x > last_x || y > last_y) continue; // the address still moves on
                if (mode & BITMAP_MODE) {
                    cell(x, y, h, colors, [&](int i) { return at(u16(16 * text + i)); });
                    continue;
                }
                const u8 attribute = mode & ATTRIBUTES_ON ? at(attributes) : 0;
                // Attribute bit 7 selects the second 256 characters: byte 0x41 with that bit set
                // is character 0x141.
                const int code = at(text) + (mode & ATTRIBUTES_ON ? (attribute & 0x80) << 1 : 0);
                const u8 color = mode & ATTRIBUTES_ON ? attribute & 0x7F : colors;
                // A pattern has 16 lines; a taller cell shows its background below them, not the next pattern.
                const u16 glyph = u16(characters + 16 * code);
                if (h <= 16 && (glyph & ram_mask) + 15 <= ram_mask) {
                    // The whole pattern lies in RAM in one piece, as a pattern at a multiple of 16 always does.
                    const u8* const pattern = ram + (glyph & ram_mask);
                    cell(x, y, h, color, [&](int i) { return pattern[i]; });
                } else if (h <= 16)
                    cell(x, y, h, color, [&](int i) { return at(u16(glyph + i)); });
                else
                    cell(x, y, h, color, [&](int i) { return i < 16 ? at(u16(glyph + i)) : u8(0); });
                // Both sides are masked, so the cursor is found even when the text address has run
                // past the end of the RAM.
                if (cursor_on && (text & ram_mask) == cursor) {
                    const int first = reg(CURSOR_START) & 0x1F, last = reg(CURSOR_END);
                    // Both cursor lines are included: 6 to 7 in a cell of 8 gives a height of 2.
                    // An end below the cell is cut to it, and a start beyond the end gives 0 or
                    // less, which draws nothing.
                    const int height = (last < h ? last + 1 : h) - first;
                    const Rect box = Rect::sized(x, y + first, 8, height) & Rect::sized(x, y, 8, h);
                    if (height > 0) this->box(box.min_x, box.min_y, box.width(), box.height(), color);
                }
            }
            // The column loop has already passed the cells shown, so this skips only the extra
            // ones: 80 columns and an increment of 10 set rows 90 addresses apart.
            text = u16(text + increment);
            attributes = u16(attributes + increment);
        }
        // With 80 columns, 25 rows and 8 lines to a cell, the whole frame is 656 by 216, its right
        // strip at x = 648 and its bottom strip at y = 208.
        const int border = colors & 15, width = 8 * (columns + 2);
        box(0, 0, width, h, border);
        box(0, h, 8, h * rows, border);
        box(8 * (columns + 1), h, 8, h * rows, border);
        box(0, h * (rows + 1), width, h, border);
    }
};

} // namespace

// clang-format off
constexpr std::array<Rgb, 16> vdc8563_palette = {
    make_rgb(0x00, 0x00, 0x00), make_rgb(0x20, 0x20, 0x20), make_rgb(0x00, 0x00, 0x80), make_rgb(0x00, 0x00, 0xFF),
    make_rgb(0x00, 0x80, 0x00), make_rgb(0x00, 0xFF, 0x00), make_rgb(0x00, 0x80, 0x80), make_rgb(0x00, 0xFF, 0xFF),
    make_rgb(0x80, 0x00, 0x00), make_rgb(0xFF, 0x00, 0x00), make_rgb(0x80, 0x00, 0x80), make_rgb(0xFF, 0x00, 0xFF),
    make_rgb(0x80, 0x80, 0x00), make_rgb(0xFF, 0xFF, 0x00), make_rgb(0xC0, 0xC0, 0xC0), make_rgb(0xFF, 0xFF, 0xFF),
};
// clang-format on

void vdc8563_init(bool small, int first_pen) {
    // Assigning a whole new state also clears the registers and the RAM and turns rastering back
    // on.
    vdc = {.ram_mask = u16(small ? 0x3FFF : 0xFFFF), .first_pen = first_pen};
}

void vdc8563_set_rastering(bool on) { vdc.rastering = on; }
bool vdc8563_rastering() { return vdc.rastering; }

u8 vdc8563_ram(Offset address) { return fetch(u16(address)); }

void vdc8563_patterns(std::span<u8> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = fetch(u16(vdc.characters + i));
}

void vdc8563_port_w(Offset offset, u8 data) {
    if (!(offset & 1))
        vdc.index = data;
    else
        write_register(vdc.index & 0x3F, data);
}

u8 vdc8563_port_r(Offset offset) {
    if (!(offset & 1)) return vdc.index | 0x80; // always ready
    const int number = vdc.index & 0x3F;
    switch (number) {
    case UPDATE_HIGH: return vdc.update >> 8;
    case UPDATE_LOW: return vdc.update & 0xFF;
    // A block operation is over before the write that starts it returns, so no count is ever left.
    case WORD_COUNT: return 0;
    case DATA: return fetch(vdc.update);
    case SOURCE_HIGH: return vdc.source >> 8;
    case SOURCE_LOW: return vdc.source & 0xFF;
    default: return number < REGISTER_COUNT ? reg(number) : 0xFF;
    }
}

void vdc8563_update(Bitmap& bitmap, const Rect& clip) {
    // While rastering is off the bitmap keeps what it held and the cursor does not blink.
    if (!vdc.rastering) return;
    blink_cursor();
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) { Painter<Pixel>(bitmap, clip).frame(); });
}
