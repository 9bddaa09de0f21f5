// The calculators' LCD: a bitmap in memory, shown through the last six frames so that a blinking pixel is grey, in
// one of 32 contrasts of seven shades.
#include "systems/ti85/machine.h"

#include "core/cpu.h"
#include "core/machine.h"
#include "core/memory.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <string_view>

namespace ti85 {
namespace {

constexpr int FRAMES_KEPT = 6, SHADES = 7, CONTRASTS = 32, ROWS = 64;

/// The light and dark colours of each contrast level.
constexpr Rgb LEVELS[CONTRASTS][2] = {
    {0xAECDB0, 0x98B5A7}, {0xAECDB0, 0x92AFA4}, {0xAECDB0, 0x8CA9A2}, {0xAECDB0, 0x86A39F}, {0xAECDB0, 0x819D9D},
    {0xAECDB0, 0x7B979A}, {0xAECDB0, 0x759298}, {0xAECDB0, 0x6F8C96}, {0xAECDB0, 0x6A8693}, {0xAECDB0, 0x648091},
    {0xAECDB0, 0x5E7A8E}, {0xAECDB0, 0x58748C}, {0xAECDB0, 0x536F8A}, {0xA9C8AE, 0x536F8A}, {0xA4C3AC, 0x536F8A},
    {0xA0BEAA, 0x536F8A}, {0x9BBAA8, 0x536F8A}, {0x97B5A6, 0x536F8A}, {0x92B0A4, 0x536F8A}, {0x8EACA2, 0x536F8A},
    {0x89A7A0, 0x536F8A}, {0x85A29E, 0x536F8A}, {0x809E9D, 0x536F8A}, {0x7C999B, 0x536F8A}, {0x779499, 0x536F8A},
    {0x739097, 0x536F8A}, {0x6E8B95, 0x536F8A}, {0x6A8693, 0x536F8A}, {0x658291, 0x536F8A}, {0x617D8F, 0x536F8A},
    {0x5C788D, 0x536F8A}, {0x57748C, 0x536F8A},
};

struct Lcd {
    int bytes_per_row = 16;
    std::array<std::array<u8, 16 * ROWS>, FRAMES_KEPT> frames{}; ///< the oldest first
    std::array<u8, 128 * ROWS> counts{};                         ///< of each pixel, in how many frames it is set
};

Lcd lcd;

u8 shade_channel(u8 light, u8 dark, int shade) { return u8(((6 - shade) * light + shade * dark) / 6); }

Pen pen_of(int contrast, int shade) { return palette_get_pen(u32((contrast & 0x1F) * SHADES + shade)); }

} // namespace

void palette_init_ti85(std::span<u16> color_table, std::span<const u8>) {
    for (int level = 0; level < CONTRASTS; ++level)
        for (int shade = 0; shade < SHADES; ++shade) {
            const auto [light, dark] = LEVELS[level];
            palette_set_color(level * SHADES + shade, shade_channel(rgb_red(light), rgb_red(dark), shade),
                              shade_channel(rgb_green(light), rgb_green(dark), shade),
                              shade_channel(rgb_blue(light), rgb_blue(dark), shade));
        }
    for (std::size_t i = 0; i < color_table.size(); ++i) color_table[i] = u16(i);
    lcd = {.bytes_per_row = std::string_view(Machine->driver->name).starts_with("ti81") ? 12 : 16};
}

void video_update_ti85(Bitmap& bitmap, const Rect&) {
    const Calculator& c = calculator_state();
    const int width = lcd.bytes_per_row * 8;
    if (!c.lcd_status || !c.timer_interrupt_mask) {
        plot_box(bitmap, 0, 0, width, ROWS, pen_of(c.lcd_contrast, SHADES - 1));
        return;
    }
    std::rotate(lcd.frames.begin(), lcd.frames.begin() + 1, lcd.frames.end());
    auto& newest = lcd.frames.back();
    const u16 base = u16((c.lcd_memory_base | 0xC0) << 8);
    std::array<Pen, SHADES> pens;
    for (int shade = 0; shade < SHADES; ++shade) pens[shade] = pen_of(c.lcd_contrast, shade);
    if (bitmap.width() < width || bitmap.height() < ROWS) return;
    // Straight from the memory that the CPU reads without a handler, where that holds the bytes; else as it reads.
    const std::span<const u8> direct = memory_get_read_ptr(0, base);
    const auto lcd_byte = [&](int byte) {
        return std::size_t(byte) < direct.size() ? direct[std::size_t(byte)] : cpunum_read_byte(0, u16(base + byte));
    };
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        for (int y = 0; y < ROWS; ++y) {
            Pixel* row = bitmap.row<Pixel>(y);
            u8* counts = &lcd.counts[y * width];
            for (int column = 0; column < lcd.bytes_per_row; ++column) {
                const int byte = y * lcd.bytes_per_row + column;
                // The newest frame takes the place of the oldest, which the rotation left in its slot.
                const u8 dropped = newest[byte], added = lcd_byte(byte);
                newest[byte] = added;
                for (int x = 0; x < 8; ++x) {
                    u8& count = counts[column * 8 + x];
                    count = u8(count + (added >> (7 - x) & 1) - (dropped >> (7 - x) & 1));
                    row[column * 8 + x] = Pixel(pens[count]);
                }
            }
        }
    });
}

} // namespace ti85
