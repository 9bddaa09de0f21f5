// The Einstein's 80-column device: 2 KB of character RAM shown through a 6845 in characters of a ROM of its own, drawn
// over the video chip's picture.
#include "chips/video/crtc6845_clocked.h"
#include "chips/video/tms9928a.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/regions.h"
#include "cpu/z80/z80.h"
#include "systems/einstein/einstein.h"

#include <array>

namespace einstein {
namespace {

constexpr int WIDTH = 640, HEIGHT = 400;
/// A frame's worth of character clocks and more: a programme without a vertical sync ends the frame there.
constexpr int CLOCK_BUDGET = 33'274;
constexpr std::size_t CHARACTER_ROM = 0x12000;

struct Device {
    std::array<u8, 0x800> character_ram{};
    u8 switches = 6;
    int row_address = 0;
    bool horizontal_sync = false, vertical_sync = false, display_enable = false;
    int beam_x = 0, beam_y = 0;
};

Device device;

void row_address(int value) { device.row_address = value; }

void horizontal_sync(int level) {
    const bool was = std::exchange(device.horizontal_sync, level != 0);
    if (was && !level) {
        ++device.beam_y;
        device.beam_x = -40;
    }
}

void vertical_sync(int level) {
    const bool was = std::exchange(device.vertical_sync, level != 0);
    if (was && !level) device.beam_y = 0;
}

void display_enable(int level) { device.display_enable = level != 0; }

constexpr Crtc6845Outputs outputs = {.row_address = row_address,
                                     .horizontal_sync = horizontal_sync,
                                     .vertical_sync = vertical_sync,
                                     .display_enable = display_enable};

/// Bits 0-2 of the port's low byte are bits 8-10 of the address, its high byte (B of `in r,(c)`) bits 0-7.
std::size_t character_address(Offset port) { return (port << 8 & 0x7FF) | (port >> 8 & 0xFF); }

/// Rows beyond a character's eight show nothing.
void draw_cell(Bitmap& bitmap) {
    u8 pattern = 0;
    if (device.display_enable && device.row_address < 8) {
        const u8 code = device.character_ram[crtc6845_memory_address_r() & 0x7FF];
        pattern = memory_region(REGION_CPU1)[CHARACTER_ROM + code * 8u + unsigned(device.row_address)];
    }
    u16* pixel = bitmap.row(device.beam_y) + device.beam_x;
    for (int bit = 7; bit >= 0; --bit) *pixel++ = Machine->pens[pattern >> bit & 1];
}

} // namespace

u8 einstein2_port_r(Offset port) {
    switch (u8(port)) {
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x47: return device.character_ram[character_address(port)];
    case 0x4C: device.switches ^= 1; return device.switches;
    default: return u8(port) >= 0x40 && u8(port) <= 0x4F ? 0xFF : einstein_port_r(port);
    }
}

void einstein2_port_w(Offset port, u8 data) {
    switch (u8(port)) {
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x47: device.character_ram[character_address(port)] = data; return;
    case 0x48: return crtc6845_address_w(0, data);
    case 0x49: return crtc6845_register_w(0, data);
    default:
        if (u8(port) < 0x40 || u8(port) > 0x4F) einstein_port_w(port, data);
    }
}

void einstein_80col_machine_init() {
    einstein_machine_init();
    device.character_ram = {};
    crtc6845_config(outputs);
    device.switches = 6;
}

/// The 6845 is run through a frame from the end of its vertical sync, and each character cell is drawn where the
/// beam stands.
void einstein_80col_video_update(Bitmap& bitmap, const Rect& clip) {
    video_update_tms9928a(bitmap, clip);
    int clocks = 0;
    const auto clock = [&] {
        crtc6845_clock();
        ++clocks;
    };
    while (device.vertical_sync && clocks < CLOCK_BUDGET) clock();
    while (clocks < CLOCK_BUDGET) {
        while (device.horizontal_sync && clocks < CLOCK_BUDGET) clock();
        while (!device.horizontal_sync && clocks < CLOCK_BUDGET) {
            if (device.beam_x >= 0 && device.beam_x + 7 < WIDTH && device.beam_y >= 0 && device.beam_y < HEIGHT &&
                device.beam_y < bitmap.height() && device.beam_x + 7 < bitmap.width())
                draw_cell(bitmap);
            device.beam_x += 8;
            clock();
        }
        if (device.vertical_sync) break;
    }
}

} // namespace einstein
