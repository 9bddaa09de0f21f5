// The CPS Changer: a 68000 on the arcade board's memory map with its video, and a Z80 with a YM2151 and an OKIM6295
// for the sound.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "video/bitmap.h"
#include "video/gfx.h"

#include <span>

namespace cpschngr {

extern const std::span<const PortDefinitionEntry> cpschngr_ports;

// video.cpp

/// The three tile sets, all drawn from the converted graphics.
extern const std::span<const GfxDecodeEntry> cps1_gfx_decode_list;

/// At driver init: each group of four bytes of the graphics becomes eight pixels, a nibble each.
void init_cps1();
bool video_start_cps1();
void video_eof_cps1();
void video_update_cps1(Bitmap& bitmap, const Rect& clip);

u16 cps1_output_r(Offset offset, u16 mem_mask);
void cps1_output_w(Offset offset, u16 data, u16 mem_mask);
u16 cps1_gfxram_r(Offset offset, u16 mem_mask);
void cps1_gfxram_w(Offset offset, u16 data, u16 mem_mask);

} // namespace cpschngr
