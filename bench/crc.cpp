// The 8-bit processors without a C compiler on their CRC programs, per emulated instruction.
#include "benchmark.h"

#include "base/text.h"
#include "support/crc_programs.h"

namespace {

constexpr int SLICES = 1000, SLICE_CYCLES = 10'000;

// Takes the instructions per cycle from one checked pass, then counts a longer run and scales its
// cycles by that ratio. A failed load or a wrong CRC returns 0 before counting starts.
u64 measure(CpuType type) {
    BenchMachine bench(type);
    if (!load_crc_program(bench)) return 0;
    const CrcPass pass = run_crc_pass(bench);
    if (pass.crc != 0xCBF43926) return 0;

    u64 cycles = 0;
    start_counting();
    for (int slice = 0; slice < SLICES; ++slice) cycles += bench.execute(SLICE_CYCLES);
    stop_counting();

    remark(strprintf("as fast as %.0f MHz", static_cast<double>(cycles) / counted_seconds() / 1e6));
    // The product comes before the division to keep the fraction: 10,000,000 cycles, at 1,000
    // instructions in 4,000 cycles a pass, give 2,500,000.
    return cycles * pass.instructions / pass.cycles;
}

Benchmark benchmark(const char* name, double budget, CpuType type) {
    // The type is captured by value because the parameter is gone by the time the lambda runs.
    return {strprintf("crc/%s", name), "instruction", budget, [type] { return measure(type); }};
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {benchmark("m6800", 38.2, CPU_M6800),     benchmark("m6803", 42.4, CPU_M6803),
            benchmark("m6808", 38.2, CPU_M6808),     benchmark("hd63701", 42.4, CPU_HD63701),
            benchmark("nsc8105", 38.2, CPU_NSC8105), benchmark("m6805", 28.3, CPU_M6805),
            benchmark("m6809", 45, CPU_M6809),       benchmark("hd6309", 47.1, CPU_HD6309),
            benchmark("i8080", 31.5, CPU_8080),      benchmark("i8048", 45, CPU_I8048),
            benchmark("spc700", 44.8, CPU_SPC700)};
}
