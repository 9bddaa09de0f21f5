// The coin mechanism. The counts are kept in the system's settings file.
#pragma once

#include <array>

constexpr int COIN_COUNTERS = 8;

struct CoinState {
    std::array<int, COIN_COUNTERS> coins{};
    std::array<bool, COIN_COUNTERS> lastcoin{};
    std::array<bool, COIN_COUNTERS> coinlockedout{};
    int dispensed_tickets = 0;
};

inline CoinState coin_state;

/// Counts a coin on each rising edge.
void coin_counter_w(int counter, bool on);
void coin_lockout_w(int slot, bool on);
void coin_lockout_global_w(bool on);
