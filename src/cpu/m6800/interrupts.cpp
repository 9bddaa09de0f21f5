// The interrupts of the 6800 family.
#include "cpu/m6800/interrupts.h"

#include "cpu/m6800/on_chip.h"

namespace m6800 {
namespace {

// Enters and leaves interrupts on the shared registers `live`. Changes of a line, the timer's
// requests and the end of a handler lead to `enter_interrupt`, which stacks the registers unless
// WAI has done so already.
constexpr int ENTRY_CYCLES = 12, ENTRY_CYCLES_AFTER_WAI = 4;

void push_state(Cpu& cpu, u8 flags) {
    push_word(cpu, cpu.pc);
    push_word(cpu, cpu.x);
    cpu.push(A::of(cpu));
    cpu.push(B::of(cpu));
    cpu.push(flags);
}

} // namespace

void call_handler(u16 vector) {
    // I is set first: a stack that runs through the timer's control register could otherwise interrupt its own pushes.
    push_state(live, std::exchange(live.cc, live.cc | FLAG_I));
    jump_through(live, vector);
}

void enter_interrupt(u16 vector) {
    // The exchange ends every kind of wait, but only WAI has stacked the registers beforehand.
    if (std::exchange(live.wait_state, 0) & WAIT_WAI) {
        live.extra_cycles += ENTRY_CYCLES_AFTER_WAI;
        live.cc |= FLAG_I;
        jump_through(live, vector);
    } else {
        live.extra_cycles += ENTRY_CYCLES;
        call_handler(vector);
    }
}

void serve_timer(u8 requests) {
    if (!live.takes_interrupts()) return;
    // One request is entered per call, capture before compare before overflow.
    if (requests & TCSR_CAPTURE) {
        enter_interrupt(VECTOR_CAPTURE);
        activecpu_acknowledge_irq(M6800_TIN_LINE);
    } else if (requests & TCSR_COMPARE) {
        enter_interrupt(VECTOR_COMPARE);
    } else if (requests & TCSR_OVERFLOW) {
        enter_interrupt(VECTOR_OVERFLOW);
    }
}

void check_irq_lines() {
    if (live.irq_state && live.takes_interrupts()) {
        enter_interrupt(VECTOR_IRQ);
        activecpu_acknowledge_irq(M6800_IRQ_LINE);
    } else {
        serve_timer(live.timer.requests());
    }
}

void return_from_interrupt(Cpu& cpu) {
    cpu.cc = cpu.pull();
    B::of(cpu) = cpu.pull();
    A::of(cpu) = cpu.pull();
    cpu.x = pull_word(cpu);
    return_from_subroutine(cpu);
    // This comes last, since a pending interrupt may be entered at once and stacks the registers
    // just pulled.
    check_irq_lines();
}

void wait_for_interrupt(Cpu& cpu) {
    // The wait is marked before the check, so that an interrupt already pending does not stack the
    // registers twice.
    cpu.wait(WAIT_WAI);
    push_state(cpu, cpu.cc);
    check_irq_lines();
    if (cpu.wait_state & WAIT_WAI) cpu.idle();
}

} // namespace m6800

using namespace m6800;

void m6800_set_irq_line(int line, bool asserted) {
    // Stores the new level and tells whether it differs. It stands before `asserted` in the
    // conditions below so that a release is recorded too.
    const auto changes = [asserted](u8& state) { return (std::exchange(state, asserted) != 0) != asserted; };
    if (line == IRQ_LINE_NMI && changes(live.nmi_state) && asserted) enter_interrupt(VECTOR_NMI);
    if (line == M6800_IRQ_LINE && changes(live.irq_state) && asserted) check_irq_lines();
    if (line == M6800_TIN_LINE && changes(live.tin_state)) see_input_edge(asserted);
}

void hd63701_trap_pc() { enter_interrupt(VECTOR_TRAP); }
