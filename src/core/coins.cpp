// The coin mechanism.
#include "core/coins.h"

void coin_counter_w(int counter, bool on) {
    if (counter < 0 || counter >= COIN_COUNTERS) return;
    // Adding 1u makes the sum unsigned, so a count at the top of int wraps round to the lowest
    // value instead of overflowing.
    if (on && !coin_state.lastcoin[counter])
        coin_state.coins[counter] = static_cast<int>(coin_state.coins[counter] + 1u);
    coin_state.lastcoin[counter] = on;
}

void coin_lockout_w(int slot, bool on) {
    if (slot >= 0 && slot < COIN_COUNTERS) coin_state.coinlockedout[slot] = on;
}

void coin_lockout_global_w(bool on) { coin_state.coinlockedout.fill(on); }
