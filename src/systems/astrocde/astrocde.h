// The Bally Astrocade: a Z80 whose pixels pass through the video chip's magic write path on their way into screen
// RAM, and whose screen is drawn a line at a time.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

#include <span>

namespace astrocde {

extern const std::span<const PortDefinitionEntry> astrocade_input_ports;

void palette_init_astrocade(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_astrocade();
/// 256 times a frame: the next line is drawn, and the line interrupt may be raised.
void astrocade_interrupt();

/// Shifts, flips, expands and combines a byte on its way into screen RAM at the same offset.
void astrocade_magicram_w(Offset offset, u8 data);
void astrocade_videoram_w(Offset offset, u8 data);

void astrocade_colour_register_w(Offset offset, u8 data);
u8 astrocade_intercept_r(Offset offset);
void astrocade_mode_w(Offset offset, u8 data);
void astrocade_colour_split_w(Offset offset, u8 data);
void astrocade_vertical_blank_w(Offset offset, u8 data);
void astrocade_colour_block_w(Offset offset, u8 data);
void astrocade_magic_control_w(Offset offset, u8 data);
u8 astrocade_video_retrace_r(Offset offset);
void astrocade_interrupt_enable_w(Offset offset, u8 data);
void astrocade_interrupt_w(Offset offset, u8 data);
void astrocade_magic_expand_color_w(Offset offset, u8 data);

} // namespace astrocde
