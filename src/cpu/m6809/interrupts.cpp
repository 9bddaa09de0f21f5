// What the 6809 and the HD6309 put on their stacks: lists of registers, interrupts and traps.
#include "cpu/m6809/interrupts.h"

namespace m6809 {
namespace {

constexpr int ENTRY_CYCLES = 7; ///< and one for each byte stacked

template <class Stack> using OtherStack = std::conditional_t<std::is_same_v<Stack, S>, U, S>;

unsigned entire_state(const Cpu& cpu) { return cpu.native() ? 0xFF | STACKED_W : 0xFF; }

int stack_for_interrupt(Cpu& cpu, bool entire) {
    set_bits(cpu.cc, FLAG_E, entire);
    return push_registers<S>(cpu, entire ? entire_state(cpu) : STACKED_PC | STACKED_CC);
}

void enter_interrupt(Cpu& cpu, u16 vector, u8 masks, bool entire) {
    const bool stacked_already = cpu.int_state & WAIT_CWAI;
    cpu.int_state &= ~(WAIT_CWAI | WAIT_SYNC);
    cpu.extra_cycles += ENTRY_CYCLES + (stacked_already ? 0 : stack_for_interrupt(cpu, entire));
    cpu.cc |= masks;
    jump_through(cpu, vector);
}

} // namespace

template <class Stack> [[gnu::flatten]] int push_registers(Cpu& cpu, unsigned list) {
    u16& stack = Stack::of(cpu);
    const u16 before = stack;
    const auto push = [&]<class T>(Stacked which, T value) {
        if (!(list & which)) return;
        write(cpu, --stack, low_byte(value));
        if (sizeof(T) == 2) write(cpu, --stack, high_byte(value));
    };
    push(STACKED_PC, cpu.pc);
    push(STACKED_OTHER_STACK, OtherStack<Stack>::of(cpu));
    push(STACKED_Y, Y::of(cpu));
    push(STACKED_X, X::of(cpu));
    push(STACKED_DP, cpu.dp);
    push(STACKED_W, cpu.w);
    push(STACKED_B, B::of(cpu));
    push(STACKED_A, A::of(cpu));
    push(STACKED_CC, cpu.cc);
    return static_cast<u16>(before - stack);
}

template <class Stack> [[gnu::flatten]] int pull_registers(Cpu& cpu, unsigned list) {
    u16& stack = Stack::of(cpu);
    const u16 before = stack;
    const auto pull = [&]<class T>(Stacked which, T& value) {
        if (!(list & which)) return;
        value = read<T>(cpu, stack);
        stack += sizeof(T);
    };
    pull(STACKED_CC, cpu.cc);
    pull(STACKED_A, A::of(cpu));
    pull(STACKED_B, B::of(cpu));
    pull(STACKED_W, cpu.w);
    pull(STACKED_DP, cpu.dp);
    pull(STACKED_X, X::of(cpu));
    pull(STACKED_Y, Y::of(cpu));
    pull(STACKED_OTHER_STACK, OtherStack<Stack>::of(cpu));
    pull(STACKED_PC, cpu.pc);
    const u16 bytes = stack - before;
    if (std::is_same_v<Stack, U> && list & STACKED_OTHER_STACK) cpu.arm_nmi(); // a load of S, as LDS is
    if (list & STACKED_PC) cpu.jump(cpu.pc);
    return bytes;
}

template int push_registers<S>(Cpu&, unsigned);
template int push_registers<U>(Cpu&, unsigned);
template int pull_registers<S>(Cpu&, unsigned);
template int pull_registers<U>(Cpu&, unsigned);

void push_entire_state(Cpu& cpu) { stack_for_interrupt(cpu, true); }

void check_irq_lines(Cpu& cpu) {
    const bool irq = cpu.irq_state[M6809_IRQ_LINE], firq = cpu.irq_state[M6809_FIRQ_LINE];
    if (irq || firq) cpu.int_state &= ~WAIT_SYNC;
    if (firq && !(cpu.cc & FLAG_F)) {
        enter_interrupt(cpu, VECTOR_FIRQ, FLAG_F | FLAG_I, cpu.md & HD6309_MD_FIRQ_SAVE_ALL);
        activecpu_acknowledge_irq(M6809_FIRQ_LINE);
    } else if (irq && !(cpu.cc & FLAG_I)) {
        enter_interrupt(cpu, VECTOR_IRQ, FLAG_I, true);
        activecpu_acknowledge_irq(M6809_IRQ_LINE);
    }
}

void return_from_interrupt(Cpu& cpu) {
    cpu.cc = cpu.pull();
    if (cpu.cc & FLAG_E) m6809_ICount -= pull_registers<S>(cpu, entire_state(cpu) & ~(STACKED_CC | STACKED_PC));
    return_from_subroutine(cpu);
    check_irq_lines(cpu);
}

/// The frame holds F and I as they were before the trap, as SWI's does: a handler that returns with RTI, as one for a
/// division by zero may, gives the program back its interrupts rather than leaving them masked for good.
void trap(Cpu& cpu, u8 cause) {
    cpu.md |= cause;
    push_entire_state(cpu);
    cpu.spend({0, 2});
    cpu.cc |= FLAG_F | FLAG_I;
    jump_through(cpu, VECTOR_TRAP);
}

/// A reset forgets IRQ and NMI, but FIRQ stays as it was given: once F is cleared again, a FIRQ still asserted is
/// taken.
void reset(RecordRef) {
    live.int_state = live.nmi_state = 0;
    live.irq_state[M6809_IRQ_LINE] = 0;
    live.dp = live.md = 0;
    live.cc |= FLAG_F | FLAG_I;
    jump_through(live, VECTOR_RESET);
}

} // namespace m6809

using namespace m6809;

void m6809_set_irq_line(int line, bool asserted) {
    if (line == IRQ_LINE_NMI) {
        const bool was_asserted = std::exchange(live.nmi_state, asserted);
        if (asserted && !was_asserted && live.int_state & NMI_ARMED)
            enter_interrupt(live, VECTOR_NMI, FLAG_F | FLAG_I, true);
    } else if (line == M6809_IRQ_LINE || line == M6809_FIRQ_LINE) {
        live.irq_state[line] = asserted;
        if (asserted) check_irq_lines(live);
    }
}
