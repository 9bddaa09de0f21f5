// How a core is put into the state of a vector, and read out again. Each file in processors/ describes the cores that
// one file of vectors judges.
#pragma once

#include "core/cpu_type.h"
#include "cpu/vectors/case.h"
#include "support/bench_machine.h"

#include <span>
#include <vector>

/// A register by its name in the file: some bits of one of the core's, or else what two routines reach.
/// The core is the active CPU whenever a routine is called.
struct VectorRegister {
    const char* name;
    int code = 0;
    u32 mask = 0xFFFFFFFF; ///< of the bits in the core's register: 0xFF00 for the high half of a pair
    u32 (*get)() = nullptr;
    void (*set)(u32 value) = nullptr;
};

struct VectorProcessor {
    const char* name;
    const char* file = name; ///< without ".txt.gz"
    CpuType type;
    /// Set in this order, after the core's reset and once the case's memory is in place.
    std::span<const VectorRegister> registers;
    /// Optional: changes the bench machine, for a core whose on-chip registers would otherwise hide memory.
    void (*patch)(MachineDescription& machine) = nullptr;
    /// Optional: runs the instruction and returns its cycles, where a slice of one cycle does not do that.
    int (*execute)(BenchMachine& bench, const VectorCase& vector) = nullptr;
};

inline std::vector<VectorProcessor> vector_processors;

/// `const AddProcessor z80({.name = "z80", ...});`
struct AddProcessor {
    explicit AddProcessor(const VectorProcessor& processor) { vector_processors.push_back(processor); }
};
