// Some 8-bit processors have no C compiler here. In place of the workload, for the tests and the benchmarks
// alike, each has a program that computes the CRC-32 of "123456789" over and over.
#pragma once

#include "support/bench_machine.h"

constexpr Offset CRC_PROGRAM_START = 0x200;

/// Puts the program for the bench's processor into memory and points PC at it. False if there is no image.
bool load_crc_program(BenchMachine& bench);

struct CrcPass {
    u32 crc = 0; ///< 0 if the program never came back to its start
    int instructions = 0;
    int cycles = 0;
};

/// Steps once through the program. `before_each` is given the address of each instruction.
CrcPass run_crc_pass(BenchMachine& bench, const std::function<void(Offset)>& before_each = {});
