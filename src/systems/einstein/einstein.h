// The Einstein's parts that its files share.
#pragma once

#include "core/handlers.h"
#include "cpu/z80/daisy_chain.h"
#include "input/port_definitions.h"
#include "video/bitmap.h"

#include <span>

namespace einstein {

extern const std::span<const PortDefinitionEntry> controls;

/// The keyboard, the CTC, the analogue converter and the PIO, in rising priority.
extern const Z80DaisyChain daisy_chain;

void einstein_machine_init();
/// All 65,536 ports, by their low byte.
u8 einstein_port_r(Offset port);
void einstein_port_w(Offset port, u8 data);
u8 einstein_keyboard_data_r(Offset);
void einstein_keyboard_line_w(Offset, u8 data);

// The 80-column device, whose ports are 0x40-0x4F.
void einstein_80col_machine_init();
u8 einstein2_port_r(Offset port);
void einstein2_port_w(Offset port, u8 data);
void einstein_80col_video_update(Bitmap& bitmap, const Rect& clip);

} // namespace einstein
