// The timer chips, each running out period after period beside a halted CPU. A chip that worked between its events
// would cost more for each event at the longer period; one that leaves the waiting to the core's timers costs the same.
#include "benchmark.h"

#include "chips/io/pit8253.h"
#include "chips/io/riot6532.h"
#include "chips/io/via6522.h"
#include "chips/io/z80ctc.h"
#include "support/bench_machine.h"

#include <tuple>

namespace {

constexpr double SECONDS = 1;
u64 events;

/// The chip is set up to run out every `cycles` of its 1 MHz clock.
u64 count_events(int cycles, void (*start)(int cycles)) {
    BenchMachine machine(CPU_Z80);
    machine.poke(0, {0x76}); // halt
    events = 0;
    start(cycles);
    machine.run_for(cycles * 1e-6);
    const u64 before = events;
    start_counting();
    machine.run_for(SECONDS);
    stop_counting();
    return events - before;
}

/// The same machine with no chip, for the cost of its own slices.
u64 idle() {
    BenchMachine machine(CPU_Z80);
    machine.poke(0, {0x76});
    start_counting();
    machine.run_for(SECONDS);
    stop_counting();
    return 1;
}

/// Timer 1 running free and toggling PB7.
void start_via(int cycles) {
    via_config(0, {.out_b_func = [](Offset, u8) { ++events; }});
    via_reset();
    via_set_clock(0, 1e6);
    via_0_w(2, 0x80);
    via_0_w(11, 0xC0);
    via_0_w(4, u8(cycles - 3));
    via_0_w(5, u8((cycles - 3) >> 8));
}

/// Channel 0 as a timer, prescaled by 16.
void start_ctc(int cycles) {
    z80ctc_init({.baseclock = 1'000'000, .zc0 = [](Offset, u8 level) { events += level; }});
    z80ctc_0_w(0, 0x07);
    z80ctc_0_w(0, u8(cycles / 16));
}

/// Counter 0 as a square wave.
void start_pit(int cycles) {
    pit8253_config(0, {{{.clockin = 1e6, .output_callback = [](int) { ++events; }}}});
    pit8253_0_w(3, 0x36);
    pit8253_0_w(0, u8(cycles));
    pit8253_0_w(0, u8(cycles >> 8));
}

/// The timer prescaled by 64, loaded again as it interrupts.
void start_riot(int cycles) {
    static u8 count;
    count = u8(cycles / 64 - 1);
    riot_init(0, {.irq_callback = [](int, bool asserted) {
                  if (!asserted) return;
                  ++events;
                  riot_0_w(0x1E, count);
              }});
    riot_0_w(0x1E, count);
}

} // namespace

std::vector<Benchmark> benchmarks() {
    // An event's cost holds its share of the halted machine's own slices, which fewer events share at the longer
    // period. The 6532 runs out only once, so each of its events also loads the timer again.
    std::vector<Benchmark> list = {{"io_chips/idle", "second", 39'100, idle}};
    const std::tuple<const char*, double, void (*)(int), int> chips[] = {
        {"6522-every-64", 363, start_via, 64},   {"6522-every-4096", 525, start_via, 4096},
        {"z80ctc-every-64", 309, start_ctc, 64}, {"z80ctc-every-4096", 474, start_ctc, 4096},
        {"8253-every-64", 271, start_pit, 64},   {"8253-every-4096", 436, start_pit, 4096},
        {"6532-every-64", 435, start_riot, 64},  {"6532-every-4096", 596, start_riot, 4096},
    };
    for (const auto& [name, budget, start, cycles] : chips) {
        list.push_back({std::string("io_chips/") + name, "event", budget,
                        [start = start, cycles = cycles] { return count_events(cycles, start); }});
    }
    return list;
}
