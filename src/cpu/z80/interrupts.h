// The interrupts of the Z80 and the Z180. The lines are not sampled between instructions: an interrupt is entered when
// its line is asserted, or later, when EI or RETN finds it waiting.
#pragma once

#include "cpu/z80/timing.h"

namespace z80 {

/// Runs one instruction.
template <class Cpu> void step(Cpu& cpu);

void call_address(auto& cpu, u16 target) {
    push_word(cpu, cpu.pc);
    cpu.jump(target);
}

inline void begin_interrupt(Registers& cpu) {
    cpu.prev_pc = NO_INSTRUCTION;
    if (cpu.halt == HALTED) ++cpu.pc;
    cpu.halt = RUNNING;
    cpu.iff1 = 0;
}

/// True if the change enters the interrupt, which only a rising edge does.
bool set_nmi_line(auto& cpu, bool asserted) {
    constexpr u16 NMI_ADDRESS = 0x0066;
    constexpr int NMI_CYCLES = 11;

    if (std::exchange(cpu.nmi_state, asserted) || !asserted) return false;
    begin_interrupt(cpu);
    cpu.after_ei = false;
    cpu.delayed_interrupt = NO_INTERRUPT;
    call_address(cpu, NMI_ADDRESS);
    cpu.extra_cycles += NMI_CYCLES;
    return true;
}

/// Calls the handler whose address stands in the table that I points to.
void call_through_table(auto& cpu, u8 offset) {
    push_word(cpu, cpu.pc);
    cpu.jump(read_word(cpu, make_word(cpu.i, offset)));
    cpu.extra_cycles += cost(cpu, OP_CALL);
}

/// In mode 0 the vector is an instruction: a CALL or a JP with the opcode above the address, or else a restart.
void run_bus_instruction(auto& cpu, int vector) {
    const auto opcode = static_cast<u8>(vector >> 16);
    if (opcode == OP_CALL || opcode == OP_JP) {
        if (opcode == OP_CALL) push_word(cpu, cpu.pc);
        cpu.jump(static_cast<u16>(vector));
        cpu.extra_cycles += cost(cpu, opcode) + extra_cost(cpu, OP_RST_38);
    } else {
        const u8 address = vector & 0x38;
        call_address(cpu, address);
        cpu.extra_cycles += cost(cpu, OP_RST_00 | address) + extra_cost(cpu, OP_RST_00 | address);
    }
}

void enter_int0(auto& cpu) {
    const int vector = cpu.daisy.present() ? cpu.daisy.acknowledge() : activecpu_acknowledge_irq(INT0);
    if (cpu.im == 2) {
        call_through_table(cpu, low_byte(vector));
    } else {
        run_bus_instruction(cpu, cpu.im == 1 ? OP_RST_38 : vector);
    }
}

/// Enters a maskable interrupt if the processor will have it. With a daisy chain, EI or RETN may find the line
/// asserted while no device asks for service: nothing is entered then, and a HALT that the EI shielded goes on
/// halting, where leaving it first would resume the program with no interrupt taken.
[[gnu::noinline]] void enter_interrupt(auto& cpu, s8 source) {
    if (!cpu.iff1 || source == NO_INTERRUPT) return;
    if (source == INT0 && cpu.daisy.present() && !cpu.daisy.requesting()) return;
    if (cpu.after_ei) {
        // The lower number has the higher priority.
        cpu.delayed_interrupt = cpu.ei_delay() ? std::min(cpu.delayed_interrupt, source) : source;
        return;
    }
    begin_interrupt(cpu);
    cpu.iff2 = 0;
    cpu.enter_handler(source);
}

/// With a daisy chain an asserted line only announces that one of the devices has a new state.
void assert_int0(auto& cpu, int line) {
    if (!cpu.daisy.present() || cpu.daisy.report(activecpu_acknowledge_irq(line))) enter_interrupt(cpu, INT0);
}

/// Runs the instruction that an enabling EI shields from interrupts, and then enters the one that has waited. Further
/// EIs hand the shield on. If the slice ends first, the next one begins here.
[[gnu::noinline]] void run_after_ei(auto& cpu) {
    while (cpu.opcode_at(cpu.pc) == OP_EI) {
        step(cpu);
        if (cpu.icount <= 0) return;
    }
    step(cpu);
    cpu.after_ei = false;
    enter_interrupt(cpu, std::exchange(cpu.delayed_interrupt, NO_INTERRUPT));
}

// Instructions

void ei(auto& cpu) {
    cpu.iff2 = 1;
    if (cpu.iff1) return;
    cpu.iff1 = 1;
    cpu.after_ei = true;
    cpu.delayed_interrupt = cpu.waiting_interrupt();
    if (cpu.icount > 0) run_after_ei(cpu);
}

void di(auto& cpu) { cpu.iff1 = cpu.iff2 = 0; }

void halt(auto& cpu) {
    --cpu.pc;
    cpu.halt = HALTED;
    if (!cpu.ei_delay()) burn(cpu, cpu.icount);
}

template <u8 mode> void im(auto& cpu) { cpu.im = mode; }

void retn(auto& cpu) {
    cpu.jump(pop_word(cpu));
    const bool was_enabled = std::exchange(cpu.iff1, cpu.iff2);
    if (!was_enabled) enter_interrupt(cpu, cpu.waiting_interrupt());
}

void reti(auto& cpu) {
    const s8 device = cpu.daisy.service_irq;
    cpu.jump(pop_word(cpu));
    cpu.daisy.notify_reti(device);
}

} // namespace z80
