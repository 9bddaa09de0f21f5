// The ColecoVision around its processor: the maps, the controllers and the cartridge.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/image.h"

namespace coleco {

extern const std::span<const PortDefinitionEntry> input_ports;

extern const ReadMap coleco_readmem, coleco_readport;
extern const WriteMap coleco_writemem, coleco_writeport;

/// The video chip's interrupt output; its rise is the processor's NMI.
void coleco_vdp_interrupt(bool state);
void coleco_interrupt();

/// Once a run, and at every reset.
void init_coleco();
void machine_init_coleco();

bool device_load_coleco_cart(ImageSlot& image, std::span<const u8> file);

} // namespace coleco
