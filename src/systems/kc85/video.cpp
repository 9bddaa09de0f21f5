// The KC 85's picture: 40 columns of bytes on 256 lines, each byte 8 dots with a colour byte of its own. The frame's
// 35,000 cycles are replayed through the beam's phases, so that a change of the blinking made during the frame takes
// effect where the beam then was.
#include "core/frame_timing.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "media/event_list.h"
#include "systems/kc85/kc85.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kc85 {
namespace {

constexpr int FRAME_CYCLES = 35'000, LINE_CYCLES = 112, COLUMNS = 40, LAST_LINE = SCREEN_HEIGHT - 1;
/// Only the second phase of each draws: the lines of the picture, and the bytes within the display's phase.
constexpr std::array<int, 4> VERTICAL_PHASES = {897, 28'717, 897, 4'487};
constexpr std::array<int, 4> HORIZONTAL_PHASES = {1, 70, 1, 38};
constexpr int DRAWING_PHASE = 1;

constexpr int BLINK_EVENT = 0;
constexpr int MAX_EVENTS = 30'000;
constexpr u8 BLINK_BIT = 0x80;

constexpr u32 SCREEN_SIZE = 0x8000, COLOUR_PLANE = 0x4000;
constexpr u32 KC85_3_COLOURS = 0x2800; // from the dots, at 0xA800

struct Video {
    std::array<u8, 2 * SCREEN_SIZE> kc85_4_memory{}; ///< two screens of a dot plane and a colour plane each
    int shown = 0;
    u8 blink_mask = 0;
    std::span<const u8> kc85_3_memory;
};

Video video;

/// Where the `index`th of four 16-bit pixels lies in a word of 64 bits.
constexpr int host_shift(int index) { return 16 * (std::endian::native == std::endian::little ? index : 3 - index); }

struct Cell {
    u8 colour, dots;
};

/// For each dot byte, the dots that take the foreground, leftmost first: eight 16-bit pixels in two words of 64
/// bits, as they lie in memory.
constexpr auto foreground_masks = [] {
    std::array<std::array<u64, 2>, 256> masks{};
    for (int dots = 0; dots < 256; ++dots)
        for (int bit = 0; bit < 8; ++bit)
            if (dots << bit & 0x80) masks[dots][bit / 4] |= u64{0xFFFF} << host_shift(bit % 4);
    return masks;
}();

/// The 85/3 keeps columns 0-31 and 32-39 apart, each with its lines interleaved; a colour byte serves 4 lines. The
/// bits that a line's number gives in each address are worked out once for the line; a column's own fill the rest.
class Kc85_3Line {
public:
    explicit Kc85_3Line(int line) {
        const u32 y = u32(line);
        left_dots = (y >> 2 & 3) << 5 | (y & 3) << 7 | (y << 5 & 0x1E00);
        left_colours = (y >> 2 & 0x3F) << 5;
        const u32 right = (y >> 1 & 0x18) | (y << 3 & 0x60);
        right_dots = 0x2000 + (right | (y & 3) << 7 | (y >> 6 & 3) << 9);
        right_colours = 0x800 + (right | (y >> 6 & 3) << 7);
    }

    Cell operator()(int x) const {
        const u32 column = u32(x);
        const bool left = column < 32;
        const u32 dots = left ? left_dots | column : right_dots | (column & 7);
        const u32 colour = left ? left_colours | column : right_colours | (column & 7);
        return {video.kc85_3_memory[KC85_3_COLOURS + colour], video.kc85_3_memory[dots]};
    }

private:
    u32 left_dots, left_colours, right_dots, right_colours;
};

/// The 85/4 has a column of 256 bytes after another, and a colour byte for each dot byte.
class Kc85_4Line {
public:
    explicit Kc85_4Line(int y) : dots(&video.kc85_4_memory[video.shown * SCREEN_SIZE + u32(y)]) {}

    Cell operator()(int x) const {
        const std::size_t index = std::size_t(x) * 256;
        return {dots[COLOUR_PLANE + index], dots[index]};
    }

private:
    const u8* dots;
};

/// Eight 16-bit pixels.
using Eight [[gnu::vector_size(16)]] = u16;

/// Follows the beam through a frame, drawing as it passes the bytes.
/// `Line` is made for a line's number and gives the bytes of its columns.
template <typename Line> class Beam {
public:
    explicit Beam(Bitmap& bitmap) : bitmap(bitmap) {
        for (int pen = 0; pen < PALETTE_SIZE; ++pen) pens[pen] = u16(Machine->pens[pen]);
        colour_pens();
    }

    void run(int cycles) {
        if (video.blink_mask != blink_mask) colour_pens();
        while (cycles > 0) {
            const int step = std::min(cycles, vertical_left);
            if (vertical_phase == DRAWING_PHASE) run_lines(step);
            cycles -= step;
            vertical_left -= step;
            if (vertical_left == 0) {
                vertical_phase = (vertical_phase + 1) % 4;
                vertical_left = VERTICAL_PHASES[vertical_phase];
            }
        }
    }

private:
    /// The horizontal phases run on from line to line: they last 110 cycles, the line 112.
    void run_lines(int cycles) {
        while (cycles > 0) {
            const int step = std::min({cycles, line_left, horizontal_left});
            if (horizontal_phase == DRAWING_PHASE) draw(step);
            cycles -= step;
            line_left -= step;
            horizontal_left -= step;
            if (horizontal_left == 0) {
                horizontal_phase = (horizontal_phase + 1) % 4;
                horizontal_left = HORIZONTAL_PHASES[horizontal_phase];
            }
            if (line_left == 0) {
                line_left = LINE_CYCLES;
                x = 0;
                y = std::min(y + 1, LAST_LINE);
            }
        }
    }

    /// A byte a cycle, until the line's 40 are drawn: the display's phase is longer than that, and the cycles left
    /// over draw nothing. The beam as first described stops at column 39 and dot 319 and draws byte 39 again there
    /// for each cycle left, so that the last dot of every line would show that byte's first dot rather than its own.
    void draw(int cycles) {
        const int first = x, end = std::min(x + cycles, COLUMNS);
        x += cycles;
        if (first >= end) return;
        u16* dot = bitmap.row(y) + 8 * first;
        const Line line(y);
        for (int column = first; column < end; ++column, dot += 8) {
            const auto [colour, dots] = line(column);
            const ColourPens& eight_pens = colours[colour];
            Eight mask;
            std::memcpy(&mask, foreground_masks[dots].data(), sizeof mask);
            const Eight eight = eight_pens.background ^ (eight_pens.difference & mask);
            std::memcpy(dot, &eight, sizeof eight);
        }
    }

    /// The pens of each colour byte under the blinking as it now is, for eight dots at a time.
    void colour_pens() {
        blink_mask = video.blink_mask;
        for (std::size_t colour = 0; colour < colours.size(); ++colour) {
            const u16 background = pens[16 + (colour & 7)];
            const u16 foreground = colour & blink_mask ? background : pens[colour >> 3 & 0x0F];
            colours[colour] = {Eight{} + background, Eight{} + u16(foreground ^ background)};
        }
    }

    struct ColourPens {
        Eight background, difference;
    };

    Bitmap& bitmap;
    std::array<u16, PALETTE_SIZE> pens{};
    u8 blink_mask = 0;
    std::array<ColourPens, 256> colours;
    int x = 0, y = 0;
    int horizontal_phase = 0, horizontal_left = HORIZONTAL_PHASES[0];
    int line_left = LINE_CYCLES;
    int vertical_phase = 0, vertical_left = VERTICAL_PHASES[0];
};

int cycle_in_frame() { return static_cast<int>(cpu_getscanline() * cpu_getscanlineperiod() * sec_to_cycles[0]); }

template <typename Line> void draw_frame(Bitmap& bitmap) {
    if (bitmap.width() < SCREEN_WIDTH || bitmap.height() < SCREEN_HEIGHT) return;
    Beam<Line> beam(bitmap);
    int done = 0;
    for (const EventListItem& event : EventList_Items()) {
        const int at = std::clamp(event.time, done, FRAME_CYCLES);
        beam.run(at - done);
        done = at;
        video.blink_mask = u8(event.data);
    }
    beam.run(FRAME_CYCLES - done);
    EventList_Reset();
    EventList_SetOffsetStartTime(cycle_in_frame());
}

constexpr std::array<Rgb, PALETTE_SIZE> colours = {
    // the foregrounds
    make_rgb(0, 0, 0),
    make_rgb(0, 0, 208),
    make_rgb(208, 0, 0),
    make_rgb(208, 0, 208),
    make_rgb(0, 208, 0),
    make_rgb(0, 208, 208),
    make_rgb(208, 208, 0),
    make_rgb(208, 208, 208),
    make_rgb(0, 0, 0),
    make_rgb(96, 0, 160),
    make_rgb(160, 96, 0),
    make_rgb(160, 0, 96),
    make_rgb(0, 160, 96),
    make_rgb(0, 96, 160),
    make_rgb(160, 160, 96),
    make_rgb(208, 208, 208),
    // the backgrounds
    make_rgb(0, 0, 0),
    make_rgb(0, 0, 160),
    make_rgb(160, 0, 0),
    make_rgb(160, 0, 160),
    make_rgb(0, 160, 0),
    make_rgb(0, 160, 160),
    make_rgb(160, 160, 0),
    make_rgb(160, 160, 160),
};

void start_events() {
    EventList_Initialise(MAX_EVENTS);
    video.blink_mask = 0;
}

} // namespace

void palette_init_kc85(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, colours);
    for (std::size_t entry = 0; entry < color_table.size(); ++entry) color_table[entry] = u16(entry);
}

bool video_start_kc85_3() {
    start_events();
    return true;
}

bool video_start_kc85_4() {
    start_events();
    video.kc85_4_memory = {};
    video.shown = 0;
    return true;
}

void kc85_3_set_video_ram(std::span<const u8> ram) {
    video.kc85_3_memory = ram.size() >= KC85_3_COLOURS + 0xA00 ? ram : std::span<const u8>{};
}

void kc85_4_video_ram_select_bank(int screen) { video.shown = screen & 1; }

std::span<u8> kc85_4_get_video_ram_base(int screen, bool colour) {
    return std::span(video.kc85_4_memory).subspan((screen & 1) * SCREEN_SIZE + (colour ? COLOUR_PLANE : 0), 16_KiB);
}

void kc85_video_set_blink_state(bool hidden) {
    EventList_AddItemOffset(BLINK_EVENT, hidden ? BLINK_BIT : 0, cycle_in_frame());
}

void video_update_kc85_3(Bitmap& bitmap, const Rect&) {
    if (!video.kc85_3_memory.empty()) draw_frame<Kc85_3Line>(bitmap);
}

void video_update_kc85_4(Bitmap& bitmap, const Rect&) { draw_frame<Kc85_4Line>(bitmap); }

} // namespace kc85
