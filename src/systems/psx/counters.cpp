// The three root counters. Each counts the processor's cycles through its own divider and can interrupt when it
// reaches its target.
#include "core/scheduler.h"
#include "core/state.h"
#include "core/timer.h"
#include "systems/psx/machine.h"

namespace psx {
namespace {

constexpr int COUNTERS = 3;
enum Register { COUNT, MODE, TARGET };

constexpr u16 INTERRUPT_ON_TARGET = 1 << 4, INTERRUPT_ON_WRAP = 1 << 6;

struct Counters {
    std::array<u16, COUNTERS> count{}, mode{}, target{};
};

Counters counters;
std::array<Timer, COUNTERS> timers;

u32 prescale(int counter) {
    switch (counter) {
    case 0: return 1200;
    case 1: return bit(counters.mode[1], 8) ? 4800 : 1;
    default: return bit(counters.mode[2], 9) ? 480 : 1;
    }
}

void root_finished(int counter) {
    if (counters.mode[counter] & (INTERRUPT_ON_TARGET | INTERRUPT_ON_WRAP)) psx_irq_set(IRQ_ROOT_COUNTER_0 << counter);
}

/// Fires when the count reaches the target, going once round the 16 bits when it is there already or past it.
void root_timer_adjust(int counter) {
    int distance = counters.target[counter] - counters.count[counter];
    if (distance <= 0) distance += 0x10000;
    const double cycles = double(distance) * prescale(counter);
    timer_adjust(timers[counter], cycles * time_in_hz(CPU_CLOCK), counter);
}

} // namespace

void counters_init() {
    counters = {};
    for (Timer& timer : timers) timer = timer_alloc(root_finished, TimerLife::run);
    StateSection("psx")
        .add("m_p_n_root_count", counters.count)
        .add("m_p_n_root_mode", counters.mode)
        .add("m_p_n_root_target", counters.target);
}

/// The registers keep their values; a timer made at the start of the run does not stop by itself.
void counters_reset() {
    for (const Timer timer : timers) timer_adjust(timer, TIME_NEVER);
}

void counters_postload() {
    for (int counter = 0; counter < COUNTERS; ++counter) root_timer_adjust(counter);
}

void psx_counter_w(Offset offset, u32 data, u32 mem_mask) {
    const u32 counter = offset / 4;
    psx_machine_log(1, "psx_counter_w ( %08x, %08x, %08x )\n", offset, data, mem_mask);
    if (counter >= COUNTERS) return;
    switch (offset % 4) {
    case COUNT: counters.count[counter] = static_cast<u16>(data); break;
    case MODE: counters.mode[counter] = static_cast<u16>(data); break;
    case TARGET: counters.target[counter] = static_cast<u16>(data); break;
    default: return;
    }
    root_timer_adjust(static_cast<int>(counter));
}

u32 psx_counter_r(Offset offset, u32 mem_mask) {
    const u32 counter = offset / 4;
    u32 data = 0;
    if (counter < COUNTERS) {
        switch (offset % 4) {
        case COUNT:
            counters.count[counter] =
                static_cast<u16>(activecpu_gettotalcycles() / prescale(static_cast<int>(counter)));
            data = counters.count[counter];
            break;
        case MODE: data = counters.mode[counter]; break;
        case TARGET: data = counters.target[counter]; break;
        default: break;
        }
    }
    psx_machine_log(1, "psx_counter_r ( %08x, %08x ) %08x\n", offset, mem_mask, data);
    return data;
}

} // namespace psx
