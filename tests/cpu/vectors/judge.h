// Runs the cases of one file on one core, and keeps the score.
#pragma once

#include "cpu/vectors/processor.h"

#include <span>
#include <string_view>

struct Score {
    int cases = 0, matched = 0, excused = 0, failed = 0;
};

/// The first failures of each group, and the groups whose cycles differ, are told on standard error.
Score judge(const VectorProcessor& processor, std::span<const std::string_view> lines);
