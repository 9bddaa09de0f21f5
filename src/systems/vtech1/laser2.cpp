// The Laser 350, 500 and 700: a Z80 that sees 16 banks of 16 KB through four windows, one of them the I/O bank of
// the keyboard, the tape and the latch of the speaker and the video mode, another the video RAM, shown in two text
// and seven graphics modes. The models differ in which banks exist and where the video RAM lies.
#include "base/log.h"
#include "chips/sound/speaker.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "systems/vtech1/vtech1.h"
#include "ui/draw.h"
#include "video/gfx.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vtech1 {
namespace {

constexpr std::size_t BANK = 0x4000, CARTRIDGE_AT = 0x30000, CARTRIDGE_SIZE = LASER_CARTRIDGE_SIZE;
constexpr int IO_BANK = 2, TAPE_STEP = 511;
constexpr u8 SPEAKER = 0x01, GRAPHICS_MODE = 0x08;

constexpr const char* BANK_NAMES[16] = {
    "ROM lo", "ROM hi", "MM I/O", "Video RAM lo",        "RAM #0",     "RAM #1",     "RAM #2",     "RAM #3",
    "RAM #4", "RAM #5", "RAM #6", "RAM #7/Video RAM hi", "ext ROM #0", "ext ROM #1", "ext ROM #2", "ext ROM #3",
};

bool is_rom(int bank) { return bank == 0 || bank == 1 || bank >= 12; }

struct State {
    int laser_latch = -1;
    u16 bank_mask = 0;
    int video_bank = 0;
    std::array<int, 4> bank{-1, -1, -1, -1};
    u8 laser_bg_mode = 0, laser_two_color = 0;
    std::array<u8, 4> last_extended{0xFF, 0xFF, 0xFF, 0xFF};
    int tape_level = 0;
    int tape_forcing = -1; ///< what bit 7 of the keyboard is forced to, -1 for nothing yet
    std::array<char, 65> laser_frame_message{};
    int laser_frame_time = 0;
    std::array<u16, 16> pens{};        ///< of the frame being drawn
    std::array<u64, 16> spread_pens{}; ///< the same, four dots of each
    std::span<const u8> font;
    /// The picture is drawn again only after something that it shows has changed.
    bool redraw = true;
    std::vector<u16> picture;
};

State state;

std::span<u8> region() { return memory_region(REGION_CPU1); }

u8 read_ff(Offset) { return 0xFF; }

/// Bits 8 and 9 of an address whose low byte is 0xFF pick one of the extended rows, which reads only when it changed.
u8 keyboard_r(Offset offset) {
    u8 data = 0xFF;
    if ((offset & 0xFF) == 0xFF) {
        const int row = int(offset >> 8 & 3);
        const u8 value = u8(readinputport(8 + row));
        if (value != state.last_extended[std::size_t(row)]) {
            state.last_extended[std::size_t(row)] = value;
            data = value;
        }
    } else {
        for (int row = 0; row < 8; ++row)
            if (!(offset >> row & 1)) data &= u8(readinputport(row));
    }
    // The tape's edges: a rise clears bit 7, a fall sets it.
    const int level = int(cassette_input(cassette_slot()) * 32'767);
    if (level - state.tape_level > TAPE_STEP) state.tape_forcing = 0;
    if (state.tape_level - level > TAPE_STEP) state.tape_forcing = 1;
    state.tape_level = level;
    if (state.tape_forcing == 0) data &= 0x7F;
    if (state.tape_forcing == 1) data |= 0x80;
    return data;
}

void io_write(int window, Offset offset, u8 data) {
    const int selected = state.bank[std::size_t(window)], bank = selected >= 0 ? selected : window;
    const std::size_t at = std::size_t(bank) * BANK + offset;
    if (is_rom(bank)) {
        logerror("bank #%d write to ROM [$%05X] $%02X\n", window + 1, unsigned(at), data);
    } else if (bank == IO_BANK) {
        if (data == state.laser_latch) return;
        logerror("bank #%d write to I/O [$%05X] $%02X\n", window + 1, unsigned(at), data);
        if ((data ^ state.laser_latch) & GRAPHICS_MODE) state.redraw = true;
        if ((data ^ state.laser_latch) & SPEAKER) speaker_level_w(0, data & SPEAKER);
        state.laser_latch = data;
    } else {
        if (bank == state.video_bank && region()[at] != data) {
            logerror("bank #%d write to videoram [$%05X] $%02X\n", window + 1, unsigned(at), data);
            state.redraw = true;
        }
        region()[at] = data;
    }
}

template <int window> void window_w(Offset offset, u8 data) { io_write(window, offset, data); }
template <int window> u8 window_r(Offset offset) { return keyboard_r(offset); }

constexpr Writer<u8> WINDOW_WRITES[4] = {window_w<0>, window_w<1>, window_w<2>, window_w<3>};
constexpr Reader<u8> WINDOW_READS[4] = {window_r<0>, window_r<1>, window_r<2>, window_r<3>};

void machine_init_laser2(u16 mask, int video_bank, const char* model) {
    state.bank_mask = mask;
    state.video_bank = video_bank;
    logerror("%s init machine: bank mask $%04X, video %d [$%05X]\n", model, mask, video_bank,
             unsigned(video_bank * BANK));
    // A window not yet selected shows its own bank as plain memory; writes to the video RAM there are watched.
    for (int window = 0; window < 4; ++window) {
        if (state.bank[std::size_t(window)] >= 0) continue;
        cpu_setbank(window + 1, region(), std::size_t(window) * BANK);
        memory_set_bankhandler_w(window + 1, 0,
                                 window == video_bank ? WINDOW_WRITES[window] : bank_handler(window + 1));
    }
    state.redraw = true;
}

} // namespace

void laser_frame_note(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(state.laser_frame_message.data(), state.laser_frame_message.size(), format, arguments);
    va_end(arguments);
    state.laser_frame_time = 30;
}

void machine_init_laser350() { machine_init_laser2(0xF00F, 3, "laser350"); }
void machine_init_laser500() { machine_init_laser2(0xF0F7, 7, "laser500"); }
void machine_init_laser700() { machine_init_laser2(0xFFF7, 7, "laser700"); }

/// Each video byte is its own graphics element.
void init_laser() {
    std::span<u8> elements = memory_region(REGION_GFX2);
    for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = u8(i);
}

void laser_bank_select_w(Offset offset, u8 data) {
    const int window = int(offset & 3), bank = data & 15, number = window + 1;
    if (bank == state.bank[std::size_t(window)]) return;
    state.bank[std::size_t(window)] = bank;
    logerror("select bank #%d $%02X [$%05X] %s\n", number, bank, unsigned(bank * BANK), BANK_NAMES[bank]);
    if (bank == IO_BANK) {
        memory_set_bankhandler_r(number, 0, WINDOW_READS[window]);
        memory_set_bankhandler_w(number, 0, WINDOW_WRITES[window]);
        return;
    }
    cpu_setbank(number, region(), std::size_t(bank) * BANK);
    const bool present = state.bank_mask >> bank & 1;
    if (!present) {
        logerror("select bank #%d MASKED!\n", number);
        memory_set_bankhandler_r(number, 0, read_ff);
        memory_set_bankhandler_w(number, 0, HANDLER_NOP);
        return;
    }
    memory_set_bankhandler_r(number, 0, bank_handler(number));
    if (bank == state.video_bank) {
        logerror("select bank #%d VIDEO!\n", number);
        memory_set_bankhandler_w(number, 0, WINDOW_WRITES[window]);
    } else if (is_rom(bank)) {
        memory_set_bankhandler_w(number, 0, WINDOW_WRITES[window]);
    } else {
        memory_set_bankhandler_w(number, 0, bank_handler(number));
    }
}

void laser_bg_mode_w(Offset, u8 data) {
    if (data == state.laser_bg_mode) return;
    state.redraw = true;
    state.laser_bg_mode = data;
    logerror("laser border:$%X mode:$%X\n", data >> 4, data & 15);
}

void laser_two_color_w(Offset, u8 data) {
    if (data == state.laser_two_color) return;
    state.redraw = true;
    state.laser_two_color = data;
    logerror("laser foreground:$%X background:$%X\n", data >> 4, data & 15);
}

void laser_interrupt() { cpu_set_irq_line(0, 0, PULSE_LINE); }

bool device_load_laser_cart(ImageSlot& image, std::span<const u8> file) {
    const std::size_t size = std::min(file.size(), CARTRIDGE_SIZE);
    if (size == 0) return image_refuse(image, "the cartridge is empty");
    std::copy_n(file.begin(), size, region().begin() + CARTRIDGE_AT);
    state.bank_mask &= 0x0FFF;
    state.bank_mask |= 0x1000;
    if (size > 0x4000) state.bank_mask |= 0x2000;
    if (size > 0x8000) state.bank_mask |= 0x4000;
    if (size > 0xC000) state.bank_mask |= 0x8000;
    return true;
}

void device_unload_laser_cart(ImageSlot&) {
    state.bank_mask &= 0x0FFF;
    std::fill_n(region().begin() + CARTRIDGE_AT, CARTRIDGE_SIZE, 0xFF);
}

// ---- The picture.

/// The latch, the switches of the windows and the video registers last through resets; a run starts them afresh.
bool video_start_laser() {
    state = {};
    laser_fdc_power_on();
    return true;
}

void palette_init_laser(std::span<u16> color_table, std::span<const u8>) {
    constexpr Rgb COLOURS[16] = {
        0x000000, 0x00007F, 0x007F00, 0x007F7F, 0x7F0000, 0x7F007F, 0x7F7F00, 0xA0A0A0,
        0x7F7F7F, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };
    palette_set_colors(0, COLOURS);
    for (std::size_t c = 0; c < 256 && 2 * c + 1 < color_table.size(); ++c) {
        color_table[2 * c] = u16(c & 15);
        color_table[2 * c + 1] = u16(c >> 4);
    }
    for (std::size_t i = 0; i < 16 && 512 + i < color_table.size(); ++i) color_table[512 + i] = u16(i);
}

namespace {

// The characters and the graphics bytes are drawn straight from the font and the video RAM, four dots at a time,
// rather than through decoded graphics elements of each size: the dots are the same, and a line costs a few table
// lookups. The elements below, of the same dots, are for the graphics viewer.

/// A byte's bits, each `width` pixels wide: the most significant leftmost, or the least.
constexpr GfxOffsets widened(int width, bool least_first) {
    GfxOffsets offsets{};
    for (int i = 0; i < 8 * width; ++i) offsets[std::size_t(i)] = u32(least_first ? 7 - i / width : i / width);
    return offsets;
}

template <int width, bool least_first, int height, u32 increment>
constexpr GfxDecodeLayout one_bit = {
    .width = 8 * width,
    .height = height,
    .element_count = 256,
    .planes = 1,
    .x_offsets = widened(width, least_first),
    .y_offsets = gfx_steps(8),
    .element_increment = increment,
};

/// A byte in 16 colours: its low nibble as the left four pixels, its high nibble as the right four, on one line or
/// two.
template <int height>
constexpr GfxDecodeLayout nibble_layout = {
    .width = 8,
    .height = height,
    .element_count = 256,
    .planes = 4,
    .plane_offsets = {0, 1, 2, 3},
    .x_offsets = {4, 4, 4, 4, 0, 0, 0, 0},
    .y_offsets = {0, 0},
    .element_increment = 8,
};

/// The colour codes are the attribute bytes, each a background and a foreground, but for the 16-colour bytes that
/// take the colours as they are.
constexpr GfxDecodeEntry graphics_sets[] = {
    {REGION_GFX1, 0, &one_bit<1, false, 8, 64>, 0, 256}, {REGION_GFX1, 0, &one_bit<2, false, 8, 64>, 0, 256},
    {REGION_GFX2, 0, &one_bit<1, true, 1, 8>, 0, 256},   {REGION_GFX2, 0, &one_bit<2, true, 1, 8>, 0, 256},
    {REGION_GFX2, 0, &one_bit<4, true, 1, 8>, 0, 256},   {REGION_GFX2, 0, &nibble_layout<1>, 512, 1},
    {REGION_GFX2, 0, &nibble_layout<2>, 512, 1},
};

constexpr int WIDTH = 704, HEIGHT = 224, LEFT = 32, TOP = 16, LINES = 192;

/// Four dots at a time: each mask has all ones in the dots of the foreground, from four bits (least significant
/// leftmost), from two bits each shown twice, and from one bit shown four times.
struct Masks {
    std::array<u64, 16> of_four{};
    std::array<u64, 4> of_two{};
    std::array<u64, 2> of_one{};
    std::array<u8, 256> reversed{};
    /// A row of the font, most significant bit leftmost, each bit two dots wide: 16 dots.
    std::array<std::array<u64, 4>, 256> wide_font{};
};

constexpr u64 mask_of(std::array<bool, 4> set) {
    std::array<u16, 4> dots{};
    for (std::size_t k = 0; k < 4; ++k) dots[k] = set[k] ? 0xFFFF : 0;
    return std::bit_cast<u64>(dots);
}

constexpr Masks masks = [] {
    Masks m;
    for (unsigned n = 0; n < 16; ++n) m.of_four[n] = mask_of({bool(n & 1), bool(n & 2), bool(n & 4), bool(n & 8)});
    for (unsigned n = 0; n < 4; ++n) m.of_two[n] = mask_of({bool(n & 1), bool(n & 1), bool(n & 2), bool(n & 2)});
    m.of_one = {0, ~u64{0}};
    for (unsigned n = 0; n < 256; ++n)
        for (unsigned bit = 0; bit < 8; ++bit) m.reversed[n] |= u8((n >> bit & 1) << (7 - bit));
    for (unsigned n = 0; n < 256; ++n)
        for (unsigned pair = 0; pair < 4; ++pair) m.wide_font[n][pair] = m.of_two[m.reversed[n] >> (2 * pair) & 3];
    return m;
}();

constexpr u64 spread(u16 pen) { return u64{pen} * 0x0001'0001'0001'0001; }

[[gnu::always_inline]] inline void put4(u16* line, int x, u64 mask, u64 foreground, u64 background) {
    const u64 dots = background ^ ((foreground ^ background) & mask);
    std::memcpy(line + x, &dots, sizeof dots);
}

/// Eight bits of a byte, least significant leftmost, each `width` dots wide, in the colours of the attribute.
template <int width> [[gnu::always_inline]] inline void bits(u16* line, int x, u8 byte, u8 colours) {
    const u64 foreground = state.spread_pens[colours >> 4], background = state.spread_pens[colours & 15];
    if constexpr (width == 1) {
        put4(line, x, masks.of_four[byte & 15], foreground, background);
        put4(line, x + 4, masks.of_four[byte >> 4], foreground, background);
    } else if constexpr (width == 2) {
        for (int pair = 0; pair < 4; ++pair)
            put4(line, x + 4 * pair, masks.of_two[byte >> (2 * pair) & 3], foreground, background);
    } else {
        for (int bit = 0; bit < 8; ++bit)
            put4(line, x + 4 * bit, masks.of_one[byte >> bit & 1], foreground, background);
    }
}

/// A line of a character of the font, whose bits are most significant leftmost.
template <int width> void glyph(u16* line, int x, u8 row, u8 colours) {
    bits<width>(line, x, masks.reversed[row], colours);
}

/// A byte of two 4-dot pixels: the low nibble left, the high nibble right.
void nibbles(u16* line, int x, u8 byte) {
    const u64 left = state.spread_pens[byte & 15], right = state.spread_pens[byte >> 4];
    std::memcpy(line + x, &left, sizeof left);
    std::memcpy(line + x + 4, &right, sizeof right);
}

// The line tables: where each line of a graphics mode starts in the video RAM.
std::size_t t0(unsigned y) { return (y & 7) * 0x800 + ((y >> 3) & 7) * 0x100 + (y >> 6) * 0x50; }
std::size_t t1(unsigned y) {
    return 0x2000 + (y & 1) * 0x80 + ((y >> 1) & 3) * 0x800 + ((y >> 3) & 7) * 0x100 + (y >> 6) * 0x28;
}
std::size_t t2(unsigned y) { return 0x2000 + (y & 3) * 0x800 + ((y >> 2) & 7) * 0x100 + (y >> 5) * 0x50; }

/// Line `y` (0-191) of the display area.
void draw_line(u16* line, unsigned y, std::span<const u8> video) {
    const u8 two = state.laser_two_color;
    if (!(state.laser_latch & GRAPHICS_MODE)) { // at power-on the latch holds all ones, which is graphics
        const std::span<const u8> font = state.font;
        const unsigned row = y / 8, glyph_line = y % 8;
        const std::size_t at = 0x3800 + (row & 7) * 0x100 + (row >> 3) * 80;
        const auto font_row = [&](u8 code) { return font[std::size_t(code) * 8 + glyph_line]; };
        if (state.laser_bg_mode & 1) {
            for (int i = 0; i < 80; ++i) glyph<1>(line, LEFT + 8 * i, font_row(video[at + std::size_t(i)]), two);
        } else {
            for (int i = 0; i < 40; ++i) {
                const std::size_t cell = at + std::size_t(2 * i);
                glyph<2>(line, LEFT + 16 * i, font_row(video[cell]), video[cell + 1]);
            }
        }
        return;
    }
    switch (state.laser_bg_mode & 7) {
    case 0:
    case 1:
        for (int i = 0; i < 80; ++i) bits<1>(line, LEFT + 8 * i, video[t0(y) + std::size_t(i)], two);
        break;
    case 2:
        for (int i = 0; i < 40; ++i) {
            const std::size_t at = t0(y) + std::size_t(2 * i);
            bits<2>(line, LEFT + 16 * i, video[at], video[at + 1]);
        }
        break;
    case 3:
        for (int i = 0; i < 80; ++i) nibbles(line, LEFT + 8 * i, video[t0(y) + std::size_t(i)]);
        break;
    case 4:
    case 5: // 96 lines, each shown twice
        for (int i = 0; i < 80; ++i) nibbles(line, LEFT + 8 * i, video[t2(y / 2) + std::size_t(i)]);
        break;
    case 6:
        for (int i = 0; i < 40; ++i) bits<2>(line, LEFT + 16 * i, video[t1(y) + std::size_t(i)], two);
        break;
    default:
        for (int i = 0; i < 20; ++i) {
            const std::size_t at = t1(y) + std::size_t(2 * i);
            bits<4>(line, LEFT + 32 * i, video[at], video[at + 1]);
        }
        break;
    }
}

} // namespace

const std::span<const GfxDecodeEntry> laser_graphics_sets = graphics_sets;

void video_update_laser(Bitmap& bitmap, const Rect& clip) {
    std::array<u16, 16> pens{};
    for (std::size_t colour = 0; colour < pens.size(); ++colour) pens[colour] = u16(Machine->pens[colour]);
    if (pens != state.pens || state.picture.empty()) state.redraw = true;
    if (state.redraw) {
        state.redraw = false;
        state.pens = pens;
        for (std::size_t colour = 0; colour < pens.size(); ++colour) state.spread_pens[colour] = spread(pens[colour]);
        state.font = memory_region(REGION_GFX1);
        state.picture.resize(std::size_t{WIDTH} * HEIGHT);
        const std::span<const u8> video = region().subspan(std::size_t(state.video_bank) * BANK, BANK);
        const u16 border = pens[state.laser_bg_mode >> 4];
        for (int y = 0; y < HEIGHT; ++y) {
            u16* line = state.picture.data() + std::size_t(y) * WIDTH;
            std::fill_n(line, WIDTH, border);
            if (y >= TOP && y < TOP + LINES) draw_line(line, unsigned(y - TOP), video);
        }
    }
    const int first = std::max(clip.min_x, 0), last = std::min(clip.max_x, WIDTH - 1);
    const int top = std::max(clip.min_y, 0), bottom = std::min(clip.max_y, HEIGHT - 1);
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        for (int y = top; y <= bottom; ++y) {
            const u16* line = state.picture.data() + std::size_t(y) * WIDTH;
            std::copy(line + first, line + last + 1, bitmap.row<Pixel>(y) + first);
        }
    });
    if (state.laser_frame_time > 0) {
        ui_text(bitmap, state.laser_frame_message.data(), 2, clip.max_y - 9);
        --state.laser_frame_time;
    }
}

} // namespace vtech1
