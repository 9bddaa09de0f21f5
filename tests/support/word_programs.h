// Programs for the SH-2, the ARM, the Jaguar's processors and the 9900 family, which have no C compiler here. In place
// of the workload, for the tests and the benchmarks alike, each computes a CRC of "123456789" over and over.
#pragma once

#include "support/bench_machine.h"

/// High byte first.
void poke_words(BenchMachine& bench, Offset address, std::initializer_list<u16> words);
u16 peek_word(const BenchMachine& bench, Offset address);

constexpr u16 jaguar_word(int opcode, int source, int destination) {
    return opcode << 10 | (source & 31) << 5 | destination;
}

/// Points CPU 0 at its program and sets its GO bit.
void start_jaguar(Offset pc);

/// Puts the program for the bench's processor into memory and starts it. False if there is no image.
bool load_checksum_program(BenchMachine& bench);

/// Whether memory holds the published check value of the program's CRC.
bool has_right_checksum(const BenchMachine& bench);
