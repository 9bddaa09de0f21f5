// The PDP-1: its in-out devices, its console and its screen of CRT, control panel and typewriter paper.
#pragma once

#include "base/rect.h"
#include "cpu/pdp1/pdp1.h"
#include "media/device.h"

class Bitmap;

namespace pdp1 {

/// The light pen as the frame routine leaves it: display coordinates 0-1023, y growing upwards.
struct Pdp1LightPen {
    bool active = false; ///< the light pen option is fitted
    bool down = false;   ///< and its button is held
    s16 x = 0, y = 0;
    s16 radius = 10;
};

extern Pdp1ResetParam pdp1_reset_param;

void init_pdp1();
void machine_init_pdp1();
void machine_stop_pdp1();
void pdp1_interrupt();

void device_config_pdp1(DeviceConfigBlock& config);

// The screen.
void palette_init_pdp1(std::span<u16> color_table, std::span<const u8>);
bool video_start_pdp1();
void video_eof_pdp1();
void video_update_pdp1(Bitmap& bitmap, const Rect& clip);

/// Lights a point, in display coordinates 0-1023.
void pdp1_plot(int x, int y);
/// Prints a 6-bit typewriter code on the paper.
void pdp1_typewriter_drawchar(int code);
void pdp1_update_lightpen_state(const Pdp1LightPen& pen);

/// The font: glyph 96 on are the typewriter's symbols, in the order of `TypewriterSymbol`.
void build_pdp1_font();

} // namespace pdp1
