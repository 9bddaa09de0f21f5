// The input ports of the TI-99/4, the 4A, the 99/4P, the 99/8 and the Geneve.
#pragma once

#include "input/port_definitions.h"

#include <span>

namespace ti99 {

extern const std::span<const PortDefinitionEntry> ti99_4a_inputs, ti99_4_inputs, ti99_4p_inputs, ti99_8_inputs,
    geneve_inputs;

} // namespace ti99
