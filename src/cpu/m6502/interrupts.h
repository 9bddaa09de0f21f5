// The interrupt lines of the 6502, the 6509 and the 4510, and the execute loop that watches them.
#pragma once

#include "core/cpu_interface.h"
#include "cpu/m6502/instructions.h"

#include <limits>
#include <utility>

namespace m6502 {

constexpr int INTERRUPT_CYCLES = 7;

/// IRQ is not polled. It is looked at once when it is asserted, and again when an instruction clears I.
struct IrqRequest {
    bool pending = false;   ///< IRQ is to be looked at at the next instruction boundary
    bool after_cli = false; ///< the last instruction cleared I while IRQ was asserted
};

struct RegistersWithLines : Registers, IrqRequest {
    bool nmi_state = false;
    bool irq_state = false;
    bool so_state = false;
    /// The loop runs instruction after instruction while `icount` is above this: 0 while the processor is undisturbed,
    /// and the most an int holds once an IRQ or a cleared I asks to be looked at, so that one comparison after each
    /// instruction asks both. What sets `pending` or `after_cli` within a slice raises it.
    int icount_floor = 0;

    void interrupts_enabled() {
        if (!irq_state) return;
        after_cli = true;
        stop_the_run();
    }

    bool is_undisturbed() const { return std::bit_cast<u16, IrqRequest>(*this) == 0; }
    static bool holds_off_irq() { return false; }

    void set_irq(bool asserted) {
        irq_state = asserted;
        if (asserted) request_irq();
    }

    /// IRQ is to be looked at at the next instruction boundary.
    void request_irq() {
        pending = true;
        stop_the_run();
    }

    /// Ends the run of instructions after the one that is running.
    void stop_the_run() { icount_floor = std::numeric_limits<int>::max(); }

    void set_overflow_line(bool asserted) {
        if (so_state && !asserted) p |= FLAG_V;
        so_state = asserted;
    }
};

void enter_interrupt(auto& cpu, u16 vector) {
    cpu.icount -= INTERRUPT_CYCLES;
    cpu.set_ea(vector);
    call_handler(cpu, vector, 0);
}

/// An NMI is entered at once.
void set_nmi(auto& cpu, bool asserted) {
    const bool rises = asserted && !cpu.nmi_state;
    cpu.nmi_state = asserted;
    if (!rises) return;
    enter_interrupt(cpu, NMI_VECTOR);
    follow_pc(cpu);
}

/// Enters a pending IRQ, or drops it if I is set.
[[gnu::noinline]] void look_at_irq(auto& cpu) {
    if (cpu.holds_off_irq()) return;
    if (!(cpu.p & FLAG_I)) {
        enter_interrupt(cpu, IRQ_VECTOR);
        activecpu_acknowledge_irq(0);
        follow_pc(cpu);
    }
    cpu.pending = false;
}

/// Starts at the reset vector. The NMOS chips leave D as it is; every CMOS member clears it, the 65SC02 as well, for
/// the reason that its interrupts do (see `call_handler`).
void restart(auto& cpu) {
    cpu.s = 0xFF;
    cpu.set_status((cpu.p & flag_if(!cpu.traits().cmos, FLAG_D)) | FLAG_R | FLAG_B | FLAG_I | FLAG_Z);
    cpu.pending = cpu.after_cli = false;
    jump_to(cpu, read_word(cpu, RESET_VECTOR));
}

/// On which side of an instruction an IRQ is entered that was pending before it.
enum class IrqTiming { before, after };

/// Calls `step` for each instruction of a slice, and returns the cycles that passed. After the first instruction of
/// each pass, `run_on()` runs instruction after instruction while the count is above the floor, as `step` would.
template <IrqTiming timing> int run_slice(auto& cpu, int cycles, auto step, auto run_on) {
    cpu.icount = cycles;
    follow_pc(cpu);
    do {
        cpu.prev_pc = cpu.pc;
        if (timing == IrqTiming::before && cpu.pending) look_at_irq(cpu);
        step();
        cpu.icount_floor = cpu.is_undisturbed() ? 0 : std::numeric_limits<int>::max();
        if (cpu.icount > cpu.icount_floor) run_on();
        if (cpu.pending && (timing == IrqTiming::after || !cpu.after_cli)) look_at_irq(cpu);
        if (std::exchange(cpu.after_cli, false)) cpu.pending |= cpu.irq_state;
    } while (cpu.icount > 0);
    return cycles - cpu.icount;
}

template <IrqTiming timing> int run_slice(auto& cpu, int cycles, auto step) {
    return run_slice<timing>(cpu, cycles, step, [&cpu, step] {
        do {
            cpu.prev_pc = cpu.pc;
            step();
        } while (cpu.icount > cpu.icount_floor);
    });
}

} // namespace m6502
