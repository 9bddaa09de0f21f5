// The small processors of consoles, calculators and early computers on their sum programs, per emulated instruction.
#include "benchmark.h"

#include "base/text.h"
#include "support/sum_programs.h"

namespace {

constexpr int PASSES = 500;
constexpr std::pair<std::string_view, double> budgets[] = {
    {"apexc", 80}, {"cdp1802", 53.4}, {"cp1600", 76.5}, {"f8", 44.9},
    {"pdp1", 80},  {"s2650", 71.3},   {"saturn", 80},   {"sc61860", 41.6},
};

u64 measure(const SumProgram& program) {
    BenchMachine bench(program.type);
    load_program(bench, program.code);
    run_sum_pass(bench); // brings a drum into step
    const SumPass pass = run_sum_pass(bench);
    if (pass.sum != 5050) return 0;

    start_counting();
    const u64 cycles = bench.execute(PASSES * pass.cycles);
    stop_counting();
    return cycles * pass.instructions / pass.cycles;
}

} // namespace

std::vector<Benchmark> benchmarks() {
    std::vector<Benchmark> list;
    for (const SumProgram& program : sum_programs()) {
        list.push_back({strprintf("home_cpus/%s", program.name), "instruction", budget_of(budgets, program.name),
                        [&program] { return measure(program); }});
    }
    return list;
}
