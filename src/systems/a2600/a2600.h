// The Atari 2600: its TIA, which draws the picture as the beam passes, and the console around it.
#pragma once

#include "base/rect.h"
#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/image.h"

#include <span>

class Bitmap;

namespace a2600 {

enum InputPort {
    PADDLE_1,
    PADDLE_2,
    PADDLE_3,
    PADDLE_4,
    FIRE_1,
    FIRE_2,
    JOYSTICKS,
    PADDLE_BUTTONS,
    CONSOLE,
    CONTROLLERS
};
extern const std::span<const PortDefinitionEntry> input_ports;

extern const ReadMap a2600_readmem;
extern const WriteMap a2600_writemem;

bool device_load_a2600_cart(ImageSlot& image, std::span<const u8> file);
void machine_init_a2600();

// The TIA's picture. A write or read of a register first draws the picture up to the beam with the old values.

/// Register numbers are the address's low 6 bits for writes and low 4 bits for reads.
void tia_w(Offset offset, u8 data);
u8 tia_r(Offset offset);

/// At every reset: the fire buttons, the motions and the beam start afresh; the rest keeps its values.
void tia_init();

void palette_init_tia_ntsc(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_tia();
void video_update_tia(Bitmap& bitmap, const Rect& clip);

constexpr int SCREEN_WIDTH = 160, SCREEN_HEIGHT = 262;
constexpr int CYCLES_PER_LINE = 76;

} // namespace a2600
