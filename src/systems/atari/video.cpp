// The Atari frame, a scanline at a time: the interrupt routine that starts each line, the timed steps inside it (the
// fetch, the rendering, the CPU held while ANTIC takes the bus, horizontal sync), the vertical blank, and the drawing
// of each finished line, with the filter that imitates a television's colour artifacts.
#include "base/text.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/scheduler.h"
#include "input/ports.h"
#include "systems/atari/atari.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace atari {
namespace {

constexpr int TRIGGER_HSYNC = 64717;
constexpr u32 HOLD_START = 72; ///< from the rendering; the hold ends at cycle 104 of the line
constexpr u32 REFRESH_CYCLES = 9;
constexpr Offset NMIEN = 0x0E, NMIST = 0x0F;
constexpr u8 VBI = 0x40;
/// The rows of the screen that are drawn.
constexpr u32 FIRST_ROW = 11, LAST_ROW = 235;
constexpr int LINE_PIXELS = 384, LEFT_BORDER = 12, SHOWN_CLOCKS = 172;

u32 lines_per_frame() { return u32(Machine->description->screen_height); }

// ---- Drawing a finished line.

/// A high-resolution clock's two half-pixels seen through the history of the pixels beside them.
void artifact_line(std::span<u8, LINE_PIXELS> line, const u8* clocks, bool text) {
    const Gtia& g = atari_state.gtia;
    const u8 luminance = g.colpf[1] & 0x0F;
    const u8 ground_color = text ? g.colpf[2] : g.colbk;
    const u8 hue = ground_color & 0xF0;
    const u8 shift3 = u8(((hue + 0x30) & 0xF0) | luminance), shift7 = u8(((hue + 0x70) & 0xF0) | luminance);
    const u8 lit = hue | luminance;
    const u8 pattern_base = text ? 0x40 : 0x80;
    // For the window values 0-7 of three half-pixels, the left and the right pixel.
    const u8 lone_lit_left = text ? shift3 : shift7, lone_lit_right = text ? shift7 : shift3;
    const auto pick = [&](int window, bool is_left) -> u8 {
        switch (window) {
        case 2: return is_left ? lone_lit_left : lone_lit_right;
        case 5: return is_left ? lone_lit_right : lone_lit_left;
        case 3:
        case 6:
        case 7: return lit;
        default: return ground_color;
        }
    };
    const auto& lookup = atari_state.antic.color_lookup;
    u32 history = 0;
    for (int j = 0; j < SHOWN_CLOCKS + 4; ++j) {
        const u8 code = clocks[j];
        history = (history << 2) & 0xFF;
        u8* pixels = &line[LEFT_BORDER + 2 * j];
        if (const int pattern = code - pattern_base; pattern >= 0 && pattern < 0x40 && (pattern & 0x0F) == 0) {
            history += u32(pattern >> 4);
            pixels[0] = pick(int(history >> 1 & 7), true);
            pixels[1] = pick(int(history & 7), false);
        } else {
            pixels[0] = pixels[1] = lookup[code][0];
        }
    }
}

/// The two pixels of each colour clock from bitmap x 24, with the background beside them.
template <typename Pixel> void draw_row(Pixel* row, const u8* clocks) {
    const auto& pairs = atari_state.antic.pixel_pairs;
    Pixel background;
    std::memcpy(&background, &pairs[0x00], sizeof(Pixel));
    std::fill(row + LEFT_BORDER, row + 2 * LEFT_BORDER, background);
    Pixel* out = row + 2 * LEFT_BORDER;
    static_assert(SHOWN_CLOCKS % 4 == 0);
    for (int j = 0; j < SHOWN_CLOCKS; j += 4, out += 8) {
        std::memcpy(out, &pairs[clocks[j]], 2 * sizeof(Pixel));
        std::memcpy(out + 2, &pairs[clocks[j + 1]], 2 * sizeof(Pixel));
        std::memcpy(out + 4, &pairs[clocks[j + 2]], 2 * sizeof(Pixel));
        std::memcpy(out + 6, &pairs[clocks[j + 3]], 2 * sizeof(Pixel));
    }
    std::fill(out, row + LINE_PIXELS, background);
}

/// Whether a high-resolution line kept as bytes shows its whole playfield, and nothing left of clock 32 or right of
/// clock 223, which its renderer leaves alone: the clocks beside the playfield then hold code 0.
bool shows_hires_whole(const Antic& a) {
    const int shown = 44 - int(a.hscroll_latch);
    return shown >= 32 && a.hires_first >= shown && a.hires_first + 4 * a.hires_count <= shown + SHOWN_CLOCKS;
}

/// Fills from `from` to `to` 16 bytes at a time, the last store overlapping the one before it.
template <typename Pixel> void fill_pixels(Pixel* from, Pixel* to, Pixel pixel) {
    constexpr std::ptrdiff_t CHUNK = 16 / sizeof(Pixel);
    if (to - from < CHUNK) return (void)std::fill(from, to, pixel);
    using Lanes [[gnu::vector_size(16)]] = Pixel;
    const Lanes chunk = Lanes{} + pixel;
#pragma GCC unroll 4
    for (; to - from > CHUNK; from += CHUNK) std::memcpy(from, &chunk, sizeof chunk);
    std::memcpy(to - CHUNK, &chunk, sizeof chunk);
}

/// For each byte of a high-resolution line, a lane of all ones for each lit half-clock pixel, the leftmost from bit 7.
template <typename Pixel>
constexpr auto lit_masks = [] {
    std::array<std::array<Pixel, 8>, 256> masks{};
    for (int byte = 0; byte < 256; ++byte)
        for (int x = 0; x < 8; ++x) masks[byte][x] = byte >> (7 - x) & 1 ? Pixel(~0u) : 0;
    return masks;
}();

/// Draws the row of a high-resolution line from its bytes, each eight pixels of the ground colour or the lit one, when
/// the pairs of pixels of its four patterns are made of those two as `antic_expand_hires` and the pairs would show
/// them; the background is beside them. Otherwise returns false.
template <typename Pixel> bool draw_hires_row(Pixel* row) {
    const Antic& a = atari_state.antic;
    const auto pair_of = [&](int pattern) { return a.pixel_pairs[a.hires_base + 0x10 * pattern]; };
    Pixel ground, lit;
    std::memcpy(&ground, &a.pixel_pairs[a.hires_base], sizeof(Pixel));
    std::memcpy(&lit, &a.pixel_pairs[a.hires_base + 0x30], sizeof(Pixel));
    const auto make_pair = [](Pixel left, Pixel right) {
        const std::array<Pixel, 2> pixels = {left, right};
        u64 pair = 0;
        std::memcpy(&pair, pixels.data(), sizeof pixels);
        return pair;
    };
    if (pair_of(0) != make_pair(ground, ground) || pair_of(1) != make_pair(ground, lit) ||
        pair_of(2) != make_pair(lit, ground) || pair_of(3) != make_pair(lit, lit))
        return false;

    using Lanes [[gnu::vector_size(8 * sizeof(Pixel))]] = Pixel;
    const Lanes grounds = Lanes{} + ground, differences = Lanes{} + Pixel(ground ^ lit);
    Pixel background;
    std::memcpy(&background, &a.pixel_pairs[0x00], sizeof(Pixel));
    Pixel* out = row + 2 * LEFT_BORDER + 2 * (a.hires_first - 44 + int(a.hscroll_latch));
    fill_pixels(row + LEFT_BORDER, out, background);
    // The stores may reach any byte, so that what the loop reads of the state is read before it.
    const u8* bytes = a.hires_bytes.data();
#pragma GCC unroll 8
    for (const u8* end = bytes + a.hires_count; bytes != end; ++bytes, out += 8) {
        Lanes lit_lanes;
        std::memcpy(&lit_lanes, lit_masks<Pixel>[*bytes].data(), sizeof lit_lanes);
        const Lanes pixels = grounds ^ (lit_lanes & differences);
        std::memcpy(out, &pixels, sizeof pixels);
    }
    fill_pixels(out, row + LINE_PIXELS, background);
    return true;
}

/// The row of a blank line, which is the background from bitmap x 12.
template <typename Pixel> void draw_background_row(Pixel* row) {
    Pixel background;
    std::memcpy(&background, &atari_state.antic.pixel_pairs[0x00], sizeof(Pixel));
    fill_pixels(row + LEFT_BORDER, row + LINE_PIXELS, background);
}

void antic_refresh_line() {
    Antic& a = atari_state.antic;
    if (++a.scanline == lines_per_frame()) {
        a.scanline = 0;
        a.lines_left = 0;
    }
    const u32 row = a.scanline;
    if (row < FIRST_ROW || row > LAST_ROW) return;
    const u8* clocks = a.color_clocks.data() + 44 - a.hscroll_latch;
    const u32 mode = a.command & 0x0F;
    const bool artifacts = atari_state.board.tv_artifacts && (mode == 2 || mode == 3 || mode == 15);
    if (a.hires_pending && !artifacts && shows_hires_whole(a) && with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) {
            return draw_hires_row(tmpbitmap.row<Pixel>(int(row)));
        }))
        return;
    antic_expand_hires();
    if (!artifacts) {
        // A blank line whose shown clocks all lie in the playfield is the background alone.
        if (a.blank && a.hscroll_latch <= 12) {
            with_pixel_type(tmpbitmap,
                            [&]<typename Pixel>(Pixel) { draw_background_row(tmpbitmap.row<Pixel>(int(row))); });
            return;
        }
        gtia_update_mode_colors();
        with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) { draw_row(tmpbitmap.row<Pixel>(int(row)), clocks); });
        return;
    }
    gtia_update_mode_colors();
    std::array<u8, LINE_PIXELS> line;
    const u8 background = a.color_lookup[0x00][0];
    line.fill(background);
    artifact_line(line, clocks, mode != 15);
    std::fill(line.begin() + LEFT_BORDER + 2 * (SHOWN_CLOCKS + 4), line.end(), background);
    draw_scanline8(tmpbitmap, LEFT_BORDER, int(row), std::span(line).first(LINE_PIXELS - LEFT_BORDER),
                   Machine->pens.first(256));
}

template <Model model> void scanline_interrupt() {
    Antic& a = atari_state.antic;
    if (a.scanline < VBLANK_LINE) {
        antic_fetch_line();
        return;
    }
    if (a.scanline == VBLANK_LINE) {
        gtia_update_triggers(model);
        if (model == MODEL_5200)
            a5200_handle_keypads();
        else
            a800_handle_keyboard();
        a.lines_left = int(lines_per_frame() - VBLANK_LINE);
        a.renderer = antic_mode_0_xx;
        if (a.write_regs[NMIEN] & VBI) {
            a.read_regs[NMIST] |= VBI;
            cpu_set_irq_line(0, IRQ_LINE_NMI, PULSE_LINE);
        }
    }
    antic_refresh_line();
}

} // namespace

// ---- The timed steps of a line.

void antic_line_done(int) {
    Antic& a = atari_state.antic;
    if (a.wsync_pending) {
        cpu_trigger(TRIGGER_HSYNC);
        a.wsync_pending = false;
    }
    cpunum_resume(0, SUSPEND_REASON_SPIN);
    antic_refresh_line();
}

/// From here to cycle 104 the CPU does nothing: ANTIC has the bus.
void antic_steal_cycles(int) {
    Antic& a = atari_state.antic;
    antic_after_cycles(a.stolen_cycles, STEP_DONE);
    a.stolen_cycles = 0;
    cpunum_suspend(0, SUSPEND_REASON_SPIN, true);
}

void antic_scanline_render(int) {
    Antic& a = atari_state.antic;
    a.renderer();
    antic_fetch_pm();
    gtia_render();
    a.stolen_cycles += REFRESH_CYCLES;
    antic_after_cycles(HOLD_START - a.stolen_cycles, STEP_STEAL);
}

void a400_interrupt() { scanline_interrupt<MODEL_400>(); }
void a800_interrupt() { scanline_interrupt<MODEL_800>(); }
void a800xl_interrupt() { scanline_interrupt<MODEL_800XL>(); }
void a5200_interrupt() { scanline_interrupt<MODEL_5200>(); }

bool video_start_atari() {
    atari_state.antic = {};
    atari_state.gtia = {};
    atari_state.antic.renderer = antic_mode_0_xx;
    antic_start_timers();
    return video_start_generic_bitmapped();
}

void video_update_atari(Bitmap& bitmap, const Rect& clip) {
    video_update_generic_shown(bitmap, clip);
    const u8 artifacts = readinputport(CONSOLE_PORT) & 0x40;
    if (artifacts != atari_state.board.tv_artifacts) {
        atari_state.board.tv_artifacts = artifacts;
        schedule_full_refresh();
    }
}

/// The machine is documented to draw its message itself, plain text from the left edge near the bottom of its picture,
/// for half a second of frames less one. Here it goes to the shared message line that the user interface draws over
/// the shown picture, for the half second: drawn into the machine's picture, it would stay in every screenshot and
/// recording of the run.
void atari_frame_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    pending_message.text = vstrprintf(format, arguments);
    va_end(arguments);
    pending_message.frames = int(Machine->description->frame_rate * 0.5f);
}

} // namespace atari
