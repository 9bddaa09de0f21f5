// Runs guests/workload.c on the processors that have a C compiler, for the tests and the benchmarks alike.
#pragma once

#include "support/bench_machine.h"

#include <span>
#include <vector>

struct Workload {
    const char* name; ///< of the test and of the benchmark
    CpuType type;
    const char* guest; ///< the image, as `hoxel_guest` names it
    Offset load_address;
    Offset mailbox; ///< as the bench reaches it
    /// Optional: what the image cannot do for itself, such as setting PC. Called after the machine's reset.
    void (*start)(BenchMachine& bench) = nullptr;
};

std::span<const Workload> workloads();

/// What the workload leaves in its mailbox when the host runs it.
std::vector<u8> expected_workload_result();

/// Puts the guest into memory and resets the machine. False if there is no image. The guest runs the workload over
/// and over.
bool load_workload(BenchMachine& bench, const Workload& workload);

struct WorkloadPass {
    std::vector<u8> result; ///< empty if the guest never finished
    u64 slices = 0;
    u64 cycles = 0;
};

/// Runs a loaded guest until it has first finished. With slices of one cycle, `slices` counts its instructions.
WorkloadPass run_workload(BenchMachine& bench, const Workload& workload, int slice_cycles);
