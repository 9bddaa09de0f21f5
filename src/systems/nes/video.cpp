// The screen: the picture processor's picture, and the light guns' crosshairs over it.
#include "core/interrupts.h"
#include "input/ports.h"
#include "systems/nes/nes.h"
#include "systems/nes/ppu.h"
#include "video/drawgfx.h"
#include "video/palette.h"

namespace nes {
namespace {

constexpr int WHITE = 0x30, GREY = 0x00;

void nes_nmi_pulse() { cpu_set_nmi_line(0, PULSE_LINE); }

void nes_draw_crosshair(Bitmap& bitmap, Port x_port, Port y_port, int color) {
    constexpr int ARM = 5;
    const int x = std::clamp<int>(readinputport(x_port), 2, 253);
    const int y = std::clamp<int>(readinputport(y_port), 2, 253);
    fillbitmap(bitmap, palette_get_pen(color), {x, x, y - ARM, y + ARM});
    fillbitmap(bitmap, palette_get_pen(color), {x - ARM, x + ARM, y, y});
}

} // namespace

void palette_init_nes(std::span<u16>, std::span<const u8>) { ppu2c03b_init_palette(0); }

bool video_start_nes() {
    const std::span<const u8> chr_rom = nes_state.cart.chr_chunks > 0 ? memory_region(REGION_GFX1) : std::span<u8>{};
    return ppu2c03b_init(std::array{Ppu2c03bSetup{.chr_rom = chr_rom, .nmi = nes_nmi_pulse}});
}

void video_update_nes(Bitmap& bitmap, const Rect&) {
    const int controllers = readinputport(PORT_CONTROLLERS);
    const bool two_guns = controllers == (ZAPPER << 4 | ZAPPER);
    // The crosshairs are drawn over a copy of the picture, so that they stay out of the picture itself.
    if (!two_guns && controllers != ZAPPER && controllers != ZAPPER << 4) return ppu2c03b_show(0);

    ppu2c03b_render(0, bitmap, false, false, 0, 0);
    nes_draw_crosshair(bitmap, PORT_GUN_1_X, PORT_GUN_1_Y, WHITE);
    if (two_guns) nes_draw_crosshair(bitmap, PORT_GUN_2_X, PORT_GUN_2_Y, GREY);
}

} // namespace nes
