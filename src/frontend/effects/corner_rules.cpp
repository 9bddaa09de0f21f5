// The rules are given for the upper left corner; the other three follow them in a mirror.
#include "frontend/effects/corner_rules.h"

#include "base/bits.h"

#include <algorithm>

namespace frontend {
namespace {

constexpr int NEIGHBOURS = 8;
constexpr int ABOVE_AND_LEFT = 8, ABOVE_AND_RIGHT = 9, BELOW_AND_LEFT = 10; // bits of the pattern

constexpr Mix CENTRE = {16, 0, 0, 0};
constexpr Mix SOME_DIAGONAL = {12, 4, 0, 0}, SOME_VERTICAL = {12, 0, 4, 0}, SOME_HORIZONTAL = {12, 0, 0, 4};
constexpr Mix both_sides(u8 each) { return {static_cast<u8>(16 - 2 * each), 0, each, each}; }

struct Rule {
    Mix alike;
    Mix distant = alike;
    int pair = ABOVE_AND_LEFT; ///< that chooses between the two
};

constexpr Rule rules[] = {
    {SOME_DIAGONAL},                                   // 1
    {both_sides(4)},                                   // 2
    {SOME_HORIZONTAL},                                 // 3
    {SOME_VERTICAL},                                   // 4
    {both_sides(4), CENTRE},                           // 5
    {both_sides(2), SOME_DIAGONAL},                    // 6
    {both_sides(1), CENTRE},                           // 7
    {both_sides(6), CENTRE},                           // 8
    {{10, 0, 4, 2}, SOME_HORIZONTAL, ABOVE_AND_RIGHT}, // 9
    {{10, 0, 2, 4}, SOME_VERTICAL, BELOW_AND_LEFT},    // 10
    {both_sides(6), SOME_DIAGONAL},                    // 11
    {both_sides(4), SOME_DIAGONAL},                    // 12
};

/// Which rule holds for the upper left corner. The four neighbours before the centre choose the column, the four after
/// it the row.
// clang-format off
constexpr u8 rule_numbers[256] = {
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4, 12,  5,  1,  4, 11,  8,
     2,  2,  1,  9,  2,  2,  1,  9,  1,  4,  5,  5,  1,  4,  1,  5,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4, 11,  8,  1,  4,  6,  7,
     2,  2,  1,  9,  2,  2,  1,  9,  1,  4,  6,  5,  1,  4,  1,  7,
     2,  2,  1,  3,  2,  2,  1,  3,  1, 10,  5,  5,  1, 10,  6,  5,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  5,  1,  4,  6,  5,
     2,  2,  1,  3,  2,  2,  1,  3,  1, 10,  1,  5,  1, 10,  1,  7,
     2,  2,  1,  3,  2,  2,  1,  9,  1,  4,  6,  5,  1, 10,  1,  7,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4, 12,  5,  1,  4, 11,  8,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  5,  1,  4,  6,  5,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4, 11,  8,  1,  4,  6,  7,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  8,  1,  4,  1,  7,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  5,  1,  4,  6,  8,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  5,  1,  4,  1,  5,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  6,  5,  1,  4,  1,  7,
     2,  2,  1,  3,  2,  2,  1,  3,  1,  4,  1,  5,  1,  4,  1,  7,
};
// clang-format on

/// The bit that a pattern's bit becomes in the mirror that shows `corner` at the upper left.
constexpr int mirrored_bit(int from, Place corner) {
    const auto image = [&](Place place) { return Place{-corner.right * place.right, -corner.down * place.down}; };
    const auto is_image = [&](const PlacePair& pair) {
        return pair.a == image(compared_pairs[from].a) && pair.b == image(compared_pairs[from].b);
    };
    return static_cast<int>(std::ranges::find_if(compared_pairs, is_image) - compared_pairs);
}

constexpr CornerMixes make_near_mixes() {
    constexpr int HALF = std::size(compared_pairs) / 2;
    CornerMixes mixes{};
    for (int corner = 0; corner < std::ssize(corners); ++corner) {
        // The mirror moves each bit on its own, so a pattern is mirrored half by half.
        std::array<u16, 1 << HALF> low{}, high{};
        for (int from = 0; from < HALF; ++from) {
            const auto low_flag = static_cast<u16>(1 << mirrored_bit(from, corners[corner]));
            const auto high_flag = static_cast<u16>(1 << mirrored_bit(from + HALF, corners[corner]));
            for (int half = 0; half < 1 << HALF; ++half) {
                if (!bit(half, from)) continue;
                low[half] |= low_flag;
                high[half] |= high_flag;
            }
        }
        for (int pattern = 0; pattern < std::ssize(mixes); ++pattern) {
            const int seen = low[pattern & ((1 << HALF) - 1)] | high[pattern >> HALF];
            const Rule& rule = rules[rule_numbers[bits(seen, 0, NEIGHBOURS)] - 1];
            mixes[pattern][corner] = bit(seen, rule.pair) ? rule.distant : rule.alike;
        }
    }
    return mixes;
}

/// From the near mixes, in a step of its own so that each table stays within what a compiler works out at once.
constexpr CornerMixes make_exact_mixes(const CornerMixes& near) {
    CornerMixes mixes = near;
    for (int corner = 0; corner < std::ssize(corners); ++corner) {
        // The bits of the neighbours that touch this corner, in the pattern as it is.
        const int diagonal = mirrored_bit(0, corners[corner]), vertical = mirrored_bit(1, corners[corner]),
                  horizontal = mirrored_bit(3, corners[corner]);
        for (int pattern = 0; pattern < std::ssize(mixes); ++pattern) {
            Mix& mix = mixes[pattern][corner];
            const auto take_in = [&mix, pattern](int distant_bit, u8& weight) {
                if (bit(pattern, distant_bit)) return;
                mix.centre = static_cast<u8>(mix.centre + weight);
                weight = 0;
            };
            take_in(diagonal, mix.diagonal);
            take_in(vertical, mix.vertical);
            take_in(horizontal, mix.horizontal);
        }
    }
    return mixes;
}

constexpr CornerMixes near_mixes = make_near_mixes();
constexpr CornerMixes exact_mixes = make_exact_mixes(near_mixes);

} // namespace

const CornerMixes& corner_mixes(bool exact) { return exact ? exact_mixes : near_mixes; }

} // namespace frontend
