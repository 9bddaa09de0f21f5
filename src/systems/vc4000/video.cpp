// The VC 4000's video chip: four objects with their duplicates, a background of ten bars, the score and the
// collisions between them, drawn a line at a time into the screen's bitmap.
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/memory.h"
#include "core/state.h"
#include "cpu/s2650/s2650.h"
#include "input/ports.h"
#include "systems/vc4000/machine.h"
#include "video/generic.h"
#include "video/palette.h"

#include <algorithm>

namespace vc4000 {
namespace {

constexpr int LINES = 312, HEIGHT = 256, WIDTH = 224, INTERRUPT_LINE = 280, VSYNC_LINE = 250;
constexpr int COLLISION_WIDTH = 160;

enum Register : Offset {
    OBJECT_SIZES = 0xC0,
    OBJECT_COLORS_01 = 0xC1,
    OBJECT_COLORS_23 = 0xC2,
    SCORE_CONTROL = 0xC3,
    COLORS = 0xC6,
    PITCH = 0xC7,
    SCORE_12 = 0xC8,
    SCORE_34 = 0xC9,
    BACKGROUND_COLLISIONS = 0xCA,
    OBJECT_COLLISIONS = 0xCB,
    PADDLE_1 = 0xCC,
    PADDLE_2 = 0xCD,
    BARS = 0x80,
    BAR_EXTENSIONS = 0xA8,
};

// Within an object's block
enum ObjectByte : Offset { X1 = 10, X2 = 11, Y1 = 12, Y2 = 13 };
constexpr Offset object_blocks[] = {0x00, 0x10, 0x20, 0x40};
constexpr u8 BACKGROUND_BIT = 0x10;
constexpr int OBJECT_PEN = 8;

/// 0 waits for the first copy, 1-10 draw its rows, 11 and 12 wait for a duplicate, 13-22 draw its rows, and 23
/// waits for the program to ask for more.
enum ObjectState {
    WAIT_FIRST = 0,
    FIRST_ROWS = 1,
    NEXT_DUPLICATE = 11,
    WAIT_DUPLICATE = 12,
    DUPLICATE_ROWS = 13,
    DONE = 23
};

struct Vc4000Object {
    int state = WAIT_FIRST;
    int row_line = 0;
    int size = 0;
    int wait = 0;
    bool complete = false;
};

struct Chip {
    std::array<u8, 256> reg{};
    int line = 0;
    u8 background_collisions = 0, object_collisions = 0;
    std::array<Vc4000Object, 4> objects{};
    std::array<u8, 400> collisions{}; ///< this line's: bits 0-3 the objects, bit 4 the background
    /// The pixels of this line that objects cover lie from `objects_left` up to `objects_right`: nothing collides
    /// outside them.
    int objects_left = 0, objects_right = 0;
    /// The processor's interrupt line, once cleared, stays so until the chip asserts it again: clearing it on each
    /// line changes nothing. A loaded state may have it asserted.
    bool interrupt_cleared = false;
} chip;

/// For a pixel's bits: which pairs of objects meet there, and which objects meet the background.
struct CollisionTables {
    std::array<u8, 32> objects{}, background{};
};

constexpr CollisionTables collision_tables = [] {
    CollisionTables tables;
    constexpr std::array<std::array<int, 3>, 6> pairs = {
        {{0, 1, 0x20}, {0, 2, 0x10}, {0, 3, 0x08}, {1, 2, 0x04}, {1, 3, 0x02}, {2, 3, 0x01}}};
    for (int v = 0; v < 32; ++v) {
        for (const auto& [a, b, bit] : pairs) {
            if ((v >> a & 1) && (v >> b & 1)) tables.objects[v] |= u8(bit);
        }
        for (int n = 0; n < 4; ++n) {
            if ((v & BACKGROUND_BIT) && (v >> n & 1)) tables.background[v] |= u8(0x80 >> n);
        }
    }
    return tables;
}();

// Segments a to g of 0-9
constexpr u8 digit_segments[16] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

struct Segment {
    int first_row, last_row, first_column, last_column;
};
constexpr Segment segments[7] = {
    {0, 1, 2, 9}, {2, 8, 10, 11}, {11, 17, 10, 11}, {18, 19, 2, 9}, {11, 17, 0, 1}, {2, 8, 0, 1}, {9, 10, 2, 9},
};

constexpr Rgb colors[16] = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
                            0xFFFFFF, 0x00FFFF, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFF0000, 0x000000};

u16 pen(int entry) { return u16(Machine->pens[entry & 15]); }

void fill(u16* row, int x, int width, u16 color) {
    const int left = std::max(x, 0), right = std::min(x + width, WIDTH);
    if (left < right) std::fill(row + left, row + right, color);
}

int block_width(int bar, int row_in_bar, u8 extension) {
    const int part = row_in_bar < 2 ? 0 : row_in_bar < 11 ? 1 : 2;
    if (extension >> (part + (bar % 2 == 0 ? 0 : 3)) & 1) return 8;
    switch (extension >> 6) {
    case 1: return 2;
    case 3: return 4;
    default: return 1;
    }
}

void draw_background(u16* row) {
    const int y = chip.line - 20;
    if (y < 0 || y >= 200) return;
    const int bar = y / 20, row_in_bar = y % 20;
    const int half = 2 * bar + (row_in_bar >= 2 ? 1 : 0);
    const int width = block_width(bar, row_in_bar, chip.reg[BAR_EXTENSIONS + half / 4]);
    const int blocks = chip.reg[BARS + 2 * half] << 8 | chip.reg[BARS + 2 * half + 1];
    if (blocks == 0) return;
    const u16 color = pen(chip.reg[COLORS] >> 4 & 7);
    for (int i = 0; i < 16; ++i) {
        if (!(blocks >> (15 - i) & 1)) continue;
        const int x = 30 + 8 * i;
        if (row) fill(row, x, width, color);
        for (int j = x; j < x + width; ++j) chip.collisions[j] |= BACKGROUND_BIT;
    }
}

int object_color(int n) {
    const u8 colors_of_pair = chip.reg[n < 2 ? OBJECT_COLORS_01 : OBJECT_COLORS_23];
    return n % 2 == 0 ? colors_of_pair >> 3 & 7 : colors_of_pair & 7;
}

void draw_object_row(int n, u16* row, u8 shape, int x) {
    Vc4000Object& object = chip.objects[n];
    if (!row || x >= WIDTH) return;
    const u16 color = pen(OBJECT_PEN + object_color(n));
    for (int bit = 0; bit < 8; ++bit) {
        if (!(shape >> (7 - bit) & 1)) continue;
        const int left = x + bit * object.size;
        fill(row, left, object.size, color);
        for (int i = left; i < left + object.size; ++i) chip.collisions[i] |= u8(1 << n);
        chip.objects_left = std::min(chip.objects_left, left);
        chip.objects_right = std::max(chip.objects_right, left + object.size);
    }
}

/// One line of an object: its rows in turn, each `size` lines high, then its duplicates.
void run_object(int n, u16* row) {
    Vc4000Object& object = chip.objects[n];
    const u8* block = &chip.reg[object_blocks[n]];
    if (chip.line == 0) {
        object.state = block[Y1] != 0 ? WAIT_FIRST : NEXT_DUPLICATE;
        object.wait = block[Y1];
        object.row_line = 0;
        object.complete = false;
    }
    if (chip.line > INTERRUPT_LINE) return;
    if (object.state == WAIT_FIRST) {
        // A first copy called off while it waits passes to the duplicates from the next line on.
        if (block[Y1] == 0) {
            object.state = NEXT_DUPLICATE;
            return;
        }
        if (object.wait != 0) {
            --object.wait;
            return;
        }
        object.state = FIRST_ROWS;
    }
    if (object.state == NEXT_DUPLICATE) {
        if (block[Y2] == 0) {
            object.complete = true;
            object.state = DONE;
            return;
        }
        object.wait = block[Y2];
        object.row_line = 0;
        object.state = WAIT_DUPLICATE;
    }
    if (object.state == WAIT_DUPLICATE) {
        if (object.wait != 0) {
            --object.wait;
            return;
        }
        object.state = DUPLICATE_ROWS;
    }
    if (object.state == DONE) {
        if (!object.complete) object.state = NEXT_DUPLICATE;
        return;
    }
    const bool first = object.state < NEXT_DUPLICATE;
    const int shape_row = object.state - (first ? FIRST_ROWS : DUPLICATE_ROWS);
    draw_object_row(n, row, block[shape_row], block[first ? X1 : X2]);
    if (++object.row_line < object.size) return;
    object.row_line = 0;
    if (++object.state == DONE) object.complete = true;
}

void draw_score(u16* row) {
    const int top = chip.reg[SCORE_CONTROL] & 1 ? 200 : 20;
    const int r = chip.line - top;
    if (!row || r < 0 || r >= 20) return;
    const bool split = chip.reg[SCORE_CONTROL] & 2;
    const std::array<int, 4> xs = split ? std::array{54, 70, 106, 122} : std::array{64, 80, 96, 112};
    const std::array<int, 4> digits = {chip.reg[SCORE_12] >> 4, chip.reg[SCORE_12] & 15, chip.reg[SCORE_34] >> 4,
                                       chip.reg[SCORE_34] & 15};
    const u16 color = pen((chip.reg[COLORS] >> 4 & 7) ^ 7);
    for (int d = 0; d < 4; ++d) {
        for (int s = 0; s < 7; ++s) {
            const Segment& segment = segments[s];
            if (!(digit_segments[digits[d]] >> s & 1) || r < segment.first_row || r > segment.last_row) continue;
            fill(row, xs[d] + segment.first_column, segment.last_column - segment.first_column + 1, color);
        }
    }
}

u8 paddle(int low_bit) {
    const u16 directions = readinputport(7) >> low_bit;
    int value = 102;
    if (!s2650_get_flag()) {
        if (directions & 1) value = 20;
        if (directions & 2) value = 225;
    } else {
        if (directions & 4) value = 225;
        if (directions & 8) value = 20;
    }
    return u8(value);
}

} // namespace

u8 vc4000_video_r(Offset offset) {
    switch (offset) {
    case BACKGROUND_COLLISIONS: {
        u8 value = chip.background_collisions;
        for (int n = 0; n < 4; ++n) {
            if (chip.objects[n].complete) value |= u8(8 >> n);
        }
        return value;
    }
    case OBJECT_COLLISIONS: return (chip.reg[OBJECT_COLLISIONS] & 0xC0) | chip.object_collisions;
    case PADDLE_1: return paddle(0);
    case PADDLE_2: return paddle(4);
    default: return chip.reg[offset & 0xFF];
    }
}

void vc4000_video_w(Offset offset, u8 data) {
    offset &= 0xFF;
    if (offset == OBJECT_SIZES) {
        for (int n = 0; n < 4; ++n) chip.objects[n].size = 1 << (data >> 2 * n & 3);
        return;
    }
    chip.reg[offset] = data;
    switch (offset) {
    case PITCH: return vc4000_soundport_w(0, data);
    case BACKGROUND_COLLISIONS: chip.background_collisions = data; return;
    case OBJECT_COLLISIONS: chip.object_collisions = data; return;
    default: break;
    }
    // Moving the duplicates asks for more of them.
    constexpr int object_of_block[5] = {0, 1, 2, -1, 3};
    const int within = offset & 0x0F, n = offset < 0x50 ? object_of_block[offset >> 4] : -1;
    if (n >= 0 && (within == X2 || within == Y2)) chip.objects[n].complete = false;
}

u8 vc4000_vsync_r(Offset) { return chip.line >= VSYNC_LINE ? 0x80 : 0; }

void vc4000_video_line() {
    chip.collisions.fill(0);
    chip.objects_left = COLLISION_WIDTH;
    chip.objects_right = 0;
    chip.line = (chip.line + 1) % LINES;
    if (chip.line == 0) chip.background_collisions = chip.object_collisions = 0;
    u16* row = chip.line < HEIGHT ? tmpbitmap.row(chip.line) : nullptr;
    if (row) fill(row, 0, WIDTH, pen(chip.reg[COLORS] & 7));
    draw_background(row);
    for (int n = 0; n < 4; ++n) run_object(n, row);
    u8 background_collisions = 0, object_collisions = 0;
    for (int x = chip.objects_left; x < std::min(chip.objects_right, COLLISION_WIDTH); ++x) {
        background_collisions |= collision_tables.background[chip.collisions[x]];
        object_collisions |= collision_tables.objects[chip.collisions[x]];
    }
    chip.background_collisions |= background_collisions;
    chip.object_collisions |= object_collisions;
    draw_score(row);
    if (chip.line == INTERRUPT_LINE) {
        cpu_set_irq_line_and_vector(0, S2650_IRQ_LINE, ASSERT_LINE, 3);
        chip.interrupt_cleared = false;
    } else if (!chip.interrupt_cleared) {
        cpu_set_irq_line(0, S2650_IRQ_LINE, CLEAR_LINE);
        chip.interrupt_cleared = true;
    }
}

namespace {

/// A row of the chip's registers: the routine sees the offset from the row's start.
template <Offset start> u8 video_r(Offset offset) { return vc4000_video_r(start + offset); }
template <Offset start> void video_w(Offset offset, u8 data) { vc4000_video_w(start + offset, data); }

/// The runs of the chip's memory between its registers are then banks on `chip.reg`, which the page cache serves, so
/// that the processor's loads and stores there take no routine; the registers keep theirs. The banks are installed
/// here rather than named in the maps, which would add them to a saved state and change its form.
void reach_memory_through_banks() {
    enum Bank { READ_BANK = 1, WRITE_BANK, UPPER_BANK };
    constexpr Offset page = 0x1F00, write_bank_start = 0x4E, upper_bank_start = 0xCE;
    install_mem_read_handler(0, page, page + 0xC9, bank_handler(READ_BANK));
    install_mem_read_handler(0, page + 0xCA, page + 0xCD, video_r<0xCA>);
    install_mem_read_handler(0, page + upper_bank_start, page + 0xFF, bank_handler(UPPER_BANK));
    install_mem_write_handler(0, page, page + write_bank_start - 1, video_w<0x00>);
    install_mem_write_handler(0, page + write_bank_start, page + 0xBF, bank_handler(WRITE_BANK));
    install_mem_write_handler(0, page + 0xC0, page + upper_bank_start - 1, video_w<0xC0>);
    install_mem_write_handler(0, page + upper_bank_start, page + 0xFF, bank_handler(UPPER_BANK));
    cpu_setbank(READ_BANK, chip.reg);
    cpu_setbank(WRITE_BANK, chip.reg, write_bank_start);
    cpu_setbank(UPPER_BANK, chip.reg, upper_bank_start);
}

} // namespace

void palette_init_vc4000(std::span<u16>, std::span<const u8>) { palette_set_colors(0, colors); }

/// The chip keeps its registers and objects over a reset; only a new run starts them afresh.
bool video_start_vc4000() {
    chip = {};
    reach_memory_through_banks();
    state_save_register_func_postload([] { chip.interrupt_cleared = false; });
    return video_start_generic_bitmapped();
}

} // namespace vc4000
