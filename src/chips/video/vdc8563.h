// The 8563 video display controller: an 80-column text or bitmap screen on an RGBI monitor, drawn from the chip's own
// RAM, which the processor reaches through an index port and a data port.
#pragma once

#include "base/rect.h"
#include "video/palette.h"

#include <array>
#include <span>

class Bitmap;

extern const std::array<Rgb, 16> vdc8563_palette;

/// Clears the chip. With `small`, its RAM answers at 16 KB, else at 64 KB. Colour n is pen `first_pen` + n.
void vdc8563_init(bool small, int first_pen);
/// Off, the chip draws nothing (the machine shows another screen).
void vdc8563_set_rastering(bool on);
bool vdc8563_rastering();

/// Even offsets: the index and status; odd ones: the register the index selects.
u8 vdc8563_port_r(Offset offset);
void vdc8563_port_w(Offset offset, u8 data);

/// Draws a whole frame while rastering is on.
void vdc8563_update(Bitmap& bitmap, const Rect& clip);

/// The chip's RAM as the processor last left it.
u8 vdc8563_ram(Offset address);
/// The 512 character patterns of 16 bytes that the text modes draw from, from the character base on.
void vdc8563_patterns(std::span<u8> out);
