// The Master System and the Game Gear around their processor: the maps, the joypads and the other ports.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

namespace sms {

/// What the records differ in, beside their firmware and their television standard.
struct Model {
    bool game_gear = false;
    bool japanese = false;
    bool fm_unit = false;
};

/// Of the running machine.
inline Model model;

enum InputPort { JOYPADS, SECOND_JOYPAD_REST, START_BUTTON };
extern const std::span<const PortDefinitionEntry> input_ports;

extern const ReadMap sms_readmem, sms_readport, gg_readport;
extern const WriteMap sms_writemem, sms_writeport, gg_writeport;

/// Once a run.
void init_sms(Model which);
void machine_init_sms();

} // namespace sms
