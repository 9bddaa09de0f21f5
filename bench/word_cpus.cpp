// The SH-2, the ARM, the Jaguar's processors and the 9900 family on their CRC programs, per emulated instruction.
#include "benchmark.h"

#include "base/text.h"
#include "support/word_programs.h"

namespace {

// Measures each processor in emulated instructions, though its long slices report only cycles.
// Single steps first give the average cycles per instruction and let the checksum be verified;
// then the slices are timed, and their cycles are converted with that average.
constexpr int STEPS = 20'000, SLICES = 300, SLICE_CYCLES = 10'000;

u64 measure(CpuType type) {
    BenchMachine bench(type);
    // A result of 0 marks a program that could not be loaded or, below, a wrong checksum.
    if (!load_checksum_program(bench)) return 0;
    u64 cycles_of_steps = 0;
    for (int step = 0; step < STEPS; ++step) cycles_of_steps += bench.execute();
    if (!has_right_checksum(bench)) return 0;

    u64 cycles = 0;
    start_counting();
    for (int slice = 0; slice < SLICES; ++slice) cycles += bench.execute(SLICE_CYCLES);
    stop_counting();

    remark(strprintf("as fast as %.0f MHz", static_cast<double>(cycles) / counted_seconds() / 1e6));
    // If the 20,000 steps took 60,000 cycles, 3,000,000 counted cycles make 1,000,000
    // instructions. Multiplying first keeps the integer division from losing the fraction.
    return cycles * STEPS / cycles_of_steps;
}

Benchmark benchmark(const char* name, double budget, CpuType type) {
    return {strprintf("word_cpus/%s", name), "instruction", budget, [type] { return measure(type); }};
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {benchmark("sh2", 60, CPU_SH2),
            benchmark("arm", 62.5, CPU_ARM),
            benchmark("jaguar", 47.8, CPU_JAGUAR_GPU),
            benchmark("tms9900", 60.1, CPU_TMS9900),
            benchmark("tms9980a", 72.4, CPU_TMS9980A),
            benchmark("tms9995", 78.8, CPU_TMS9995),
            benchmark("ti990_10", 66.3, CPU_TI990_10)};
}
