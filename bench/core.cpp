// The cost of a memory access and of a timer that ends a slice.
#include "benchmark.h"

#include "core/bus.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "core/timer.h"
#include "support/bench_machine.h"

namespace {

constexpr int accesses = 1 << 16;

/// Eight accesses a round, so that the loop itself hardly counts. Each ends in a store, which the next must heed.
u64 copy_bytes_within(Offset start, HandlerNumber handler) {
    const BenchMachine machine(CPU_Z80);
    install_mem_read_handler(0, 0x8000, 0xFFFF, handler);
    install_mem_write_handler(0, 0x8000, 0xFFFF, handler);
    const CpuScope scope(0);
    start_counting();
    for (Offset address = start; address < start + accesses / 8; ++address) {
#pragma GCC unroll 4
        for (Offset step = 0; step < 4; ++step) cpu_writemem16(address + 16 * step, cpu_readmem16(address + step));
    }
    stop_counting();
    return accesses;
}

/// With a halted CPU, which is entered and left in every slice but does no work there.
u64 fire_timers() {
    constexpr int rate = 15625;
    BenchMachine machine(CPU_Z80);
    machine.poke(0, {0x76});
    timer_pulse(time_in_hz(rate), 0, [](int) {});
    start_counting();
    machine.run_for(1);
    stop_counting();
    return rate;
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {
        {"core/ram", "access", 14, [] { return copy_bytes_within(0x8000, HANDLER_RAM); }},
        {"core/bank", "access", 14, [] { return copy_bytes_within(0x8000, HANDLER_BANK1); }},
        {"core/timer", "timer and slice", 254, fire_timers},
    };
}
