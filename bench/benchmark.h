// What a benchmark program is made of. scripts/bench runs each benchmark under callgrind.
#pragma once

#include "base/types.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Benchmark {
    std::string name; ///< begins with the name of its source file: "cpu/z80" in cpu.cpp
    std::string unit; ///< of work: "instruction", "pixel", "frame"
    double budget;    ///< host instructions per unit, a little above what it costs; 0, for none, fails
    /// Sets up, works between start_counting and stop_counting, and returns the units of work done meanwhile.
    std::function<u64()> run;
    bool whole_machine = false; ///< scripts/bench also simulates its caches and branch predictor
};

/// A budget for each of a list's benchmarks, by the name of what each measures.
using Budgets = std::span<const std::pair<std::string_view, double>>;

/// The budget that `budgets` gives `name`, or 0, which scripts/bench takes for none.
inline double budget_of(Budgets budgets, std::string_view name) {
    for (const auto& [named, budget] : budgets)
        if (named == name) return budget;
    return 0;
}

/// Each benchmark program defines this.
std::vector<Benchmark> benchmarks();

void start_counting();
void stop_counting();

/// Host seconds that passed while counting.
double counted_seconds();

/// Adds a text to the benchmark's line. It is taken from a second run outside callgrind, so it may tell of time.
void remark(std::string text);
