// The Sharp SC61860, as machines see it. It has no interrupts.
#pragma once

#include "core/cpu_interface.h"

// clang-format off
enum Sc61860Register {
    SC61860_PC = 1, SC61860_DP, SC61860_P, SC61860_Q, SC61860_R, SC61860_CARRY, SC61860_ZERO,
    // These have only a text.
    SC61860_BA, SC61860_X, SC61860_Y, SC61860_I, SC61860_J, SC61860_K, SC61860_L, SC61860_V, SC61860_W,
    SC61860_CASE_COUNT,
};
// clang-format on

/// The reset parameter. An input that is left out reads as 0.
struct Sc61860Config {
    bool (*reset)() = nullptr; ///< the reset key
    bool (*brk)() = nullptr;   ///< the break key
    bool (*x)() = nullptr;
    u8 (*ina)() = nullptr;
    void (*outa)(u8 data) = nullptr;
    u8 (*inb)() = nullptr;
    void (*outb)(u8 data) = nullptr;
    void (*outc)(u8 data) = nullptr;
};

constexpr std::size_t SC61860_RAM_SIZE = 96;

/// The RAM on the chip, which a reset leaves alone.
std::span<u8, SC61860_RAM_SIZE> sc61860_internal_ram();

/// The routine of a timer that the machine starts.
void sc61860_2ms_tick(int parameter);

extern const CpuCoreInterface sc61860_interface;
extern int sc61860_icount;
