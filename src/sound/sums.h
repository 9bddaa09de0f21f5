// For adding up voices and channels, in sums wider than a sample.
#pragma once

#include "base/types.h"

#include <algorithm>
#include <array>
#include <cstring>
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

/// Turns samples that hold the changes of a level, where each run of like samples begins, into the levels, summed up
/// from 0, eight at a time. The sums wrap as samples do: each is the same as if the changes had been added one by one.
inline void sum_changes(std::span<s16> samples) {
    using Eight [[gnu::vector_size(16)]] = u16;
    constexpr int LANES = sizeof(Eight) / sizeof(u16);
    const Eight none{};
    Eight carried{};
    std::size_t i = 0;
    for (; i + LANES <= samples.size(); i += LANES) {
        Eight sums;
        std::memcpy(&sums, &samples[i], sizeof sums);
        sums += __builtin_shufflevector(sums, none, 8, 0, 1, 2, 3, 4, 5, 6);
        sums += __builtin_shufflevector(sums, none, 8, 8, 0, 1, 2, 3, 4, 5);
        sums += __builtin_shufflevector(sums, none, 8, 8, 8, 8, 0, 1, 2, 3);
        sums += carried;
        std::memcpy(&samples[i], &sums, sizeof sums);
        carried = __builtin_shufflevector(sums, sums, 7, 7, 7, 7, 7, 7, 7, 7);
    }
    for (u16 sum = carried[0]; i < samples.size(); ++i)
        samples[i] = static_cast<s16>(sum += static_cast<u16>(samples[i]));
}
