// The tables that the FM chips hold in ROM.
#include "chips/sound/fm/operator.h"

#include "base/bits.h"
#include "base/tables.h"
#include "core/machine.h"
#include "host/options.h"

#include <cmath>
#include <numbers>

namespace fm {

namespace {

std::array<Wave, 4> make_waves() {
    const Wave sine = tabulate<u16, WAVE_LENGTH>([](int i) {
        // Sampling half a step off the zero crossings keeps the logarithm finite; the largest
        // entry, at i = 0, is 4274.
        const double value = std::sin((2 * i + 1) * std::numbers::pi / WAVE_LENGTH);
        // A halving of the amplitude adds 512, and bit 0 is set for the negative half.
        return 2 * std::lround(-256 * std::log2(std::abs(value))) + (value < 0);
    });
    // In the order of `Waveform`. `QUIET` alone takes the sum past the last nonzero amplitude.
    return {
        sine,
        tabulate<u16, WAVE_LENGTH>([&](int i) { return bit(i, 9) ? QUIET : sine[i]; }),
        tabulate<u16, WAVE_LENGTH>([&](int i) { return sine[i % 512]; }),
        tabulate<u16, WAVE_LENGTH>([&](int i) { return bit(i, 8) ? QUIET : sine[i % 256]; }),
    };
}

std::array<s16, 3 * QUIET> make_amplitudes() {
    const auto mantissas = tabulate<int, 256>([](int i) { return 4 * std::lround(2048 / std::exp2((i + 1) / 256.0)); });
    std::array<s16, 3 * QUIET> table{};
    for (u32 i = 0; i < QUIET; i += 2) {
        // Each 512 entries halve the amplitude: entry 0 is 8168 and entry 512 is 4084. Other
        // addends are multiples of 8, so the wave's sign bit picks the negated odd entry.
        table[i] = static_cast<s16>(mantissas[i / 2 % 256] >> i / 512);
        table[i + 1] = static_cast<s16>(-table[i]);
    }
    return table;
}

constexpr std::array<u8, 8> increment_row(int row) {
    // clang-format off
    constexpr u8 slow[4][8] = {
        {0, 1, 0, 1, 0, 1, 0, 1},
        {0, 1, 0, 1, 1, 1, 0, 1},
        {0, 1, 1, 1, 0, 1, 1, 1},
        {0, 1, 1, 1, 1, 1, 1, 1},
    };
    // clang-format on
    // Every four rows these double.
    constexpr u8 fast[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 2}, {1, 2, 1, 2}, {1, 2, 2, 2}};

    // Without this, row 21 would come out as 16, 16, 16, 32.
    if (row == Rate::STILL_ROW) return {};
    // Row 19 gives 8, 16, 16, 16, and `INSTANT_ROW` sixteen throughout, which ends an attack in
    // one step.
    return tabulate<u8, 8>([&](int i) { return row < 4 ? slow[row][i] : fast[row % 4][i % 4] << (row / 4 - 1); });
}

} // namespace

const std::array<Wave, 4> waves = make_waves();
const std::array<s16, 3 * QUIET> amplitudes = make_amplitudes();
constexpr std::array<std::array<u8, 8>, Rate::STILL_ROW + 1> increments =
    tabulate<std::array<u8, 8>, Rate::STILL_ROW + 1>(increment_row);

// Integer division drops any fraction of a hertz.
int stream_rate(int clock, int divider) { return options.use_filter ? clock / divider : Machine->sample_rate; }

} // namespace fm
