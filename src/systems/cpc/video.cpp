// The CPC's picture, built a character clock at a time from the 6845's outputs: sixteen pixels of screen memory in
// the current mode, or of border, for each clock; its syncs move the beam and feed the gate array's interrupt counter.
#include "base/bits.h"
#include "chips/video/crtc6845_clocked.h"
#include "core/machine.h"
#include "media/ram.h"
#include "systems/cpc/cpc.h"
#include "video/bitmap.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <cstring>

namespace cpc {
namespace {

constexpr int WIDTH = 800, HEIGHT = 280;
constexpr int CELL = 16;        ///< pixels of a character clock
constexpr int LINES = 312;      ///< the line counter wraps after this one
constexpr int FIRST_LINE = -21; ///< the picture begins at the 21st HSYNC that ends after the VSYNC begins
constexpr int COLOURS = 32;
constexpr int BEYOND = 1 << 20; ///< a place for the beam that is never drawn

using Pixels = std::array<u8, 8>; ///< the pens of the eight pixels that a byte makes, in every mode

/// The pen of a byte's leftmost pixel in mode 0, whose pixels are four bits each.
constexpr int mode_0_pen(int v) { return bit(v, 7) | bit(v, 3) << 1 | bit(v, 5) << 2 | bit(v, 1) << 3; }
constexpr int mode_1_pen(int v) { return bit(v, 7) | bit(v, 3) << 1; }

/// By mode and byte. Mode 3 is mode 0 with only four pens.
constexpr auto pixel_tables = [] {
    std::array<std::array<Pixels, 256>, 4> tables{};
    for (int v = 0; v < 256; ++v) {
        for (int i = 0; i < 8; ++i) {
            const int wide = i < 4 ? v : (v << 1) & 0xFF; // mode 0's second pixel
            tables[0][v][i] = u8(mode_0_pen(wide));
            tables[3][v][i] = u8(mode_0_pen(wide) & 3);
            tables[1][v][i] = u8(mode_1_pen((v << (i / 2)) & 0xFF));
            tables[2][v][i] = u8(bit(v, 7 - i));
        }
    }
    return tables;
}();

struct Video {
    Bitmap bitmap;
    std::array<u16, BORDER + 1> pens{};
    int x = 0, y = 0;
    int render_mode = 0, pending_mode = 0;
    bool draw_characters = false;
    bool hsync = false, vsync = false, display_enable = false;

    /// The 16-bit pixels of each byte in each mode with the pens in force; a mode's are rebuilt when it is next drawn
    /// after a pen has changed.
    std::array<std::array<std::array<u16, 8>, 256>, 4> bytes{};
    std::array<bool, 4> bytes_stale{true, true, true, true};
};

Video video;

const std::array<std::array<u16, 8>, 256>& bytes_of_mode(int mode) {
    auto& bytes = video.bytes[mode];
    if (!video.bytes_stale[mode]) return bytes;
    for (int v = 0; v < 256; ++v)
        for (int i = 0; i < 8; ++i) bytes[v][i] = video.pens[pixel_tables[mode][v][i]];
    video.bytes_stale[mode] = false;
    return bytes;
}

/// Cells of the screen for the memory addresses from `ma` on, and row address `ra`. The screen is always read from
/// the first 64 KB, whatever the RAM configuration.
void draw_characters(u16* pixel, int ma, int ra, int cells) {
    const auto& pixels = bytes_of_mode(video.render_mode);
    const u8* ram = dorv_ram.data();
    const u32 line = (ra & 7) << 11;
    for (int cell = 0; cell < cells; ++cell, pixel += CELL) {
        const u32 address = (ma + cell) & 0x3FFF;
        const u8* pair = ram + (((address * 4) & 0xC000) | line | (address & 0x3FF) * 2);
        std::memcpy(pixel, pixels[pair[0]].data(), 16);
        std::memcpy(pixel + 8, pixels[pair[1]].data(), 16);
    }
}

/// Four pixels at a time.
void draw_border(u16* pixel, int cells) {
    const u64 pens = video.pens[BORDER] * 0x0001'0001'0001'0001ULL;
    for (int quad = 0; quad < cells * CELL / 4; ++quad) std::memcpy(pixel + 4 * quad, &pens, 8);
}

/// `cells` clocks of the 6845 from the beam's place, with its outputs as they are now.
void draw(int ma, int cells) {
    if (video.y < 0 || video.y >= HEIGHT || dorv_ram.size() < 64_KiB) return;
    const int first = std::max(0, -video.x / CELL), last = std::min(cells, (WIDTH - video.x + CELL - 1) / CELL);
    if (first >= last) return;
    u16* pixel = video.bitmap.row(video.y) + video.x + first * CELL;
    if (video.draw_characters)
        draw_characters(pixel, ma + first, crtc6845_row_address_r(), last - first);
    else
        draw_border(pixel, last - first);
}

void select_draw_function() { video.draw_characters = video.display_enable; }

void on_row_address(int) { select_draw_function(); }

void on_display_enable(int level) {
    video.display_enable = level;
    select_draw_function();
}

void on_hsync(int level) {
    if (level == video.hsync) return;
    video.hsync = level;
    if (level) {
        amstrad_interrupt_timer_update();
        video.render_mode = video.pending_mode;
        return;
    }
    if (++video.y > LINES) video.y = 0;
    if (video.y >= 0 && video.y < HEIGHT) video.x = 0;
}

void on_vsync(int level) {
    if (level == video.vsync) return;
    video.vsync = level;
    cpc_state.vsync = level;
    if (level) video.y = FIRST_LINE;
}

constexpr Crtc6845Outputs crtc_outputs = {
    .row_address = on_row_address,
    .horizontal_sync = on_hsync,
    .vertical_sync = on_vsync,
    .display_enable = on_display_enable,
};

u8 kccomp_palette_level(int bits) { return bits == 0 ? 0x00 : bits == 3 ? 0xFF : 0x60; }

} // namespace

bool video_start_amstrad() {
    // The picture takes the screen bitmap's size, however much of it is drawn, so that it is shown in its place.
    const MachineDescription& machine = *Machine->description;
    video = {.bitmap = Bitmap(std::max(machine.screen_width, WIDTH), std::max(machine.screen_height, HEIGHT), 16)};
    video.pens.fill(u16(palette_get_pen(20)));
    crtc6845_config(crtc_outputs);
    crtc6845_reset();
    cpc_state.vsync = false;
    return true;
}

void video_update_amstrad(Bitmap&, const Rect&) { screen_show_bitmap(video.bitmap); }

// Between the clocks at which the 6845's outputs change, it only moves its address on: those are drawn together.
void amstrad_vh_execute_crtc_cycles(int clocks) {
    while (clocks > 0) {
        const int ma = crtc6845_memory_address_r();
        const int quiet = crtc6845_clock_quietly(clocks);
        const int cells = std::min(quiet + 1, clocks);
        draw(ma, cells);
        video.x = std::min(video.x + CELL * cells, BEYOND); // a screen with no HSYNC draws nothing more
        if (quiet < clocks) crtc6845_clock();
        clocks -= cells;
    }
}

void amstrad_vh_update_colour(int index, u8 hardware_colour) {
    video.pens.at(index) = u16(palette_get_pen(hardware_colour));
    video.bytes_stale.fill(true);
}

void amstrad_vh_update_mode(int mode) { video.pending_mode = mode & 3; }

// clang-format off
/// By hardware colour number.
constexpr Rgb amstrad_palette[COLOURS] = {
    0x808080, 0x808080, 0x00FF80, 0xFFFF80, 0x000080, 0xFF0080, 0x008080, 0xFF8080,
    0xFF0080, 0xFFFF80, 0xFFFF00, 0xFFFFFF, 0xFF0000, 0xFF00FF, 0xFF8000, 0xFF80FF,
    0x000080, 0x00FF80, 0x00FF00, 0x00FFFF, 0x000000, 0x0000FF, 0x008000, 0x0080FF,
    0x800080, 0x80FF80, 0x80FF80, 0x80FFFF, 0x800000, 0x8000FF, 0x808000, 0x8080FF,
};
// clang-format on

void palette_init_amstrad_cpc(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, amstrad_palette);
    for (std::size_t i = 0; i < color_table.size(); ++i) color_table[i] = u16(i);
}

/// Each byte of the PROM's palette holds blue in bits 0-1, red in 2-3 and green in 4-5.
void palette_init_kccomp(std::span<u16> color_table, std::span<const u8> color_prom) {
    for (u32 colour = 0; colour < COLOURS; ++colour) {
        const u32 at = KC_PALETTE_PROM + colour;
        const u8 p = at < color_prom.size() ? color_prom[at] : 0;
        palette_set_color(colour, kccomp_palette_level(bits(p, 2, 2)), kccomp_palette_level(bits(p, 4, 2)),
                          kccomp_palette_level(bits(p, 0, 2)));
    }
    for (std::size_t i = 0; i < color_table.size(); ++i) color_table[i] = u16(i);
}

/// Four bits of each of red, green and blue.
void palette_init_amstrad_plus(std::span<u16> color_table, std::span<const u8>) {
    for (u32 colour = 0; colour < 4096; ++colour)
        palette_set_color(colour, bits(colour, 8, 4) * 17, bits(colour, 4, 4) * 17, bits(colour, 0, 4) * 17);
    for (std::size_t i = 0; i < color_table.size(); ++i) color_table[i] = u16(i);
}

} // namespace cpc
