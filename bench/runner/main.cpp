// Without an argument lists the program's benchmarks, a whole machine's name followed by " machine"; with a name runs
// that one and prints "units|budget|unit|remark".
#include "benchmark.h"

#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

struct {
    Clock::time_point start;
    std::chrono::duration<double> counted{};
    std::string remark;
} state;

} // namespace

void start_counting() {
    state.start = Clock::now();
    CALLGRIND_START_INSTRUMENTATION;
}

void stop_counting() {
    CALLGRIND_STOP_INSTRUMENTATION;
    state.counted += Clock::now() - state.start;
}

double counted_seconds() { return state.counted.count(); }

void remark(std::string text) { state.remark = std::move(text); }

int main(int argc, char** argv) {
    for (const Benchmark& benchmark : benchmarks()) {
        if (argc == 1) {
            std::printf("%s%s\n", benchmark.name.c_str(), benchmark.whole_machine ? " machine" : "");
        } else if (benchmark.name == argv[1]) {
            const auto units = static_cast<double>(benchmark.run());
            std::printf("%.0f|%.10g|%s|%s\n", units, benchmark.budget, benchmark.unit.c_str(), state.remark.c_str());
            return units > 0 ? 0 : 1;
        }
    }
    return argc == 1 ? 0 : 1;
}
