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
    // An event may cost this much over the halted machine's own slices. The 6532 runs out only once, so each of its
    // events also loads the timer again.
    constexpr double EVENT = 400, RELOAD = 100, IDLE = 50'000;
    std::vector<Benchmark> list = {{"io_chips/idle", "second", IDLE, idle}};
    const std::tuple<const char*, void (*)(int), double> chips[] = {{"6522", start_via, EVENT},
                                                                    {"z80ctc", start_ctc, EVENT},
                                                                    {"8253", start_pit, EVENT},
                                                                    {"6532", start_riot, EVENT + RELOAD}};
    for (const auto& [name, start, cost] : chips) {
        for (const int cycles : {64, 4096}) {
            list.push_back({std::string("io_chips/") + name + "-every-" + std::to_string(cycles), "event",
                            cost + IDLE * cycles * 1e-6,
                            [start = start, cycles] { return count_events(cycles, start); }});
        }
    }
    return list;
}
