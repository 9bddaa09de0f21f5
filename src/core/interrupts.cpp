// Queues the changes of interrupt lines until the slice ends, and answers the cores' acknowledge.
//
// The acknowledge is meant to be a table of eight routines, one for each CPU, that the reset of a CPU hands its core;
// here every core calls `activecpu_acknowledge_irq`, which answers for the active CPU, so there is nothing to hand.
#include "core/interrupts.h"

#include "core/cpu_interface.h"
#include "core/cpu_internal.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "core/timer.h"

namespace {

constexpr int max_lines = 16; ///< those that carry a state and a vector
constexpr int max_events = 256;
constexpr int vector_of_other_lines = 0xFF;

/// A change keeps its whole vector, where one packed with its line and state into a word would keep only its low 16
/// bits, and the autovector -1 of the 68000 family would come back as 0xFFFF.
struct Event {
    int line;
    IrqLineState state;
    int vector;
};

struct EventQueue {
    std::array<Event, max_events> events;
    int count = 0;
};

template <typename T> using PerLine = std::array<std::array<T, max_lines>, MAX_CPU>;

struct {
    std::array<u8, MAX_CPU> interrupt_enabled{}; ///< a latch: 0 disables
    PerLine<int> irq_vector{};                   ///< what goes with a change that names no vector
    PerLine<IrqLineState> irqline_state{};
    PerLine<int> irqline_vector{}; ///< what came with the last change
    std::array<EventQueue, MAX_CPU> queues{};
    std::array<int (*)(int line), MAX_CPU> driver_irq_callback{};
} state;

bool has_vector(int line) { return line >= 0 && line < max_lines; }

void apply(int cpu, const Event& event) {
    if (has_vector(event.line)) {
        state.irqline_state[cpu][event.line] = event.state;
        state.irqline_vector[cpu][event.line] = event.vector;
    }
    if (event.state > PULSE_LINE) {
        logerror("cpu_manualirqcallback cpu #%d, line %d, unknown state %d\n", cpu, event.line, event.state);
        return;
    }
    if (event.state != CLEAR_LINE) activecpu_set_irq_line(event.line, true);
    if (event.state == CLEAR_LINE || event.state == PULSE_LINE) activecpu_set_irq_line(event.line, false);
    if (event.state != CLEAR_LINE) cpu_triggerint(cpu);
}

void drain_queue(int cpu) {
    const CpuScope scope(cpu);
    EventQueue& queue = state.queues[cpu];
    for (int next = 0; next < queue.count; ++next) apply(cpu, queue.events[next]);
    queue.count = 0;
}

void clear_all_lines(int cpu) {
    const CpuScope scope(cpu);
    activecpu_set_irq_line(IRQ_LINE_NMI, false);
    for (int line = 0; line < activecpu_interface().irq_line_count; ++line) activecpu_set_irq_line(line, false);
}

} // namespace

void cpuint_init() {
    state = {};
    for (int cpu = 0; cpu < totalcpu; ++cpu) {
        cpuint_reset_cpu(cpu);
        state.irqline_vector[cpu] = state.irq_vector[cpu];
    }
    const auto in_use = [](auto& by_cpu) { return std::span{by_cpu}.first(totalcpu); };
    StateSection("cpu")
        .add("irq enable", in_use(state.interrupt_enabled))
        .add("irq vector", in_use(state.irq_vector))
        .add("irqline state", in_use(state.irqline_state))
        .add("irqline vector", in_use(state.irqline_vector));
}

void cpuint_reset_cpu(int cpu) {
    state.interrupt_enabled[cpu] = 1;
    state.irq_vector[cpu].fill(cpunum_interface(cpu).default_irq_vector);
    state.queues[cpu].count = 0;
    state.driver_irq_callback[cpu] = nullptr;
}

// The calls that name a CPU (setting a line, with or without its vector, the vector of a line, the driver's acknowledge
// and the interrupt enable) are meant to take its number on trust, and the vector's setting to pass over a bad one in
// silence. A number that a driver works out wrongly would reach past the tables of every CPU here, so each refuses it,
// with the line that the accessors log for such a number ("cpu_set_irq_line() called for invalid cpu num!"), and
// changes nothing.
void cpu_set_irq_line(int cpu, int line, IrqLineState line_state) {
    if (!valid_cpu(cpu, __func__)) return;
    const int vector = has_vector(line) ? state.irq_vector[cpu][line] : vector_of_other_lines;
    cpu_set_irq_line_and_vector(cpu, line, line_state, vector);
}

void cpu_set_irq_line_and_vector(int cpu, int line, IrqLineState line_state, int vector) {
    if (!valid_cpu(cpu, __func__)) return;
    EventQueue& queue = state.queues[cpu];
    if (queue.count == max_events) return logerror("Exceeded pending IRQ event queue on CPU %d!\n", cpu);
    queue.events[queue.count++] = {line, line_state, vector};
    if (queue.count == 1) timer_set(TIME_NOW, cpu, drain_queue);
}

void cpu_irq_line_vector_w(int cpu, int line, int vector) {
    if (valid_cpu(cpu, __func__) && has_vector(line)) state.irq_vector[cpu][line] = vector;
}

void cpu_set_irq_callback(int cpu, int (*acknowledge)(int line)) {
    if (valid_cpu(cpu, __func__)) state.driver_irq_callback[cpu] = acknowledge;
}

int activecpu_acknowledge_irq(int line) {
    if (!have_active_cpu(__func__)) return 0;
    const int cpu = activecpu;
    const int vector = has_vector(line) ? state.irqline_vector[cpu][line] : activecpu_interface().default_irq_vector;
    if (has_vector(line) && state.irqline_state[cpu][line] == HOLD_LINE) {
        state.irqline_state[cpu][line] = CLEAR_LINE;
        activecpu_set_irq_line(line, false);
    }
    return state.driver_irq_callback[cpu] ? state.driver_irq_callback[cpu](line) : vector;
}

void cpu_interrupt_enable(int cpu, u8 enabled) {
    if (!valid_cpu(cpu, __func__)) return;
    state.interrupt_enabled[cpu] = enabled;
    if (enabled == 0) timer_set(TIME_NOW, cpu, clear_all_lines);
}

u8 interrupt_enable_r(Offset) { return have_active_cpu(__func__) ? state.interrupt_enabled[activecpu] : 1; }

void interrupt_enable_w(Offset, u8 data) {
    if (have_active_cpu(__func__)) cpu_interrupt_enable(activecpu, data);
}

void interrupt_vector_w(Offset, u8 data) {
    if (!have_active_cpu(__func__) || state.irq_vector[activecpu][0] == data) return;
    state.irq_vector[activecpu][0] = data;
    timer_set(TIME_NOW, activecpu, clear_all_lines);
}

void standard_interrupt(int line, IrqLineState line_state) {
    if (have_active_cpu(__func__) && state.interrupt_enabled[activecpu]) cpu_set_irq_line(activecpu, line, line_state);
}
