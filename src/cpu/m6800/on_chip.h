// The ports and the timer of the 6803, as the rest of the core drives them.
#pragma once

#include "cpu/m6800/registers.h"

struct StateSection;

namespace m6800 {

void check_timer_events();

/// Charges the slice and advances the counter.
inline void spend(int cycles) {
    m6800_ICount -= cycles;
    live.timer.countdown -= cycles;
    if (static_cast<s32>(live.timer.countdown) <= 0) [[unlikely]]
        check_timer_events();
}

/// Advances the counter by the cycles of a slice's instructions at once, passing every point of interest on the
/// way; for a timer with no interrupt enabled it is then as if each instruction had been charged.
void charge_timer(int cycles);

/// The TIN line has changed.
void see_input_edge(bool rising);

void reset_on_chip();
void register_on_chip_state(const StateSection& section);

} // namespace m6800
