// The processor cores on the C workload, per emulated instruction.
#include "benchmark.h"

#include "base/text.h"
#include "support/workload.h"

namespace {

constexpr int PASSES = 8;
constexpr int SLICE_CYCLES = 10'000;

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
    return cycles * pass.slices / pass.cycles;
}

} // namespace

std::vector<Benchmark> benchmarks() {
    std::vector<Benchmark> list;
    for (const Workload& workload : workloads()) {
        list.push_back({strprintf("cpu/%s", workload.name), "instruction", workload.budget,
                        [&workload] { return measure(workload); }});
    }
    return list;
}
