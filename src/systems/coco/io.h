// What is wired to the two PIAs: keyboard, joysticks, sound, cassette, printer and the MC6847's pins.
#pragma once

#include "core/handlers.h"

#include <span>

struct ImageSlot;

namespace coco {

// Jumpers by which the firmware learns the size of the RAM.
u8 coco_pia1_pb_r(Offset);
u8 coco2_pia1_pb_r(Offset);

// The display mode and the one-bit sound.
void dragon_pia1_pb_w(Offset, u8 data);
void dragon64_pia1_pb_w(Offset, u8 data);
void coco3_pia1_pb_w(Offset, u8 data);

/// The pins in which the models differ.
struct PortWiring {
    ReadHandler8 pia0_port_b_in = nullptr;
    ReadHandler8 pia1_port_b_in = nullptr;
    WriteHandler8 pia1_port_b_out = dragon_pia1_pb_w;
};

/// Once a run.
void init_ports();
/// At every reset: wires up the PIAs and resets them.
void start_ports(const PortWiring& wiring);
/// Leaves the joysticks as they are declared, which is how the settings file knows them.
void stop_ports();

/// Whether a key of a strobed column, or a fire button, is down.
bool any_key_strobed();

/// Decodes a start bit, eight data bits and the pause after them.
bool coco_bitbanger_filter(ImageSlot& printer, std::span<const int> pulses, int total);

} // namespace coco
