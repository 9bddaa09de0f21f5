// The processor cores on the C workload, per emulated instruction.
#include "benchmark.h"

#include "base/text.h"
#include "support/workload.h"

namespace {

constexpr int PASSES = 8;
constexpr int SLICE_CYCLES = 10'000;

constexpr std::pair<std::string_view, double> budgets[] = {
    {"z80", 45},      {"z180", 45},       {"z80gb", 30.2},  {"m6502", 22.1}, {"m6510", 34.6},
    {"m6509", 26.5},  {"m65c02", 22.0},   {"m4510", 42.5},  {"h6280", 40.3}, {"g65816", 62.9},
    {"i86", 72.7},    {"i186", 72.6},     {"i286", 72.6},   {"v20", 72.7},   {"m68000", 47.2},
    {"m68010", 47.2}, {"m68ec020", 54.1}, {"m68020", 54.1}, {"mips", 34.8},
};

// Returns 0 when the workload fails to load or its first pass gives a wrong result, so nothing is
// counted for a core that computes wrongly.
u64 measure(const Workload& workload) {
    BenchMachine bench(workload.type);
    if (!load_workload(bench, workload)) return 0;

    // A first pass, step by step, counts the instructions and cycles that every later one takes.
    const WorkloadPass pass = run_workload(bench, workload, 1);
    if (pass.result != expected_workload_result()) return 0;

    u64 cycles = 0;
    start_counting();
    while (cycles < PASSES * pass.cycles) cycles += bench.execute(SLICE_CYCLES);
    stop_counting();

    remark(strprintf("as fast as %.0f MHz", static_cast<double>(cycles) / counted_seconds() / 1e6));
    // Multiplying first matters in whole numbers: with 1,000 cycles and 250 one-instruction slices
    // a pass, 8,000 cycles give 2,000, whereas 250 / 1,000 alone would be 0.
    return cycles * pass.slices / pass.cycles;
}

} // namespace

std::vector<Benchmark> benchmarks() {
    std::vector<Benchmark> list;
    for (const Workload& workload : workloads()) {
        // The lambda holds a reference, so the workload must outlive this list.
        list.push_back({strprintf("cpu/%s", workload.name), "instruction", budget_of(budgets, workload.name),
                        [&workload] { return measure(workload); }});
    }
    return list;
}
