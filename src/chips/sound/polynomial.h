// The polynomial counters that make the noise of Atari's sound chips.
#pragma once

#include "base/types.h"

#include <array>
#include <span>

/// Fills `states`, which has 2^n - 1 entries, with the low bits of a counter's successive states. Bit 0 is its output.
constexpr void fill_polynomial(std::span<u16> states, int left, int right, u32 addend) {
    u32 state = 0;
    for (u16& entry : states) {
        entry = static_cast<u16>(state);
        state = ((state << left) + (state >> right) + addend) & states.size();
    }
}

template <int width> constexpr auto make_polynomial(int left, int right, u32 addend) {
    std::array<u16, (1 << width) - 1> states{};
    fill_polynomial(states, left, right, addend);
    return states;
}

inline constexpr auto polynomial_4 = make_polynomial<4>(3, 1, 4);
inline constexpr auto polynomial_5 = make_polynomial<5>(3, 2, 8);

/// A counter's output after so many steps.
constexpr bool polynomial_output(const auto& states, u64 steps) { return states[steps % states.size()] & 1; }
