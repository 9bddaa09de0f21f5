// The Motorola 6821 peripheral interface adapter: two ports, each with two control lines and an interrupt output.
#pragma once

#include "chips/io/pins.h"

#include <concepts>
#include <optional>

constexpr int MAX_PIA = 8;

/// An input is a handler that the chip polls, a `pia_constant`, or left out and driven with `pia_set_input_...`.
struct PiaInput {
    constexpr PiaInput() = default;
    constexpr PiaInput(std::convertible_to<ReadHandler8> auto handler) : read(handler) {}

    ReadHandler8 read = nullptr;
    std::optional<u8> constant;
};

constexpr PiaInput pia_constant(u8 value) {
    PiaInput input;
    input.constant = value;
    return input;
}

/// Everything is optional. Handlers get offset 0.
struct Pia6821Interface {
    PiaInput in_a_func, in_b_func; ///< polled when the port is read
    /// Polled when the control register is read; anything but 0 is high.
    PiaInput in_ca1_func, in_cb1_func, in_ca2_func, in_cb2_func;
    /// Get the bits that are outputs, with 0 in the others. Not called while the whole port is an input.
    WriteHandler8 out_a_func = nullptr, out_b_func = nullptr;
    WriteHandler8 out_ca2_func = nullptr, out_cb2_func = nullptr;
    /// All outputs that name one callback, on whichever chips, are wired together: it gets their OR.
    LineCallback irq_a_func = nullptr, irq_b_func = nullptr;
};

enum PiaAddressing {
    PIA_STANDARD_ORDERING,  ///< port A, control A, port B, control B
    PIA_ALTERNATE_ORDERING, ///< port A, port B, control A, control B
};

/// Wires up chip `which` and resets it. The interface is copied.
void pia_config(int which, PiaAddressing addressing, const Pia6821Interface& interface);
void pia_unconfig();
/// Resets every chip, without calling any handler. Inputs of side A start high, those of side B low.
void pia_reset();
/// Puts the first `count` chips into save states. Once a run.
void pia_init(int count);

u8 pia_read(int which, Offset offset);
void pia_write(int which, Offset offset, u8 data);

void pia_set_input_a(int which, u8 data);
void pia_set_input_b(int which, u8 data);
void pia_set_input_ca1(int which, bool level);
void pia_set_input_ca2(int which, bool level);
void pia_set_input_cb1(int which, bool level);
void pia_set_input_cb2(int which, bool level);

// The inputs as the chip last saw them.
u8 pia_get_input_a(int which);
u8 pia_get_input_b(int which);
u8 pia_get_input_ca1(int which);
u8 pia_get_input_ca2(int which);
u8 pia_get_input_cb1(int which);
u8 pia_get_input_cb2(int which);

/// The levels on port B's pins: its outputs, and its inputs as the chip last saw them.
u8 pia_get_port_b(int which);

/// A read of one side's control register, for a map that gives the register a row of its own: a program that polls it,
/// as many do, runs only that read.
template <int which, bool side_b> u8 pia_control_r(Offset);

// Other chips and pins are bound in the same way. On a 16-bit bus use `lane_r<pia_0_r, 8>` and `lane_w`.
inline constexpr auto pia_0_r = bound<pia_read, 0>;
inline constexpr auto pia_0_w = bound<pia_write, 0>;
inline constexpr auto pia_1_r = bound<pia_read, 1>;
inline constexpr auto pia_1_w = bound<pia_write, 1>;
inline constexpr auto pia_0_ca1_w = input_w<pia_set_input_ca1, 0>;
inline constexpr auto pia_0_cb1_w = input_w<pia_set_input_cb1, 0>;
inline constexpr auto pia_1_cb1_w = input_w<pia_set_input_cb1, 1>;
