// Nick: the Enterprise's video chip. It walks a list of 16-byte line parameter blocks in its 64 KB of video RAM, each
// a band of scanlines with its own mode, margins, data pointers and eight colours, and draws 800 dots a line.
#include "core/machine.h"
#include "media/ram.h"
#include "systems/enterprise/enterprise.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace enterprise {
namespace {

constexpr int WIDTH = 800, HEIGHT = 280;
constexpr int COLUMN_WIDTH = 16;
/// The 50 columns that the screen shows of the 64 that margins can name.
constexpr int FIRST_COLUMN = (64 - WIDTH / COLUMN_WIDTH) / 2, END_COLUMN = FIRST_COLUMN + WIDTH / COLUMN_WIDTH;

enum ModeBit : u8 { RELOAD = 0x01, FRAME_END = 0x80 };
enum MarginBit : u8 { COLUMN = 0x3F, ALTERNATE_BY_BIT_0 = 0x40, ALTERNATE_BY_BIT_7 = 0x80 };

struct LineParameterBlock {
    u8 line_count = 0; ///< the band is (256 - this) lines, 0 standing for 256
    u8 mode = 0;
    u8 left_margin = 0, right_margin = 0;
    u16 pointer_1 = 0, pointer_2 = 0;
    std::array<u8, 8> palette{};

    int video_mode() const { return mode >> 1 & 7; }
    int colour_mode() const { return mode >> 5 & 3; }
};

/// The index of the leftmost of the dots that a byte gives, from its bits 7 and 3 (four colours) or 7, 3, 5 and 1
/// (sixteen); the next dot's is found by shifting the byte left.
constexpr std::array<u8, 256> four_colour_table = [] {
    std::array<u8, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = u8((i >> 7 & 1) | (i >> 3 & 1) << 1);
    return table;
}();

constexpr std::array<u8, 256> sixteen_colour_table = [] {
    std::array<u8, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = u8((i >> 7 & 1) | (i >> 3 & 1) << 1 | (i >> 5 & 1) << 2 | (i >> 1 & 1) << 3);
    return table;
}();

/// The row being drawn; dots beyond its ends are dropped.
struct Row {
    u16* pixels = nullptr;
    int x = 0;

    template <std::size_t count> void emit(const std::array<u16, count>& dots) {
        if (x >= 0 && x + int(count) <= WIDTH) {
            u16* out = pixels + x;
            for (std::size_t i = 0; i < count; ++i) out[i] = dots[i];
        } else {
            for (std::size_t i = 0; i < count; ++i)
                if (x + int(i) >= 0 && x + int(i) < WIDTH) pixels[x + int(i)] = dots[i];
        }
        x += int(count);
    }

    void fill(u16 pen, int count) {
        int start = std::max(x, 0);
        const int end = std::min(x + count, WIDTH);
        const u64 four = pen * 0x0001'0001'0001'0001ull;
        for (; start + 4 <= end; start += 4) std::memcpy(pixels + start, &four, sizeof four);
        for (; start < end; ++start) pixels[start] = pen;
        x += count;
    }

    bool fits(int count) const { return x >= 0 && x + count <= WIDTH; }
};

/// Two-colour dots four at a time: the pens of each nibble (or, at low resolution, each pair of bits drawn twice as
/// wide), for the paper and ink they were made for.
struct TwoColourDots {
    u16 paper = 0, ink = 0;
    bool made = false;
    std::array<u64, 16> nibbles{};
    std::array<u64, 4> wide_pairs{};

    void make(u16 new_paper, u16 new_ink) {
        if (made && paper == new_paper && ink == new_ink) return;
        paper = new_paper;
        ink = new_ink;
        made = true;
        const auto pen = [&](bool set) { return u64(set ? ink : paper); };
        for (unsigned n = 0; n < 16; ++n)
            nibbles[n] = pen(n & 8) | pen(n & 4) << 16 | pen(n & 2) << 32 | pen(n & 1) << 48;
        for (unsigned n = 0; n < 4; ++n)
            wide_pairs[n] = pen(n & 2) * 0x0001'0001ull | pen(n & 1) * 0x0001'0001'0000'0000ull;
    }
};

struct Nick {
    u8 line_counter = 0;
    u8 fixed_bias = 0, border = 0;
    u8 lpt_low = 0, lpt_high = 0;
    u16 pointer_1 = 0, pointer_2 = 0;
    LineParameterBlock block;
    std::array<u8, 16> registers{};
    std::array<u16, 16> line_pens{}; ///< the pens of the lookup's sixteen colours, for the line being drawn
    TwoColourDots two_colours;
};

Nick nick;

u8 video_byte(unsigned address) {
    const std::size_t at = address & 0xFFFF;
    return at < dorv_ram.size() ? dorv_ram[at] : 0xFF;
}

void fetch_block() {
    const unsigned address = (nick.lpt_high & 0x0F) * 4096u + nick.lpt_low * 16u;
    std::array<u8, 16> bytes{};
    for (unsigned i = 0; i < 16; ++i) bytes[i] = video_byte(address + i);
    LineParameterBlock& block = nick.block;
    block.line_count = bytes[0];
    block.mode = bytes[1];
    block.left_margin = bytes[2];
    block.right_margin = bytes[3];
    block.pointer_1 = u16(bytes[4] | bytes[5] << 8);
    block.pointer_2 = u16(bytes[6] | bytes[7] << 8);
    std::copy_n(bytes.begin() + 8, 8, block.palette.begin());
}

void reload_lpt() {
    nick.lpt_low = nick.registers[2];
    nick.lpt_high = nick.registers[3];
    fetch_block();
}

/// The 12-bit entry number moves on; bits 4-7 of the high byte stay.
void advance_lpt() {
    const unsigned entry = ((nick.lpt_high & 0x0F) << 8 | nick.lpt_low) + 1;
    nick.lpt_low = u8(entry);
    nick.lpt_high = u8((nick.lpt_high & 0xF0) | (entry >> 8 & 0x0F));
    fetch_block();
}

/// Colours 0-7 are the band's own; 8-15 come from the fixed bias.
u8 lookup(int colour) {
    return colour < 8 ? nick.block.palette[colour] : u8((nick.fixed_bias & 0x1F) * 8 + (colour & 7));
}

void draw_border(Row& row, int columns) { row.fill(Machine->pens[nick.border], columns * COLUMN_WIDTH); }

void set_line_pens() {
    for (int colour = 0; colour < 16; ++colour) nick.line_pens[colour] = Machine->pens[lookup(colour)];
}

/// A byte of graphics: 8 dots at high resolution, 16 at low (`scale` 2).
template <int scale> void draw_byte(Row& row, u8 byte, u8 alternate) {
    const LineParameterBlock& block = nick.block;
    int base = 0;
    if (block.left_margin & ALTERNATE_BY_BIT_7 && byte & 0x80) base = 2;
    if (block.left_margin & ALTERNATE_BY_BIT_0 && byte & 0x01) base |= 4;
    if (block.right_margin & ALTERNATE_BY_BIT_7 && alternate & 0x80) base |= 2;
    if (block.left_margin & ALTERNATE_BY_BIT_7) byte &= 0x7F;
    if (block.left_margin & ALTERNATE_BY_BIT_0) byte &= 0xFE;
    std::array<u16, 8 * scale> dots;
    switch (block.colour_mode()) {
    case 0: {
        const u16 paper = nick.line_pens[base], ink = nick.line_pens[base + 1];
        if (row.fits(8 * scale)) {
            TwoColourDots& fast = nick.two_colours;
            fast.make(paper, ink);
            u16* out = row.pixels + row.x;
            if (scale == 1) {
                std::memcpy(out, &fast.nibbles[byte >> 4], 8);
                std::memcpy(out + 4, &fast.nibbles[byte & 15], 8);
            } else {
                for (int pair = 0; pair < 4; ++pair)
                    std::memcpy(out + 4 * pair, &fast.wide_pairs[byte >> (6 - 2 * pair) & 3], 8);
            }
            row.x += 8 * scale;
            return;
        }
        for (int dot = 0; dot < 8; ++dot) {
            const u16 pen = byte << dot & 0x80 ? ink : paper;
            for (int i = 0; i < scale; ++i) dots[dot * scale + i] = pen;
        }
        break;
    }
    case 1:
        for (int dot = 0; dot < 4; ++dot) {
            const u16 pen = nick.line_pens[four_colour_table[u8(byte << dot)]];
            for (int i = 0; i < 2 * scale; ++i) dots[dot * 2 * scale + i] = pen;
        }
        break;
    case 2:
        for (int dot = 0; dot < 2; ++dot) {
            const u16 pen = nick.line_pens[sixteen_colour_table[u8(byte << dot)]];
            for (int i = 0; i < 4 * scale; ++i) dots[dot * 4 * scale + i] = pen;
        }
        break;
    default: dots.fill(Machine->pens[byte]); break;
    }
    row.emit(dots);
}

/// Attribute mode: each bit of the pixel byte is two dots, in the attribute's high or low nibble's colour.
void draw_attribute(Row& row, u8 attribute, u8 pixels) {
    const u16 ink = nick.line_pens[attribute & 0x0F], paper = nick.line_pens[attribute >> 4];
    std::array<u16, 16> dots;
    for (int bit = 0; bit < 8; ++bit) dots[2 * bit] = dots[2 * bit + 1] = pixels << bit & 0x80 ? ink : paper;
    row.emit(dots);
}

void draw_graphics(Row& row) {
    LineParameterBlock& block = nick.block;
    const int left = block.left_margin & COLUMN, right = block.right_margin & COLUMN;
    if (left == right) return;
    const int mode = block.video_mode();
    set_line_pens();
    if (nick.line_counter == 0) {
        nick.pointer_1 = block.pointer_1;
        if (mode != 1 && mode != 7) nick.pointer_2 = block.pointer_2;
    } else if (mode == 2) {
        nick.pointer_1 = block.pointer_1;
    } else if (mode >= 3 && mode <= 5) {
        nick.pointer_1 = block.pointer_1;
        ++nick.pointer_2;
    }
    const auto take = [](u16& pointer) { return video_byte(pointer++); };
    // The usual case, plain two-colour pixels wholly on the row, goes four dots at a time.
    const bool plain = !(block.left_margin & (ALTERNATE_BY_BIT_0 | ALTERNATE_BY_BIT_7)) &&
                       !(block.right_margin & ALTERNATE_BY_BIT_7) && block.colour_mode() == 0;
    if (mode == 1 && plain && right > left && row.fits((right - left) * COLUMN_WIDTH)) {
        TwoColourDots& dots = nick.two_colours;
        dots.make(nick.line_pens[0], nick.line_pens[1]);
        u16* out = row.pixels + row.x;
        for (int byte = 0; byte < 2 * (right - left); ++byte, out += 8) {
            const u8 data = take(nick.pointer_1);
            std::memcpy(out, &dots.nibbles[data >> 4], 8);
            std::memcpy(out + 4, &dots.nibbles[data & 15], 8);
        }
        row.x += (right - left) * COLUMN_WIDTH;
        return;
    }
    for (int column = 0; column < right - left; ++column) {
        switch (mode) {
        case 1: {
            const u8 first = take(nick.pointer_1), second = take(nick.pointer_1);
            draw_byte<1>(row, first, first);
            draw_byte<1>(row, second, first);
            break;
        }
        case 2: {
            const u8 attribute = take(nick.pointer_1), pixels = take(nick.pointer_2);
            draw_attribute(row, attribute, pixels);
            break;
        }
        case 3: {
            const u8 code = take(nick.pointer_1);
            draw_byte<2>(row, video_byte((nick.pointer_2 & 0xFFu) * 256 + code), code);
            break;
        }
        case 4: {
            const u8 code = take(nick.pointer_1);
            draw_byte<2>(row, video_byte((nick.pointer_2 & 0x1FFu) * 128 + (code & 0x7F)), code);
            break;
        }
        case 5: {
            const u8 code = take(nick.pointer_1);
            draw_byte<2>(row, video_byte((nick.pointer_2 & 0x3FFu) * 64 + (code & 0x3F)), code);
            break;
        }
        case 7: {
            const u8 byte = take(nick.pointer_1);
            draw_byte<2>(row, byte, byte);
            break;
        }
        default: return; // modes 0 and 6 draw nothing, and the border follows at once
        }
    }
}

void draw_scanline(Row& row) {
    if (nick.block.mode & RELOAD) reload_lpt();
    const int left = nick.block.left_margin & COLUMN, right = nick.block.right_margin & COLUMN;
    // Columns are counted from the window's first: graphics left of it are drawn off the row, and so clipped.
    row.x = std::min(left - FIRST_COLUMN, 0) * COLUMN_WIDTH;
    if (left > FIRST_COLUMN) draw_border(row, left - FIRST_COLUMN);
    draw_graphics(row);
    if (right < END_COLUMN) draw_border(row, END_COLUMN - right);
    if (++nick.line_counter == u8(-nick.block.line_count)) {
        nick.line_counter = 0;
        advance_lpt();
    }
}

} // namespace

void palette_init_nick(std::span<u16> color_table, std::span<const u8>) {
    for (int i = 0; i < 256; ++i) {
        const auto bit = [i](int n) { return i >> n & 1; };
        palette_set_color(i, u8((bit(0) * 4 + bit(3) * 2 + bit(6)) * 32), u8((bit(1) * 4 + bit(4) * 2 + bit(7)) * 32),
                          u8((bit(2) * 2 + bit(5)) * 64));
    }
    for (std::size_t i = 0; i < color_table.size() && i < 256; ++i) color_table[i] = u16(i);
}

bool Nick_vh_start() {
    nick = {};
    return true;
}

void Nick_reg_w(Offset offset, u8 data) {
    offset &= 15;
    nick.registers[offset] = data;
    if (offset == 2 || offset == 3) reload_lpt();
    if (offset == 1) nick.border = data;
    if (offset == 0) nick.fixed_bias = data;
}

/// The list runs on from frame to frame: a frame ends after the line whose band has the frame-end bit.
void Nick_DoScreen(Bitmap& bitmap) {
    for (int y = 0; y < HEIGHT && y < bitmap.height(); ++y) {
        Row row{bitmap.row(y)};
        draw_scanline(row);
        if (nick.block.mode & FRAME_END) break;
    }
}

} // namespace enterprise
