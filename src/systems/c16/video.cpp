// The TED 7360's video half, its three timers and its interrupts: text in plain, multicolour and extended colour
// modes with a cursor and flashing characters, and high-resolution and multicolour bitmaps, in 128 colours. Lines
// are drawn when a register that changes the picture is about to change, when the raster is read or matches its
// compare value, and at the end of the frame.
#include "core/machine.h"
#include "core/machine_description.h"
#include "core/timer.h"
#include "media/indicators.h"
#include "systems/c16/c16.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace c16 {
namespace {

constexpr int WIDTH = 336, HEIGHT = 216;
constexpr int FIRST_LINE = 40; ///< the raster line that the picture's top row shows
constexpr int COMPARE_OFFSET = 45;

enum Register : u8 {
    TIMER_1_LOW,
    CONTROL_1 = 0x06,
    CONTROL_2,
    KEYBOARD,
    IRQ_FLAGS,
    IRQ_ENABLE,
    RASTER_COMPARE,
    CURSOR_HIGH,
    CURSOR_LOW,
    SOUND_FIRST = 0x0E,
    SOUND_LAST = 0x12,
    CHARACTERS = 0x13,
    MATRIX,
    BACKGROUND_0,
    BORDER = 0x19,
    RASTER_HIGH = 0x1C,
    RASTER_LOW,
    HORIZONTAL,
    FLASH,
};

// Register 6 and 7.
constexpr u8 ROWS_25 = 0x08, DISPLAY_ON = 0x10, BITMAP_MODE = 0x20, EXTENDED_COLOR = 0x40;
constexpr u8 COLUMNS_40 = 0x08, MULTICOLOR = 0x10, REVERSE_OFF = 0x80;
// Register 0x12.
constexpr u8 CHARACTERS_FROM_ROM = 0x04;
// Interrupt flags.
constexpr u8 RASTER_IRQ = 0x02, TIMER_1_IRQ = 0x08, TIMER_2_IRQ = 0x10, TIMER_3_IRQ = 0x40, IRQ_MASK = 0x5E,
             ASSERTED = 0x80;
constexpr u8 TIMER_IRQS[3] = {TIMER_1_IRQ, TIMER_2_IRQ, TIMER_3_IRQ};

struct TedTimer {
    Timer timer;
    bool running = false;
    int latched = 0xFFFF; ///< what a stopped timer reads
};

/// A cell's four pixels for each nibble of its pattern, for each attribute of one text mode.
struct TextQuads {
    std::array<std::array<std::array<u16, 4>, 16>, 256> quads{};
    std::array<bool, 256> known{};
};

struct Ted {
    TedConfig config;
    std::array<u8, 32> registers{};
    int lines = 312;
    double timer_clock = 886'723;
    int line = 0, lastline = 0;
    double line_start = 0;
    int chargen = 0, bitmap = 0, matrix = 0;
    int y_begin = 0, y_end = 0, x_begin = 0, x_end = 0;
    std::array<TedTimer, 3> timers{};
    bool flash = false;
    std::vector<u16> picture; ///< of the screen, copied to it once a frame
    /// What the screen was last given: a frame with the same picture and status lines is not given again.
    struct Shown {
        std::vector<u16> picture;
        Rect clip{};
        const Bitmap* bitmap = nullptr;
        u32 blackenings = 0;
        std::array<std::string, 4> status;
        bool operator==(const Shown&) const = default;
    } shown;
    std::array<u16, 128> pens{};
    std::array<TextQuads, 3> text_quads{};
};

Ted ted;

// clang-format off
constexpr u8 ted7360_palette[128 * 3] = {
    6,1,3, 43,43,43, 103,14,15, 0,63,66, 87,0,109, 0,78,0, 25,28,148, 56,56,0,
    86,32,0, 75,40,0, 22,72,0, 105,7,47, 0,70,38, 6,42,128, 42,20,155, 11,73,0,
    0,3,2, 61,61,61, 117,30,32, 0,80,79, 106,16,120, 4,92,0, 42,42,163, 76,71,0,
    105,47,0, 89,56,0, 38,86,0, 117,21,65, 0,88,61, 21,61,143, 57,34,174, 25,89,0,
    0,3,4, 66,66,66, 123,40,32, 2,86,89, 111,26,130, 10,101,9, 48,52,167, 80,81,0,
    110,54,0, 101,64,0, 44,92,0, 125,30,69, 1,97,69, 28,69,153, 66,45,173, 29,98,0,
    5,0,2, 86,85,90, 144,60,59, 23,109,114, 135,45,153, 31,123,21, 70,73,193, 102,99,0,
    132,76,13, 115,85,0, 64,114,0, 145,51,94, 25,116,92, 50,89,174, 89,63,195, 50,118,0,
    2,1,6, 132,126,133, 187,103,104, 69,150,150, 175,88,195, 74,167,62, 115,115,236, 146,141,17,
    175,120,50, 161,128,32, 108,158,18, 186,95,137, 70,159,131, 97,133,221, 132,108,239, 93,163,41,
    2,0,10, 178,172,179, 233,146,146, 108,195,193, 217,134,240, 121,209,118, 157,161,255, 189,190,64,
    220,162,97, 209,169,76, 147,200,61, 233,138,177, 111,205,171, 138,180,255, 178,154,255, 136,203,89,
    2,0,10, 199,202,201, 255,172,172, 133,216,224, 243,156,255, 146,234,138, 183,186,255, 214,211,91,
    243,190,121, 230,197,101, 176,224,87, 255,164,207, 137,229,200, 164,202,255, 202,179,255, 162,229,122,
    1,1,1, 255,255,255, 255,246,242, 209,255,255, 255,233,255, 219,255,211, 253,255,255, 255,255,163,
    255,255,193, 255,255,178, 252,255,162, 255,238,255, 209,255,255, 235,255,255, 255,248,255, 237,255,188,
};
// clang-format on

u16 pen(int color) { return ted.pens[color & 0x7F]; }
u16 background(int index) { return pen(ted.registers[BACKGROUND_0 + index]); }

// ---- Interrupts.

void request_interrupt(u8 flag) {
    u8& flags = ted.registers[IRQ_FLAGS];
    flags |= flag;
    if ((flags & ted.registers[IRQ_ENABLE] & IRQ_MASK) && !(flags & ASSERTED)) {
        flags |= ASSERTED;
        c16_interrupt(true);
    }
}

void acknowledge(u8 flag) {
    u8& flags = ted.registers[IRQ_FLAGS];
    flags &= ~flag;
    if ((flags & ASSERTED) && !(flags & ted.registers[IRQ_ENABLE] & IRQ_MASK)) {
        flags &= ~ASSERTED;
        c16_interrupt(false);
    }
}

// ---- Timers.

int count_of(int which) {
    const TedTimer& timer = ted.timers[which];
    if (!timer.running) return timer.latched;
    return std::clamp(int(timer_timeleft(timer.timer) * ted.timer_clock), 0, 0xFFFF);
}

void start_timer(int which, int count) {
    TedTimer& timer = ted.timers[which];
    timer.running = true;
    timer_adjust(timer.timer, (count == 0 ? 0x10000 : count) / ted.timer_clock, which);
}

void timer_expired(int which) {
    // Timer 1 reloads from its registers, the others count on from 65,536.
    const int count = which == 0 ? ted.registers[0] | ted.registers[1] << 8 : 0;
    start_timer(which, count);
    request_interrupt(TIMER_IRQS[which]);
}

// ---- Drawing.

/// The picture is WIDTH by HEIGHT whenever anything is drawn.
constexpr int row_width() { return WIDTH; }

/// Rows `first` up to `limit`, from pixel `from` up to `to`; four pixels a store, as the border is much of what is
/// drawn and a plain loop stores a pixel at a time.
void fill(int first, int limit, int from, int to, u16 color) {
    to = std::min(to, row_width());
    const u64 four = color * 0x0001000100010001ULL;
    for (int row = first; row < limit; ++row) {
        u16* pixels = ted.picture.data() + row * WIDTH;
        int x = from;
        for (; x + 4 <= to; x += 4) std::memcpy(pixels + x, &four, sizeof four);
        for (; x < to; ++x) pixels[x] = color;
    }
}

/// Eight pixels from x, or four double ones; what lies past the line is left out.
void put_pattern(u16* pixels, int x, u8 pattern, bool multicolor, const std::array<u16, 4>& colors) {
    const int width = row_width();
    for (int i = 0; i < 8 && x + i < width; ++i)
        pixels[x + i] = multicolor ? colors[(pattern >> (6 - (i & ~1))) & 3] : colors[(pattern >> (7 - i)) & 1];
}

/// A cell's four pixels for each nibble of its pattern.
using Quads = std::array<std::array<u16, 4>, 16>;

Quads quads_of(bool multicolor, const std::array<u16, 4>& colors) {
    Quads quads{};
    for (int nibble = 0; nibble < 16; ++nibble) {
        if (multicolor)
            quads[nibble] = {colors[nibble >> 2], colors[nibble >> 2], colors[nibble & 3], colors[nibble & 3]};
        else
            quads[nibble] = {colors[nibble >> 3 & 1], colors[nibble >> 2 & 1], colors[nibble >> 1 & 1],
                             colors[nibble & 1]};
    }
    return quads;
}

/// A cell's line that lies wholly within the picture.
void put_whole_quads(u16* pixels, u8 pattern, const Quads& quads) {
    std::copy_n(quads[pattern >> 4].begin(), 4, pixels);
    std::copy_n(quads[pattern & 15].begin(), 4, pixels + 4);
}

void put_quads(u16* pixels, int x, u8 pattern, const Quads& quads) {
    if (x + 8 <= row_width()) return put_whole_quads(pixels + x, pattern, quads);
    std::array<u16, 8> cut{};
    std::copy_n(quads[pattern >> 4].begin(), 4, cut.begin());
    std::copy_n(quads[pattern & 15].begin(), 4, cut.begin() + 4);
    if (x < row_width()) std::copy_n(cut.begin(), row_width() - x, pixels + x);
}

/// 2 KB of the RAM or the ROMs from `base`, a multiple of 1 KB, read without a call where they are plain memory.
struct Window {
    Offset base = 0;
    bool rom = false;
    std::array<const u8*, 2> blocks{};

    Window(Offset start, bool from_rom) : base(start), rom(from_rom) {
        const auto block_of = from_rom ? ted.config.rom_block : ted.config.ram_block;
        for (int n = 0; n < 2; ++n) {
            const std::span<const u8> block = block_of ? block_of(int((start >> 10) + n) & 63) : std::span<const u8>();
            blocks[n] = block.size() >= 0x400 ? block.data() : nullptr;
        }
    }

    /// The `count` bytes from `address` (of 16 bits), if they lie in one of the blocks, else null.
    const u8* bytes(Offset address, Offset count = 8) const {
        const Offset index = (address - base) & 0xFFFF;
        const u8* block = index < 0x800 ? blocks[index >> 10] : nullptr;
        return block && (index & 0x3FF) + count <= 0x400 ? block + (index & 0x3FF) : nullptr;
    }

    u8 operator[](Offset address) const {
        if (const u8* byte = bytes(address)) return *byte;
        return rom ? ted.config.dma_read_rom(address) : ted.config.dma_read(address);
    }
};

Window character_set() { return Window(ted.chargen, ted.registers[SOUND_LAST] & CHARACTERS_FROM_ROM); }

/// A character's eight lines, from plain memory where they lie in it, else fetched here.
struct Glyph {
    std::array<u8, 8> fetched{};
    const u8* lines;

    Glyph(const Window& characters, int code) {
        const Offset address = (ted.chargen + 8 * code) & 0xFFFF;
        lines = characters.bytes(address);
        if (lines) return;
        for (int line = 0; line < 8; ++line) fetched[line] = characters[(address + line) & 0xFFFF];
        lines = fetched.data();
    }
    Glyph(const Glyph&) = delete;
    u8 operator[](int line) const { return lines[line]; }
};

/// The colours of the text modes by attribute, as the background registers stand.
enum TextKind { NORMAL_TEXT, REVERSE_TEXT, MULTICOLOR_TEXT };

[[gnu::noinline]] void make_text_quads(TextKind kind, u8 attribute) {
    TextQuads& cache = ted.text_quads[kind];
    cache.known[attribute] = true;
    switch (kind) {
    case NORMAL_TEXT: cache.quads[attribute] = quads_of(false, {background(0), pen(attribute)}); break;
    case REVERSE_TEXT: cache.quads[attribute] = quads_of(false, {pen(attribute), background(0)}); break;
    case MULTICOLOR_TEXT:
        cache.quads[attribute] = quads_of(true, {background(0), background(1), background(2), pen(attribute & 0x77)});
        break;
    }
}

/// Made when first needed: a cell looks its colours up without a call.
const Quads& text_quads(TextKind kind, u8 attribute) {
    TextQuads& cache = ted.text_quads[kind];
    if (!cache.known[attribute]) make_text_quads(kind, attribute);
    return cache.quads[attribute];
}

void forget_text_quads() {
    for (TextQuads& cache : ted.text_quads) cache.known = {};
}

/// Display rows `first` to `limit`, all of one character row that starts `offset` lines above `first`: each cell's
/// code and attribute once, then its pattern on each row.
void draw_band(int first, int limit, int offset) {
    const int m0 = (offset >> 3) * 40, first_line = offset & 7;
    const u8 control_1 = ted.registers[CONTROL_1], control_2 = ted.registers[CONTROL_2];
    const int cursor = (ted.registers[CURSOR_HIGH] << 8 | ted.registers[CURSOR_LOW]) & 0x3FF;
    const Window matrix(ted.matrix, false), characters = character_set();
    // The row's screen codes and attributes, each in one piece where they lie in plain memory.
    const int cells = std::max(0, (ted.x_end - ted.x_begin + 7) / 8);
    const u8* codes = matrix.bytes(((ted.matrix | 0x400) + m0) & 0xFFFF, cells);
    const u8* attributes = matrix.bytes((ted.matrix + m0) & 0xFFFF, cells);
    for (int x = ted.x_begin + 8, cell = 0; x < ted.x_end + 8; x += 8, ++cell) {
        const int m = m0 + cell;
        const u8 s = codes ? codes[cell] : matrix[((ted.matrix | 0x400) + m) & 0xFFFF];
        const u8 a = attributes ? attributes[cell] : matrix[(ted.matrix + m) & 0xFFFF];
        if (control_1 & (BITMAP_MODE | EXTENDED_COLOR)) {
            for (int row = first, line = first_line; row < limit; ++row, ++line) {
                u16* pixels = ted.picture.data() + row * WIDTH;
                if (control_1 & BITMAP_MODE) {
                    const u16 color_a = pen((s >> 4) | (a & 7) << 4), color_b = pen((s & 0x0F) | (a & 0x70));
                    const u8 pattern = ted.config.dma_read((ted.bitmap + 8 * m + line) & 0xFFFF);
                    if (control_2 & MULTICOLOR)
                        put_pattern(pixels, x, pattern, true, {background(0), color_a, color_b, background(1)});
                    else
                        put_pattern(pixels, x, pattern, false, {color_b, color_a});
                } else {
                    put_pattern(pixels, x, Glyph(characters, s & 0x3F)[line], false, {background(s >> 6), pen(a)});
                }
            }
            continue;
        }
        // The text modes: a character, or for the cursor and flashing characters a solid cell.
        const Quads* quads = nullptr;
        int code = s, solid = -1;
        if (control_2 & MULTICOLOR) {
            quads = &text_quads(a & 0x08 ? MULTICOLOR_TEXT : NORMAL_TEXT, a);
        } else if (ted.flash && m == cursor) {
            quads = &text_quads(NORMAL_TEXT, a);
            solid = 0xFF;
        } else if ((control_2 & REVERSE_OFF) || !(s & 0x80)) {
            quads = &text_quads(NORMAL_TEXT, a);
            if (ted.flash && (a & 0x80)) solid = 0;
        } else {
            quads = &text_quads(REVERSE_TEXT, a);
            code = s & 0x7F;
            if (ted.flash && (a & 0x80)) solid = 0;
        }
        u16* pixels = ted.picture.data() + first * WIDTH;
        if (solid >= 0) {
            for (int row = first; row < limit; ++row, pixels += WIDTH) put_quads(pixels, x, u8(solid), *quads);
            continue;
        }
        const Glyph glyph(characters, code);
        if (x + 8 <= row_width()) { // the whole cell, with the line's end tested once
            for (int row = first, line = first_line; row < limit; ++row, ++line, pixels += WIDTH)
                put_whole_quads(pixels + x, glyph[line], *quads);
            continue;
        }
        for (int row = first, line = first_line; row < limit; ++row, ++line, pixels += WIDTH)
            put_quads(pixels, x, glyph[line], *quads);
    }
    const bool columns_40 = control_2 & COLUMNS_40;
    const u16 border = pen(ted.registers[BORDER]);
    fill(first, limit, 0, columns_40 ? 8 : 15, border);
    fill(first, limit, columns_40 ? 328 : 319, WIDTH, border);
}

/// Raster lines from `first` up to, not including, `limit`. They are drawn in a frame that the display skips as well:
/// the TED's frame of 312 or 261 lines does not end with the machine's, so the lines that one frame leaves undrawn
/// would still hold an older picture when the next frame is shown, a band of it across the new one.
void draw_lines(int first, int limit) {
    ted.lastline = limit;
    if (ted.picture.empty()) return;
    const int start = std::max(first - FIRST_LINE, 0), end = std::min(limit - FIRST_LINE, HEIGHT);
    if (end <= start) return;
    const u8 control_1 = ted.registers[CONTROL_1];
    if (!(control_1 & DISPLAY_ON)) {
        fill(start, end, 0, WIDTH, pen(0));
        return;
    }
    const u16 border = pen(ted.registers[BORDER]);
    const int skip = control_1 & ROWS_25 ? 8 : control_1 & 7;
    for (int row = start; row < end;) {
        const int offset = row - ted.y_begin - skip;
        if (row < ted.y_begin + 8 || row >= ted.y_end + 8 || offset < 0) {
            fill(row, row + 1, 0, WIDTH, border);
            ++row;
            continue;
        }
        const int band_end = std::min({end, ted.y_end + 8, row + 8 - (offset & 7)});
        draw_band(row, band_end, offset);
        row = band_end;
    }
}

void catch_up() { draw_lines(ted.lastline, ted.line); }

void derive_character_base() {
    const bool plain_text =
        !(ted.registers[CONTROL_2] & (REVERSE_OFF | MULTICOLOR)) && !(ted.registers[CONTROL_1] & BITMAP_MODE);
    ted.chargen = (ted.registers[CHARACTERS] & (plain_text ? 0xFC : 0xF8)) << 8;
}

int horizontal_position() {
    const double frame_rate = ted.config.pal ? 50 : 60;
    return int(std::trunc((timer_get_time() - ted.line_start) * ted.lines * frame_rate * 456 + 0.5));
}

void palette_init_ted7360(std::span<u16>, std::span<const u8>) { palette_set_colors(0, ted7360_palette); }

bool video_start_ted7360() {
    ted.picture.assign(WIDTH * HEIGHT, 0);
    for (int i = 0; i < 128; ++i) ted.pens[i] = u16(palette_get_pen(i));
    forget_text_quads();
    return true;
}

void video_stop_ted7360() { ted.picture = {}; }

void video_update_ted7360(Bitmap& bitmap, const Rect& clip) {
    Ted::Shown& shown = ted.shown;
    std::array<std::string, 4> status = c16_status_lines();
    if (shown.picture == ted.picture && shown.clip == clip && shown.bitmap == &bitmap &&
        shown.blackenings == screen_blackenings() && shown.status == status)
        return screen_unchanged();
    shown.picture = ted.picture;
    shown.clip = clip;
    shown.bitmap = &bitmap;
    shown.blackenings = screen_blackenings();
    shown.status = std::move(status);
    if (!ted.picture.empty()) {
        const Rect area = clip & Rect::sized(0, 0, WIDTH, HEIGHT) & bitmap.bounds();
        with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
            for (int y = area.min_y; y <= area.max_y; ++y)
                std::copy(ted.picture.begin() + y * WIDTH + area.min_x,
                          ted.picture.begin() + y * WIDTH + area.max_x + 1, bitmap.row<Pixel>(y) + area.min_x);
        });
    }
    // A status line holds 69 characters, as the chip's buffer of 70 bytes does.
    status_text_draw(bitmap, shown.status, 69);
}

} // namespace

void ted7360_init(const TedConfig& config) {
    ted = {.config = config, .lines = config.pal ? 312 : 261, .timer_clock = config.pal ? 886'723.0 : 894'886.0};
    for (TedTimer& timer : ted.timers) timer.timer = timer_alloc(timer_expired, TimerLife::run);
}

void ted7360_set_dma(u8 (*dma_read)(Offset address), std::span<const u8> (*ram_block)(int block)) {
    ted.config.dma_read = dma_read;
    ted.config.ram_block = ram_block;
}

void ted7360_port_w(Offset offset, u8 data) {
    const int number = offset & 0x1F;
    u8& stored = ted.registers[number];
    if (number >= SOUND_FIRST && number <= SOUND_LAST) ted7360_soundport_w(number, data);
    switch (number) {
    case 0x00:
    case 0x02:
    case 0x04: {
        const int which = number / 2;
        stored = data;
        TedTimer& timer = ted.timers[which];
        if (timer.running) {
            const int count = count_of(which);
            ted.registers[number + 1] = u8(count >> 8);
            timer.latched = (count & 0xFF00) | data;
            timer.running = false;
            timer_adjust(timer.timer, TIME_NEVER);
        }
        return;
    }
    case 0x01:
    case 0x03:
    case 0x05:
        stored = data;
        start_timer(number / 2, ted.registers[number - 1] | data << 8);
        return;
    case KEYBOARD: stored = c16_read_keyboard(data); return;
    case IRQ_FLAGS:
        for (const u8 flag : {TIMER_1_IRQ, TIMER_2_IRQ, TIMER_3_IRQ, RASTER_IRQ})
            if (data & flag) acknowledge(flag);
        return;
    case IRQ_ENABLE:
        stored = data | 0xA0;
        // A request that is pending when its source is enabled raises the line now, rather than waiting for a
        // request to come after it: the line stands for the pending requests that are enabled.
        request_interrupt(0);
        return;
    default: break;
    }
    if (stored == data) return;
    const bool visible = number == CONTROL_1 || number == CONTROL_2 || (number >= RASTER_COMPARE && number <= 0x0D) ||
                         (number >= SOUND_LAST && number <= BORDER);
    if (visible) catch_up();
    stored = data;
    switch (number) {
    case CONTROL_1:
        ted.y_begin = data & ROWS_25 ? 0 : 4;
        ted.y_end = data & ROWS_25 ? 200 : 196;
        derive_character_base();
        break;
    case CONTROL_2:
        ted.x_begin = data & COLUMNS_40 ? 0 : data & 7;
        ted.x_end = data & COLUMNS_40 ? 320 : 320 | (data & 7);
        derive_character_base();
        break;
    case CURSOR_HIGH: stored = data | 0xFC; break;
    case SOUND_LAST:
        ted.bitmap = (data & 0x38) << 10;
        derive_character_base();
        break;
    case CHARACTERS: derive_character_base(); break;
    case BACKGROUND_0:
    case BACKGROUND_0 + 1:
    case BACKGROUND_0 + 2: forget_text_quads(); break;
    case MATRIX: ted.matrix = (data & 0xF8) << 8; break;
    default: break;
    }
}

u8 ted7360_port_r(Offset offset) {
    const int number = offset & 0x1F;
    const u8 stored = ted.registers[number];
    switch (number) {
    case 0x00:
    case 0x02:
    case 0x04: return u8(count_of(number / 2));
    case 0x01:
    case 0x03:
    case 0x05: return u8(count_of(number / 2) >> 8);
    case CONTROL_2: return u8((stored & ~0x40) | (ted.config.pal ? 0 : 0x40));
    case IRQ_FLAGS: return stored | 1;
    case CHARACTERS: return u8((stored & ~1) | (c16_roms_visible() ? 1 : 0));
    case RASTER_HIGH: {
        catch_up();
        const int raster = (ted.lines + ted.line - COMPARE_OFFSET) % ted.lines;
        return u8(raster >> 8 | 0xFE);
    }
    case RASTER_LOW: {
        catch_up();
        return u8((ted.lines + ted.line - COMPARE_OFFSET) % ted.lines);
    }
    case HORIZONTAL: return u8(horizontal_position() / 2);
    case FLASH: return u8((ted.line & 7) << 4 | (stored & 0x0F));
    default: return stored;
    }
}

void ted7360_raster_interrupt() {
    ++ted.line;
    ted.line_start = timer_get_time();
    if (ted.line >= ted.lines) {
        ted.line = 0;
        draw_lines(ted.lastline, ted.lines);
        ted.lastline = 0;
    }
    const int compare = (ted.registers[IRQ_ENABLE] & 1) << 8 | ted.registers[RASTER_COMPARE];
    if (ted.line == (compare + COMPARE_OFFSET) % ted.lines) {
        catch_up();
        request_interrupt(RASTER_IRQ);
    }
}

void ted7360_frame_interrupt() {
    u8& counter = ted.registers[FLASH];
    if ((counter & 0x0F) > 14) {
        ted.flash = !ted.flash;
        counter &= 0xF0;
    } else {
        ++counter;
    }
}

void mdrv_ted7360(MachineDescription& machine) {
    machine.set_screen(WIDTH, HEIGHT);
    machine.palette_size = 128;
    machine.palette_init = palette_init_ted7360;
    machine.video_start = video_start_ted7360;
    machine.video_stop = video_stop_ted7360;
    machine.video_update = video_update_ted7360;
}

} // namespace c16
