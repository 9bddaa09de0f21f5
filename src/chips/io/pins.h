// What the peripheral chips share: outputs that may be left unconnected, and counting cycles by the clock.
#pragma once

#include "base/log.h"
#include "core/cpu.h"
#include "core/handlers.h"

/// An output of one bit, such as an interrupt request.
using LineCallback = void (*)(bool asserted);

/// Calls a machine's callback, if it gave one.
template <typename... Parameters, typename... Values> void notify(void (*callback)(Parameters...), Values... values) {
    if (callback) callback(values...);
}

/// Puts a value on a port or a pin. False if nothing is connected there.
inline bool drive_pins(WriteHandler8 handler, u8 value) {
    if (handler) handler(0, value);
    return handler != nullptr;
}

/// The levels on a port whose output bits are 1 in `direction`.
constexpr u8 port_levels(u8 output, u8 input, u8 direction) { return (output & direction) | (input & ~direction); }

/// The whole cycles in a time. One that rounding has left a hair short counts as whole.
constexpr u64 whole_cycles(double seconds, double hz) {
    const double cycles = seconds * hz + 1e-4;
    return cycles > 0 && cycles < 1e18 ? static_cast<u64>(cycles) : 0;
}

/// The program counter, for a log line.
inline u32 logged_pc() { return logging() && get_active_cpu() >= 0 ? activecpu_get_pc() : 0; }

/// A setter of one input of one chip, as a write handler: `input_w<pia_set_input_ca1, 0>`.
template <auto set_input, int which> void input_w(Offset, u8 data) { set_input(which, data); }

/// A getter, as a read handler.
template <auto get_level, int which> u8 level_r(Offset) { return get_level(which); }
