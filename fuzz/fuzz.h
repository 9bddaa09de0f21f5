// What a fuzz target defines.
#pragma once

#include "base/types.h"

#include <span>
#include <vector>

/// Valid inputs to start from, as small as their formats allow.
std::vector<std::vector<u8>> fuzz_seeds();

/// Hands one input to the reader under test.
void fuzz_one(std::span<const u8> input);
