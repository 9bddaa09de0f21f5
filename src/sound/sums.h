// For adding up voices and channels, in sums wider than a sample.
#pragma once

#include "base/types.h"

#include <algorithm>
#include <array>
#include <span>

constexpr s16 clip_sample(s32 sum) { return static_cast<s16>(std::clamp(sum, -32768, 32767)); }

struct Stereo {
    int left = 0, right = 0;

    void operator+=(Stereo other) {
        left += other.left;
        right += other.right;
    }
};

/// Works through `length` samples a block at a time: `add_voices(sums)` gets a span of zeros to add to, and then
/// `store(index, sum)` gets each result.
template <typename Sum> void generate_in_blocks(std::size_t length, auto add_voices, auto store) {
    constexpr std::size_t BLOCK = 128;
    for (std::size_t start = 0; start < length; start += BLOCK) {
        std::array<Sum, BLOCK> block{};
        const auto sums = std::span(block).first(std::min(BLOCK, length - start));
        add_voices(sums);
        for (std::size_t i = 0; i < sums.size(); ++i) store(start + i, sums[i]);
    }
}
