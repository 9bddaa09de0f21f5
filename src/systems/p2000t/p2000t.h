// The P2000's parts that its files share.
#pragma once

#include "video/bitmap.h"
#include "video/gfx.h"

#include <span>

namespace p2000t {

// The P2000M's screen: 80 x 24 characters of 6 x 10 dots, with attributes for block graphics, inverse and flash.
extern const std::span<const GfxDecodeEntry> p2000m_gfxdecodeinfo;
void palette_init_p2000m(std::span<u16> color_table, std::span<const u8>);
bool video_start_p2000m();
void video_update_p2000m(Bitmap& bitmap, const Rect& clip);
/// The flash's step, once a frame.
void p2000m_vh_callback();

} // namespace p2000t
