// The PC-8801 mkII SR's screen: three graphics planes reached one at a time or all together through the ALU, and a
// text screen that the CRTC fetches through channel 2 of the DMA controller, drawn over them.
#include "base/log.h"
#include "core/memory.h"
#include "core/regions.h"
#include "systems/pc8801/pc8801.h"
#include "video/bitmap.h"
#include "video/gfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace pc8801 {
namespace {

constexpr int COLUMNS = 80, UNITS = 100, ROW_BYTES = 120;
constexpr std::size_t ATTRIBUTE_PAIRS = 20;
constexpr std::size_t PLANE_SIZE = 0x4000, TEXT_RAM_SIZE = 4_KiB, FONT = 0x1000;
constexpr int BANK_PLANES = 5, BANK_TOP = 6;
constexpr u16 PEN_BACKGROUND = 16, PEN_BLACK = 17, PEN_TEXT = 8;

enum Alu : u8 { ALU_ON = 0x80 };
enum Port53 : u8 { TEXT_OFF = 0x01 };
enum DmaMode : u8 { TEXT_CHANNEL = 0x04 };
constexpr std::size_t TEXT_DMA_CHANNEL = 2;

/// The running attribute of a text cell.
enum Attribute : u16 {
    SECRET = 0x0001,
    BLINK = 0x0002,
    REVERSE = 0x0004,
    CURSOR = 0x0008,
    UPPER_LINE = 0x0010,
    LOWER_LINE = 0x0020,
    LEFT_HALF = 0x0100,
    RIGHT_HALF = 0x0200,
    SEMIGRAPHIC = 0x1000,
    PLAIN = 0xE000, ///< white, undecorated
};

enum CrtcState : u8 {
    RESET_0,
    RESET_4 = 4,
    RESET_DONE,
    IDLE,
    LIGHT_PEN_1,
    LIGHT_PEN_2,
    CURSOR_COLUMN,
    CURSOR_ROW,
};

struct Crtc {
    u8 state = IDLE;
    bool display = false, reverse = false, cursor = false;
    int cursor_column = 0, cursor_row = 0;
    int blink_rate = 24, lines = 25, cursor_mode = 0, attribute_mode = 0;
};

struct Dma {
    std::array<u16, 4> address{}, count{};
    u8 mode = 0;
    bool flip_flop = false;
};

struct Cell {
    u16 element = 0, word = 0;
    bool valid = false;
};

/// What the text of a row shows besides its own bytes.
struct TextKey {
    u16 address = 0;
    bool high_speed = false, shown = false, reverse = false, cursor = false;
    int phase = 0, lines = 0, columns = 0, attribute_mode = 0, cursor_mode = 0, cursor_column = 0, cursor_row = 0;
    bool operator==(const TextKey&) const = default;
};

struct Video {
    std::vector<u8> planes, text_ram;
    std::array<u8, 3> latches{};
    int plane_select = 0; ///< 0 main RAM, 1-3 planes 0-2
    u8 alu_operation = 0, alu_mode = 0;
    int text_columns = 80, graphics_mode = 0;
    bool text_off = false;
    std::array<bool, 3> plane_shown{true, true, true};
    Crtc crtc;
    Dma dma;
    std::array<u8, 8> red{}, green{}, blue{}; ///< of pens 0-7; the background keeps its levels in pen 0's place
    int blink_counter = 0;
    std::vector<u16> attributes;                           ///< of the 80 x 25 text cells
    std::vector<u8> changed;                               ///< of the 80 x 100 graphics cells
    std::vector<Cell> shown;                               ///< what each of the 80 x 100 text cells was drawn with
    std::array<std::array<u8, ROW_BYTES>, 25> row_bytes{}; ///< of each text row, when it was last drawn
    std::optional<TextKey> text_key;                       ///< what the rows were drawn under
    std::vector<u16> text_layer, graphics_layer;
    std::vector<u8> dirty_lines; ///< of the screen bitmap, to be composed again
    u32 blackenings = 0;         ///< of the screen bitmap, when it was last drawn whole
    int width = 640, height = 200;
    bool full_redraw = true;
    bool new_run = true; ///< from the video's start to the first machine start, which finds nothing of a run before
};

Video video;

int unit_lines() { return pc8801_state.is_24khz ? 4 : 2; }

// ---- The planes.

void mark(int plane, std::size_t offset) {
    offset &= PLANE_SIZE - 1;
    int row = -1;
    if (video.graphics_mode == 1 || video.graphics_mode == 2) row = int(offset / 160);
    if (video.graphics_mode == 3) row = 50 * plane + int(offset / 320);
    if (row < 0 || row >= UNITS) return;
    video.changed[std::size_t(row) * COLUMNS + offset % COLUMNS] = 1;
}

void store(int plane, std::size_t offset, u8 data) {
    u8& byte = video.planes[std::size_t(plane) * PLANE_SIZE + offset];
    if (byte == data) return;
    byte = data;
    mark(plane, offset);
}

/// Offsets count from the start of all three planes.
void plane_w(Offset offset, u8 data) { store(int(offset / PLANE_SIZE), offset % PLANE_SIZE, data); }

/// A 1 where all three planes show the compare colour.
u8 alu_r(Offset offset) {
    const u8 compare = video.alu_mode & 0x07;
    u8 result = 0xFF;
    for (std::size_t plane = 0; plane < 3; ++plane) {
        const u8 byte = video.planes[plane * PLANE_SIZE + offset];
        video.latches[plane] = byte;
        result &= compare >> plane & 1 ? byte : u8(~byte);
    }
    return result;
}

/// What an ALU operation does to the bits of the data in each plane, as masks of the three planes' bytes lying in a
/// word from plane 0 up. Each plane finds its operation in its bit of the two nibbles, high and low: 00 clears the
/// bits, 01 sets them, 10 flips them and 11 keeps the byte.
struct AluMasks {
    u32 clear = 0, set = 0, flip = 0;
};

constexpr std::array<AluMasks, 256> alu_masks = [] {
    std::array<AluMasks, 256> table;
    for (u32 operation = 0; operation < 256; ++operation) {
        for (u32 plane = 0; plane < 3; ++plane) {
            const u32 low = operation >> plane & 1, high = operation >> (plane + 4) & 1, byte = 0xFFu << 8 * plane;
            if (!high && !low) table[operation].clear |= byte;
            if (!high && low) table[operation].set |= byte;
            if (high && !low) table[operation].flip |= byte;
        }
    }
    return table;
}();

void alu_w(Offset offset, u8 data) {
    switch (video.alu_mode >> 4 & 3) {
    case 0: {
        // The three planes' bytes are worked on together, a byte each in one word.
        const AluMasks& masks = alu_masks[video.alu_operation];
        const u32 datas = data * 0x010101u;
        u8* const planes = video.planes.data();
        const u32 old = planes[offset] | planes[PLANE_SIZE + offset] << 8 | planes[2 * PLANE_SIZE + offset] << 16;
        const u32 value = ((old & ~(datas & masks.clear)) | (datas & masks.set)) ^ (datas & masks.flip);
        const u32 changed = old ^ value;
        if (!changed) break;
        for (std::size_t plane = 0; plane < 3; ++plane) planes[plane * PLANE_SIZE + offset] = u8(value >> 8 * plane);
        // Only the 400-line mode shows the planes in different cells; in the others one mark serves all three.
        if (video.graphics_mode != 3) {
            mark(0, offset);
            break;
        }
        for (int plane = 0; plane < 3; ++plane)
            if (changed >> 8 * plane & 0xFF) mark(plane, offset);
        break;
    }
    case 1:
        for (int plane = 0; plane < 3; ++plane) store(plane, offset, video.latches[std::size_t(plane)]);
        break;
    case 2: store(0, offset, video.latches[1]); break;
    default: store(1, offset, video.latches[0]); break;
    }
}

// ---- Frame composition.

/// The 8 x 8 font of the kanji ROM. A cell's slices, their double width and double height are drawn from it
/// directly; the six sets of them below, of the same dots, are for the graphics viewer.
std::span<const u8> font() { return memory_region(REGION_GFX1).subspan(FONT, 256 * 8); }

/// A character in four slices of two lines, as a cell shows them: plain or at double height (each line twice),
/// whole or one half of it at double width.
template <int height, GfxOffsets columns>
constexpr GfxDecodeLayout slice_layout = {
    .width = 8,
    .height = height,
    .element_count = 1024,
    .planes = 1,
    .x_offsets = columns,
    .y_offsets = height == 2 ? GfxOffsets{0, 8} : GfxOffsets{0, 0, 8, 8},
    .element_increment = 16,
};

constexpr GfxOffsets WHOLE = gfx_steps(1), LEFT_WIDE = {0, 0, 1, 1, 2, 2, 3, 3}, RIGHT_WIDE = {4, 4, 5, 5, 6, 6, 7, 7};

/// Colour codes 0-7 for the eight colours, and 8-15 for them reversed.
constexpr GfxDecodeEntry slice_sets[] = {
    {REGION_GFX1, FONT, &slice_layout<2, WHOLE>, 0, 16},      {REGION_GFX1, FONT, &slice_layout<2, LEFT_WIDE>, 0, 16},
    {REGION_GFX1, FONT, &slice_layout<2, RIGHT_WIDE>, 0, 16}, {REGION_GFX1, FONT, &slice_layout<4, WHOLE>, 0, 16},
    {REGION_GFX1, FONT, &slice_layout<4, LEFT_WIDE>, 0, 16},  {REGION_GFX1, FONT, &slice_layout<4, RIGHT_WIDE>, 0, 16},
};

/// Where the CRTC's DMA reads the text: the text RAM at high speed, otherwise main RAM. An address wraps at its end,
/// and a row that does not wrap is copied whole.
struct TextMemory {
    const u8* bytes;
    u32 last;

    u8 operator[](u32 address) const { return bytes[address & last]; }
};

TextMemory text_memory() {
    if (pc8801_state.high_speed) return {video.text_ram.data(), TEXT_RAM_SIZE - 1};
    return {pc8801_main_ram().data(), 0xFFFF};
}

u16 next_attribute(u16 word, u8 e) {
    if (video.crtc.attribute_mode == 1) {
        if (e & 0x08) return u16((word & 0x0FFF) | (e & 0xF0) << 8);
        return u16((word & 0xFF00) | (e & 0x25));
    }
    return u16(PLAIN | (e & 0x37) | (e & 0x80 ? SEMIGRAPHIC : 0));
}

using RowBytes = std::array<u8, ROW_BYTES>;

/// The attributes of a row's cells from its 20 pairs of a column and an attribute.
void read_attributes(int row, const RowBytes& bytes) {
    const u8* pairs = &bytes[COLUMNS];
    const bool this_pair = pairs[2 * (ATTRIBUTE_PAIRS - 1)] == 0x80;
    u16* cells = &video.attributes[std::size_t(row) * COLUMNS];
    u16 word = PLAIN;
    int filled = 0;
    for (std::size_t pair = 0; pair < ATTRIBUTE_PAIRS; ++pair) {
        word = next_attribute(word, pairs[2 * pair + 1]);
        int end = COLUMNS;
        if (pair < ATTRIBUTE_PAIRS - 1) end = pairs[2 * (this_pair ? pair : pair + 1)];
        for (; filled < std::min(end, COLUMNS); ++filled) cells[filled] = word;
    }
    const Crtc& crtc = video.crtc;
    if (crtc.cursor && crtc.cursor_row == row && crtc.cursor_column < COLUMNS)
        cells[std::size_t(crtc.cursor_column)] |= CURSOR;
}

void draw_text_cell(int column, int unit, int sub_row, u16 element, u16 word) {
    const int lines = unit_lines();
    const int top = unit * lines, left = column * 8;
    std::fill_n(&video.dirty_lines[std::size_t(top)], lines, 1);
    const bool reverse = word & REVERSE;
    const u16 pen = u16(PEN_TEXT + (word >> 13));
    const std::span<const u8> glyphs = font();
    for (int line = 0; line < lines; ++line) {
        u16* out = &video.text_layer[std::size_t(top + line) * std::size_t(video.width) + std::size_t(left)];
        u8 pattern = 0;
        if (word & SEMIGRAPHIC) {
            u8 p = u8(element >> sub_row);
            if (reverse) p = u8(~p);
            if (word & LEFT_HALF)
                pattern = p & 0x04 ? 0xFF : 0;
            else if (word & RIGHT_HALF)
                pattern = p & 0x40 ? 0xFF : 0;
            else
                pattern = u8((p & 0x04 ? 0xF0 : 0) | (p & 0x40 ? 0x0F : 0));
        } else {
            const int font_row = 2 * (element & 3) + line * 2 / lines;
            const u8 source = glyphs[std::size_t(element >> 2) * 8 + std::size_t(font_row)];
            if (word & (LEFT_HALF | RIGHT_HALF)) {
                const int first = word & LEFT_HALF ? 0 : 4;
                for (int x = 0; x < 8; ++x)
                    if (source >> (7 - (first + x / 2)) & 1) pattern |= u8(0x80 >> x);
            } else {
                pattern = source;
            }
            if (reverse) pattern = u8(~pattern);
        }
        if ((line == lines - 1 && (word & LOWER_LINE)) || (line == 0 && (word & UPPER_LINE)))
            pattern = reverse ? 0 : 0xFF;
        for (int x = 0; x < 8; ++x) out[x] = pattern >> (7 - x) & 1 ? pen : 0;
    }
}

/// A cell's blinking and cursor, which are the same on each of its units.
u16 decorate(u16 word, int phase) {
    if (word & BLINK) {
        word &= u16(~BLINK);
        if (phase & 1) word ^= REVERSE;
    }
    if (word & CURSOR) {
        word &= u16(~CURSOR);
        switch (video.crtc.cursor_mode) {
        case 0: word ^= LOWER_LINE; break;
        case 1:
            if (phase) word ^= LOWER_LINE;
            break;
        case 2: word ^= REVERSE; break;
        default:
            if (phase) word ^= REVERSE;
            break;
        }
    }
    return word;
}

void draw_text_row(int row, const RowBytes& bytes, const TextKey& key) {
    const int units_per_row = UNITS / key.lines;
    for (int column = 0; column < COLUMNS; ++column) {
        const int source = key.columns == 40 ? column & ~1 : column;
        u16 word = video.attributes[std::size_t(row) * COLUMNS + std::size_t(source)];
        const bool secret = word & SECRET;
        const int code = secret ? -1 : bytes[std::size_t(source)];
        word = decorate(u16(word & ~SECRET), key.phase);
        if (key.reverse) word ^= REVERSE;
        for (int sub_row = 0; sub_row < units_per_row; ++sub_row) {
            u16 element = code >= 0 && sub_row < 4 ? u16(code * 4 + sub_row) : 0;
            u16 unit_word = word;
            if (sub_row != 3) unit_word &= u16(~LOWER_LINE);
            if (sub_row != 0) unit_word &= u16(~UPPER_LINE);
            if (!key.shown) {
                element = 0;
                unit_word = PLAIN;
            }
            if (key.columns == 40) unit_word |= column & 1 ? RIGHT_HALF : LEFT_HALF;
            const int unit = row * units_per_row + sub_row;
            Cell& before = video.shown[std::size_t(unit) * COLUMNS + std::size_t(column)];
            if (before.valid && before.element == element && before.word == unit_word) continue;
            before = {element, unit_word, true};
            draw_text_cell(column, unit, sub_row, element, unit_word);
        }
    }
}

/// A row whose bytes are those of the last frame, under the same settings, is left as it was drawn.
void draw_text() {
    const Crtc& crtc = video.crtc;
    const TextKey key = {
        .address = video.dma.address[TEXT_DMA_CHANNEL],
        .high_speed = pc8801_state.high_speed,
        .shown = crtc.display && (video.dma.mode & TEXT_CHANNEL) && !video.text_off,
        .reverse = crtc.reverse,
        .cursor = crtc.cursor,
        .phase = video.blink_counter / crtc.blink_rate,
        .lines = crtc.lines,
        .columns = video.text_columns,
        .attribute_mode = crtc.attribute_mode,
        .cursor_mode = crtc.cursor_mode,
        .cursor_column = crtc.cursor_column,
        .cursor_row = crtc.cursor_row,
    };
    const bool all = !video.text_key || *video.text_key != key;
    video.text_key = key;
    const TextMemory memory = text_memory();
    for (int row = 0; row < crtc.lines; ++row) {
        RowBytes bytes;
        const u32 base = key.address + u32(ROW_BYTES * row);
        if ((base & memory.last) + bytes.size() - 1 <= memory.last)
            std::memcpy(bytes.data(), memory.bytes + (base & memory.last), bytes.size());
        else
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = memory[base + u32(i)];
        RowBytes& before = video.row_bytes[std::size_t(row)];
        if (!all && bytes == before) continue;
        before = bytes;
        read_attributes(row, bytes);
        draw_text_row(row, bytes, key);
    }
}

/// Each byte's eight dots, leftmost first, as lanes of 16 bits that hold 0 or 1: the first four, then the others.
constexpr std::array<std::array<u64, 2>, 256> DOTS = [] {
    std::array<std::array<u64, 2>, 256> dots{};
    for (std::size_t byte = 0; byte < 256; ++byte)
        for (std::size_t x = 0; x < 8; ++x) dots[byte][x / 4] |= u64(byte >> (7 - x) & 1) << (16 * (x % 4));
    return dots;
}();

u8 plane_byte(int plane, int line, int column) {
    return video.planes[std::size_t(plane) * PLANE_SIZE + std::size_t(line) * COLUMNS + std::size_t(column)];
}

constexpr u64 spread(u16 pen) { return u64{pen} * 0x0001'0001'0001'0001; }

/// A line of a graphics cell is composed again only when its dots changed.
void draw_graphics_cell(int column, int unit) {
    const int lines = unit_lines(), mode = video.graphics_mode;
    const u16 text_pen =
        u16(PEN_TEXT +
            (video.attributes[std::size_t(unit / (UNITS / video.crtc.lines)) * COLUMNS + std::size_t(column)] >> 13));
    for (int line = 0; line < lines; ++line) {
        const int y = unit * lines + line;
        std::array<u64, 2> pens;
        if (mode == 0) {
            pens = {spread(PEN_BACKGROUND), spread(PEN_BACKGROUND)};
        } else if (mode != 3 && pc8801_state.is_24khz && (line & 1)) {
            pens = {spread(PEN_BLACK), spread(PEN_BLACK)};
        } else {
            const int plane_line =
                mode == 3 ? (unit % 50) * 4 + line : unit * 2 + (pc8801_state.is_24khz ? line / 2 : line);
            if (mode == 1) {
                const auto& blue = DOTS[plane_byte(0, plane_line, column)];
                const auto& red = DOTS[plane_byte(1, plane_line, column)];
                const auto& green = DOTS[plane_byte(2, plane_line, column)];
                for (std::size_t half = 0; half < 2; ++half)
                    pens[half] = blue[half] | red[half] << 1 | green[half] << 2;
            } else {
                u8 set = 0;
                if (mode == 3) {
                    const int plane = unit < 50 ? 0 : 1;
                    if (video.plane_shown[std::size_t(plane)]) set = plane_byte(plane, plane_line, column);
                } else {
                    for (int plane = 0; plane < 3; ++plane)
                        if (video.plane_shown[std::size_t(plane)]) set |= plane_byte(plane, plane_line, column);
                }
                const u64 background = spread(PEN_BACKGROUND), difference = spread(text_pen) ^ background;
                for (std::size_t half = 0; half < 2; ++half)
                    pens[half] = background ^ (difference & DOTS[set][half] * 0xFFFF);
            }
        }
        u16* out = &video.graphics_layer[std::size_t(y) * std::size_t(video.width) + std::size_t(column) * 8];
        if (std::memcmp(out, pens.data(), sizeof pens) == 0) continue;
        std::memcpy(out, pens.data(), sizeof pens);
        video.dirty_lines[std::size_t(y)] = 1;
    }
}

void full_redraw() {
    video.full_redraw = true;
    schedule_full_refresh();
}

u8 level(int value) { return u8(value << 5 | value << 2 | value >> 1); }

} // namespace

// ---- Plane access.

bool is_pc8801_vram_select() {
    if (pc8801_state.graphics_access) {
        if (!(video.alu_mode & ALU_ON)) return false;
        memory_set_bankhandler_r(BANK_PLANES, 0x0000, alu_r);
        memory_set_bankhandler_w(BANK_PLANES, 0x0000, alu_w);
        memory_set_bankhandler_r(BANK_TOP, 0x3000, alu_r);
        memory_set_bankhandler_w(BANK_TOP, 0x3000, alu_w);
        return true;
    }
    if (video.plane_select == 0) return false;
    const std::size_t start = std::size_t(video.plane_select - 1) * PLANE_SIZE;
    cpu_setbank(BANK_PLANES, video.planes, start);
    memory_set_bankhandler_r(BANK_PLANES, 0, bank_handler(BANK_PLANES));
    memory_set_bankhandler_w(BANK_PLANES, Offset(start), plane_w);
    cpu_setbank(BANK_TOP, video.planes, start + 0x3000);
    memory_set_bankhandler_r(BANK_TOP, 0, bank_handler(BANK_TOP));
    memory_set_bankhandler_w(BANK_TOP, Offset(start + 0x3000), plane_w);
    return true;
}

const std::span<const GfxDecodeEntry> pc8801_graphics_sets = slice_sets;

/// A reset sets the CRTC's display, its cursor and the layers, the DMA's flip-flop, its text channel's address and its
/// mode, the plane selection and the two access modes again, and clears the planes and the text; the CRTC's blink,
/// lines, cursor and attribute modes, the ALU's registers, the display modes, the DMA's other channels and the
/// palette's levels keep what the program last gave them.
void pc8801_video_init(bool is_24khz) {
    pc8801_state.is_24khz = is_24khz;
    const std::size_t text_ram_kept = video.text_ram.size();
    memory_forget(video.planes);
    memory_forget(video.text_ram);
    const Video before = video.new_run ? Video{} : std::move(video);
    video = {};
    video.new_run = false;
    video.alu_operation = before.alu_operation;
    video.alu_mode = before.alu_mode;
    video.text_columns = before.text_columns;
    video.graphics_mode = before.graphics_mode;
    video.crtc = {.reverse = before.crtc.reverse,
                  .blink_rate = before.crtc.blink_rate,
                  .lines = before.crtc.lines,
                  .cursor_mode = before.crtc.cursor_mode,
                  .attribute_mode = before.crtc.attribute_mode};
    video.dma = before.dma;
    video.dma.address[TEXT_DMA_CHANNEL] = 0;
    video.dma.mode = 0;
    video.dma.flip_flop = false;
    video.red = before.red;
    video.green = before.green;
    video.blue = before.blue;
    video.width = 640;
    video.height = is_24khz ? 400 : 200;
    video.planes.assign(3 * PLANE_SIZE, 0);
    video.text_ram.assign(std::max(text_ram_kept, TEXT_RAM_SIZE), 0);
    video.attributes.assign(std::size_t(COLUMNS) * 25, PLAIN);
    video.changed.assign(std::size_t(COLUMNS) * UNITS, 1);
    video.shown.assign(std::size_t(COLUMNS) * UNITS, {});
    const std::size_t pixels = std::size_t(video.width) * std::size_t(video.height);
    video.text_layer.assign(pixels, 0);
    video.graphics_layer.assign(pixels, PEN_BACKGROUND);
    video.dirty_lines.assign(std::size_t(video.height), 1);
    pc8801_state.graphics_access = pc8801_state.analog_palette = false;
}

std::span<u8> pc88sr_text_ram() { return video.text_ram; }

void pc88sr_disp_30(Offset, u8 data) {
    const int columns = data & 1 ? 80 : 40;
    if (columns != video.text_columns) full_redraw();
    video.text_columns = columns;
}

void pc88sr_disp_31(Offset, u8 data) {
    int mode = 0;
    switch (data & 0x19) {
    case 0x08: mode = pc8801_state.is_24khz ? 3 : 2; break;
    case 0x09: mode = 2; break;
    case 0x18:
    case 0x19: mode = 1; break;
    default: break;
    }
    if (mode != video.graphics_mode) {
        video.graphics_mode = mode;
        full_redraw();
    }
}

void pc88sr_disp_32(Offset, u8 data) {
    pc8801_state.analog_palette = data & 0x20;
    pc8801_state.graphics_access = data & 0x40;
    pc8801_update_bank();
}

void pc88sr_ALU(Offset offset, u8 data) {
    (offset == 0 ? video.alu_operation : video.alu_mode) = data;
    pc8801_update_bank();
}

void pc8801_vramsel(Offset offset, u8) {
    video.plane_select = offset < 3 ? int(offset) + 1 : 0;
    pc8801_update_bank();
}

u8 pc8801_vramtest(Offset) {
    constexpr std::array<u8, 4> answers = {0xF8, 0xF9, 0xFA, 0xFC};
    return answers[std::size_t(video.plane_select)];
}

void pc8801_palette_out(Offset offset, u8 data) {
    if (offset == 1) {
        video.text_off = data & TEXT_OFF;
        for (std::size_t plane = 0; plane < 3; ++plane) {
            const bool shown = !(data >> (plane + 1) & 1);
            if (shown != video.plane_shown[plane]) full_redraw();
            video.plane_shown[plane] = shown;
        }
        return;
    }
    if (offset > 9) return;
    // The background and pen 0 share one set of levels: in the analog mode a byte sets only some of them, and the
    // rest are those that either of the two was last given.
    const bool background = offset == 0;
    const std::size_t entry = background ? 0 : offset - 2;
    u8& red = video.red[entry];
    u8& green = video.green[entry];
    u8& blue = video.blue[entry];
    if (pc8801_state.analog_palette) {
        if (data & 0x40) {
            green = level(data & 7);
        } else {
            blue = level(data & 7);
            red = level(data >> 3 & 7);
        }
    } else {
        blue = data & 1 ? 0xFF : 0;
        red = data & 2 ? 0xFF : 0;
        green = data & 4 ? 0xFF : 0;
    }
    palette_set_color(background ? PEN_BACKGROUND : u32(entry), red, green, blue);
    std::ranges::fill(video.dirty_lines, 1);
}

// ---- The CRTC.

namespace {

void crtc_reset_parameter(int number, u8 data) {
    Crtc& crtc = video.crtc;
    const bool hires = pc8801_state.is_24khz;
    bool legal = false;
    switch (number) {
    case 0: legal = data == 0xCE; break;
    case 1: {
        const int lines = (data & 0x3F) == 0x13 ? 20 : (data & 0x3F) == 0x18 ? 25 : 0;
        legal = lines != 0;
        if (legal) {
            crtc.blink_rate = 8 * ((data >> 6) + 1);
            crtc.lines = lines;
        }
        break;
    }
    case 2: {
        const int expected = crtc.lines == 20 ? (hires ? 19 : 9) : (hires ? 15 : 7);
        legal = (data & 0x9F) == expected;
        if (legal) crtc.cursor_mode = (data & 0x60) >> 5;
        break;
    }
    case 3: legal = data == (crtc.lines == 20 ? (hires ? 56 : 0xBE) : (hires ? 88 : 0xDE)); break;
    default:
        legal = data == 0x13 || data == 0x53;
        if (legal) crtc.attribute_mode = data == 0x53;
        break;
    }
    if (!legal) logerror("pc8801:illegal crtc parameter%d 0x%.2x.\n", number, data);
}

} // namespace

void pc8801_crtc_write(Offset offset, u8 data) {
    Crtc& crtc = video.crtc;
    if (offset == 1) {
        if (data < 0x20) {
            crtc.display = false;
            crtc.state = RESET_0;
        } else if (data < 0x40) {
            // Like every command, it ends the parameters of one before it, where the chip as first described would
            // take the next ones as those parameters still.
            crtc.display = true;
            crtc.reverse = data & 1;
            crtc.state = IDLE;
        } else if (data < 0x60) {
            // Ignored as a command, it still ends the parameters of one before it, as above.
            crtc.state = IDLE;
        } else if (data < 0x80) {
            crtc.state = LIGHT_PEN_1;
        } else if (data < 0xA0) {
            crtc.cursor = data & 1;
            crtc.state = CURSOR_COLUMN;
        } else {
            logerror("pc8801:illegal crtc command 0x%.2x.\n", data);
        }
        return;
    }
    switch (crtc.state) {
    case CURSOR_COLUMN:
        crtc.cursor_column = data;
        crtc.state = CURSOR_ROW;
        break;
    case CURSOR_ROW:
        crtc.cursor_row = data;
        crtc.state = IDLE;
        break;
    default:
        if (crtc.state <= RESET_4) {
            crtc_reset_parameter(crtc.state, data);
            crtc.state = crtc.state == RESET_4 ? u8(RESET_DONE) : u8(crtc.state + 1);
        } else {
            logerror("pc8801:illegal crtc parameter 0x%.2x.\n", data);
        }
        break;
    }
}

u8 pc8801_crtc_read(Offset offset) {
    Crtc& crtc = video.crtc;
    if (offset == 1) return crtc.display ? 0x10 : 0;
    if (crtc.state == LIGHT_PEN_1)
        crtc.state = LIGHT_PEN_2;
    else if (crtc.state == LIGHT_PEN_2)
        crtc.state = IDLE;
    else
        logerror("pc8801:illegal light pen read\n");
    return 0xFF;
}

// ---- The DMA controller: a flip-flop takes each register's low byte, then its high one.

void pc8801_dmac_write(Offset offset, u8 data) {
    Dma& dma = video.dma;
    if (offset >= 8) {
        dma.mode = data;
        dma.flip_flop = false;
        return;
    }
    u16& target = offset & 1 ? dma.count[offset / 2] : dma.address[offset / 2];
    target = dma.flip_flop ? u16((target & 0x00FF) | data << 8) : u16((target & 0xFF00) | data);
    dma.flip_flop = !dma.flip_flop;
}

u8 pc8801_dmac_read(Offset offset) {
    Dma& dma = video.dma;
    if (offset > 8) return 0;
    if (offset == 8) return dma.mode;
    const u16 value = offset & 1 ? dma.count[offset / 2] : dma.address[offset / 2];
    const u8 data = dma.flip_flop ? u8(value >> 8) : u8(value);
    dma.flip_flop = !dma.flip_flop;
    return data;
}

// ---- Palette and frame.

void palette_init_pc8801(std::span<u16> color_table, std::span<const u8>) {
    for (u32 pen = 0; pen < 8; ++pen) palette_set_color(pen, 0, 0, 0);
    for (u32 i = 0; i < 8; ++i) palette_set_color(PEN_TEXT + i, i & 2 ? 0xFF : 0, i & 4 ? 0xFF : 0, i & 1 ? 0xFF : 0);
    palette_set_color(PEN_BACKGROUND, 0, 0, 0);
    palette_set_color(PEN_BLACK, 0, 0, 0);
    for (std::size_t i = 0; i < 8 && 2 * i + 1 < color_table.size(); ++i) {
        color_table[2 * i] = 0;
        color_table[2 * i + 1] = u16(PEN_TEXT + i);
        if (16 + 2 * i + 1 < color_table.size()) {
            color_table[16 + 2 * i] = u16(PEN_TEXT + i);
            color_table[16 + 2 * i + 1] = 0;
        }
    }
}

bool video_start_pc8801() {
    video.new_run = true;
    return true;
}

namespace {

/// On an indexed screen a layer's pens are the screen's: the text, where it has a dot, over the graphics, eight dots
/// at a time from `x` while they fit up to `last`. Returns the first dot left over.
int compose_eights(u16* out, const u16* text, const u16* graphics, int x, int last) {
    using Eight [[gnu::vector_size(16)]] = u16;
    for (; x + 7 <= last; x += 8) {
        Eight over, under;
        std::memcpy(&over, text + x, sizeof over);
        std::memcpy(&under, graphics + x, sizeof under);
        const Eight shown = over == 0 ? under : over;
        std::memcpy(out + x, &shown, sizeof shown);
    }
    return x;
}

} // namespace

void video_update_pc8801(Bitmap& bitmap, const Rect& clip) {
    Crtc& crtc = video.crtc;
    video.blink_counter = (video.blink_counter + 1) % (4 * crtc.blink_rate);
    if (video.full_redraw) {
        std::ranges::fill(video.changed, 1);
        for (Cell& cell : video.shown) cell.valid = false;
        video.text_key.reset();
        video.full_redraw = false;
    }
    draw_text();
    // Few cells change in a frame, so the marks are looked at eight at a time.
    static_assert(COLUMNS * UNITS % 8 == 0);
    std::vector<u8>& changed = video.changed;
    for (std::size_t first = 0; first < changed.size(); first += 8) {
        u64 eight;
        std::memcpy(&eight, &changed[first], sizeof eight);
        if (eight == 0) continue;
        for (std::size_t cell = first; cell < first + 8; ++cell) {
            if (!changed[cell]) continue;
            draw_graphics_cell(int(cell % COLUMNS), int(cell / COLUMNS));
            changed[cell] = 0;
        }
    }
    if (screen_blackenings() != video.blackenings) {
        video.blackenings = screen_blackenings();
        std::ranges::fill(video.dirty_lines, 1);
    }
    const Rect area = clip & Rect::sized(0, 0, video.width, video.height) & bitmap.bounds();
    if (area.empty()) return;
    std::array<u16, 18> pens{};
    bool pens_are_entries = true;
    for (std::size_t pen = 0; pen < pens.size(); ++pen) {
        pens[pen] = u16(Machine->pens[pen]);
        pens_are_entries &= pens[pen] == pen;
    }
    const bool whole_lines = area.min_x == 0 && area.max_x == video.width - 1;
    bool drawn = false;
    for (int y = area.min_y; y <= area.max_y; ++y) {
        u8& dirty = video.dirty_lines[std::size_t(y)];
        if (!dirty) continue;
        if (whole_lines) dirty = 0;
        drawn = true;
        const std::size_t start = std::size_t(y) * std::size_t(video.width);
        const u16* text = &video.text_layer[start];
        const u16* graphics = &video.graphics_layer[start];
        u16* out = bitmap.row(y);
        int x = area.min_x;
        if (pens_are_entries) x = compose_eights(out, text, graphics, x, area.max_x);
        for (; x <= area.max_x; ++x) out[x] = pens[text[x] ? text[x] : graphics[x]];
    }
    if (!drawn) screen_unchanged();
}

} // namespace pc8801
