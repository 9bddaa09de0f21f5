// The NC's LCD: 64 lines (NC100) or 128 lines (NC200) of 480 dots from RAM, 64 bytes a line of which 60 are shown,
// grey or, with the NC200's backlight, green.
#include "systems/nc/nc.h"

#include "core/machine.h"
#include "media/ram.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace nc {
namespace {

constexpr int BYTES_SHOWN = 60, BYTES_PER_LINE = 64;

/// What the last frame showed; the LCD changes seldom, and an unchanged one is not drawn again.
struct Shown {
    std::vector<u8> bytes;
    bool lit = false;
    u32 blackenings = 0;
};

Shown shown;

} // namespace

void palette_init_nc(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0x60, 0x60, 0x60);
    palette_set_color(1, 0x00, 0x00, 0x00);
    palette_set_color(2, 0x80, 0xA0, 0x60);
    palette_set_color(3, 0x00, 0x00, 0x00);
    for (std::size_t i = 0; i < std::min<std::size_t>(color_table.size(), 4); ++i) color_table[i] = u16(i);
}

/// A run's screen starts blank, whatever the last run showed.
bool video_start_nc() {
    shown = {};
    return true;
}

void nc200_video_set_backlight(bool on) { nc_state.backlight = on; }

/// Only the LCD's area is drawn: the rest of the NC100's larger screen is never painted.
void video_update_nc(Bitmap& bitmap, const Rect&) {
    const bool nc200 = nc_state.type == NC200;
    const int lines = nc200 ? 128 : 64;
    const bool lit = !nc200 || nc_state.backlight;
    const Pen background = Machine->pens[lit ? 2 : 0], ink = Machine->pens[lit ? 3 : 1];
    const std::span<const u8> ram = dorv_ram;
    if (ram.size() < nc_state.display_memory_start + std::size_t(lines) * BYTES_PER_LINE) return;
    const std::span<const u8> lcd = ram.subspan(nc_state.display_memory_start, std::size_t(lines) * BYTES_PER_LINE);
    if (shown.lit == lit && shown.blackenings == screen_blackenings() && std::ranges::equal(shown.bytes, lcd))
        return screen_unchanged();
    shown = {.bytes = {lcd.begin(), lcd.end()}, .lit = lit, .blackenings = screen_blackenings()};
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        std::array<std::array<Pixel, 8>, 256> dots_of_byte;
        for (std::size_t byte = 0; byte < 256; ++byte)
            for (std::size_t b = 0; b < 8; ++b) dots_of_byte[byte][b] = Pixel(byte >> (7 - b) & 1 ? ink : background);
        for (int y = 0; y < std::min(lines, bitmap.height()); ++y) {
            const u8* bytes = &lcd[std::size_t(y) * BYTES_PER_LINE];
            Pixel* dot = bitmap.row<Pixel>(y);
            for (int b = 0; b < BYTES_SHOWN && 8 * b + 8 <= bitmap.width(); ++b, dot += 8)
                std::memcpy(dot, dots_of_byte[bytes[b]].data(), sizeof(dots_of_byte[0]));
        }
    });
}

} // namespace nc
