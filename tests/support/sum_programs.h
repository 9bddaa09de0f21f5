// For the tests and the benchmarks of small processors that have no assembler here: programs that add up the numbers
// from 1 to 100, over and over.
#pragma once

#include "support/bench_machine.h"

#include <vector>

struct SumProgram {
    const char* name;
    CpuType type;
    std::vector<u32> code; ///< from address 0
};

std::span<const SumProgram> sum_programs();

// CPU 0's memory in words of its bus.
void poke_bus_words(BenchMachine& bench, Offset first, const std::vector<u32>& words);
u32 peek_bus_word(const BenchMachine& bench, Offset number);

/// Puts code at address 0 and makes the processor ready to run it.
void load_program(BenchMachine& bench, const std::vector<u32>& code);

/// Saturn code, from one hexadecimal digit for each nibble. Spaces do not count.
std::vector<u32> nibbles(std::string_view digits);

constexpr u32 apexc_order(u32 function, u32 x, u32 y, u32 count = 0) {
    return x << 22 | y << 12 | function << 8 | count << 1;
}

struct SumPass {
    u32 sum = 0; ///< 0 if the program never came back to its start
    int instructions = 0;
    int cycles = 0;
};

/// Steps once through the program.
SumPass run_sum_pass(BenchMachine& bench);
