// Programs for the PDP-1 and the APEXC, for which no assembler is at hand: words written out by hand.
#pragma once

#include "base/types.h"

#include <map>
#include <vector>

namespace early_computer_programs {

// ---- PDP-1. Instructions are octal: the operation in the top five bits, then the indirect bit and an address.

/// A word on tape in the read-in format: three frames of six bits, each with the eighth hole.
inline void punch_binary_word(std::vector<u8>& tape, u32 word) {
    for (const int shift : {12, 6, 0}) tape.push_back(u8(0x80 | ((word >> shift) & 077)));
}

/// A read-in tape: some blank leader, a deposit ("dio", 032) of each word, and a jump to `start`.
inline std::vector<u8> pdp1_read_in_tape(const std::map<u32, u32>& words, u32 start) {
    std::vector<u8> tape(10, 0);
    for (const auto& [address, word] : words) {
        punch_binary_word(tape, 0320000 | address);
        punch_binary_word(tape, word);
    }
    punch_binary_word(tape, 0600000 | start);
    return tape;
}

// clang-format off
enum Pdp1Order : u32 {
    LAC = 0200000, DAC = 0240000, LIO = 0220000, ADD = 0400000, JMP = 0600000,
    TYO = 0720003, PPA = 0720005, DPY = 0720007, HLT = 0760400,
};
// clang-format on

/// A program at 0100 that loops: steps the accumulator by 0100 and plots a point at (AC, 0) each time round, so
/// that the beam sweeps a line across the middle of the CRT.
inline const std::map<u32, u32> pdp1_sweep = {
    {0100, LAC | 0120}, {0101, ADD | 0121}, {0102, DAC | 0120}, {0103, DPY},
    {0104, JMP | 0100}, {0120, 0},          {0121, 0100},
};

// ---- APEXC. An order: X (operand) in bits 31-22, Y (next order) in bits 21-12, the function in bits 11-8 and a
// count in bits 6-1.

enum ApexcFunction : u32 {
    STOP,
    TAPE_IN,
    TAPE_OUT,
    BRANCH_IF_NEGATIVE,
    LOAD = 8,
    ADD_TO_A = 10,
    LOAD_R = 12,
    STORE_A = 14
};

constexpr u32 apexc_order(ApexcFunction function, u32 x, u32 y) { return x << 22 | y << 12 | u32(function) << 8; }

/// Copies `count` characters from the reader to the punch, then stops. Word 30 counts up from -count to 0.
inline std::map<u32, u32> apexc_copy_tape(u32 count) {
    return {
        {0, apexc_order(LOAD_R, 31, 1)},            // R = 0
        {1, apexc_order(TAPE_IN, 0, 2)},            // R |= character << 27
        {2, apexc_order(TAPE_OUT, 0, 3)},           // punch the top five bits of R
        {3, apexc_order(LOAD, 30, 4)},              // A = counter
        {4, apexc_order(ADD_TO_A, 29, 5)},          // A += 1
        {5, apexc_order(STORE_A, 30, 6)},           // counter = A
        {6, apexc_order(BRANCH_IF_NEGATIVE, 0, 7)}, // again while it is below 0
        {7, apexc_order(STOP, 0, 7)},
        {29, 1},
        {30, u32(-s32(count))},
        {31, 0},
    };
}

/// A drum image: 1,024 words, most significant byte first.
inline std::vector<u8> apexc_drum(const std::map<u32, u32>& words) {
    std::vector<u8> drum(4096, 0);
    for (const auto& [address, word] : words)
        for (int n = 0; n < 4; ++n) drum[4 * address + std::size_t(n)] = u8(word >> (24 - 8 * n));
    return drum;
}

} // namespace early_computer_programs
