// How each core builds its stack frames, reads its vectors and takes interrupts.
#include "cpu/m68000/exceptions.h"

#include "cpu/m68000/decoder.h"

#include <algorithm>
#include <utility>

namespace m68000 {
namespace {

struct ExceptionTime {
    int last_vector;
    Cycles cycles;
};

// clang-format off
constexpr ExceptionTime exception_times[] = {
    {1,                       { 0,  4,   4,  4}},
    {ADDRESS_ERROR,           { 0, 50, 126, 50}},
    {ILLEGAL_INSTRUCTION,     {38, 34,  38, 20}},
    {ZERO_DIVIDE,             {42, 38,  44, 38}},
    {OUT_OF_BOUNDS,           {44, 40,  44, 40}},
    {CONDITIONAL_TRAP,        {38, 34,  34, 20}},
    {PRIVILEGE_VIOLATION,     {38, 34,  38, 34}},
    {LINE_1010 - 1,           { 0, 34,  38, 25}},
    {LINE_1111,               {38,  4,   4, 20}},
    {FORMAT_ERROR,            { 0,  4,   4,  4}},
    {UNINITIALISED_INTERRUPT, { 0, 44,  44, 30}},
    {SPURIOUS_INTERRUPT - 1,  { 0,  4,   4,  4}},
    {TRAP_0 - 1,              {46, 44,  46, 30}},
    {TRAP_0 + 15,             {38, 34,  38, 20}},
    {255,                     {46,  4,   4,  4}},
};
// clang-format on

int exception_cycles(int vector) {
    const auto row = std::ranges::lower_bound(exception_times, vector, {}, &ExceptionTime::last_vector);
    return row->cycles[cpu.traits.column];
}

u32 read_vector(int vector) { return read<u32>(cpu.vbr + 4 * vector); }

void raise_mask(int level) { cpu.system_bits = (cpu.system_bits & ~SR_MASK) | level << 8; }

// The dedicated core: three words on the stack for everything, on both models.

/// False if the vector was odd, so that an address error took the exception's place.
bool enter_dedicated(int vector, u32 return_address) {
    charge(exception_cycles(vector));
    const u16 old_sr = sr();
    set_system_bits(old_sr | SR_SUPERVISOR);
    cpu.pc = return_address;
    sp() -= 6;
    write<u16>(sp(), old_sr);
    write<u32>(sp() + 2, return_address);

    const u32 handler = read_vector(vector);
    if (vector == ADDRESS_ERROR && bit(handler, 0)) {
        cpu.halted = true;
        m68k_ICount = std::min(m68k_ICount, -1);
    } else {
        jump(handler);
    }
    return !bit(handler, 0);
}

/// Taking the request withdraws it, so even level 7 acts only once.
void take_dedicated_interrupt() {
    const int level = std::exchange(cpu.requested_level, 0);
    cpu.stopped = false;
    const int answer = activecpu_acknowledge_irq(level);
    if (enter_dedicated(answer < 0 ? SPURIOUS_INTERRUPT + level : answer & 0xFF, cpu.pc)) raise_mask(level);
}

// The generic core: the frames of each model.

/// Returns the status register as it was.
u16 enter_supervisor() {
    const u16 old_sr = sr();
    set_system_bits((old_sr & ~SR_TRACE) | SR_SUPERVISOR);
    return old_sr;
}

void push_frame(FrameFormat format, int vector, u32 return_address, u16 old_sr) {
    if (format == INSTRUCTION_FRAME) push<u32>(cpu.ppc);
    if (!is_68000()) push<u16>(format << 12 | 4 * vector);
    push<u32>(return_address);
    push<u16>(old_sr);
}

void enter_generic(FrameFormat format, int vector, u32 return_address) {
    push_frame(format, vector, return_address, enter_supervisor());
    jump(read_vector(vector));
    charge(exception_cycles(vector));
}

void waive_instruction_cycles() {
    if (!cpu.halted) charge(-instruction_cycles());
}

} // namespace

void take_generic_interrupt(int level) {
    cpu.stopped = false;
    if (cpu.halted) return;

    int vector = activecpu_acknowledge_irq(level);
    if (vector == M68K_INT_ACK_AUTOVECTOR) vector = SPURIOUS_INTERRUPT + level;
    if (vector == M68K_INT_ACK_SPURIOUS) vector = SPURIOUS_INTERRUPT;
    if (vector < 0 || vector > 0xFF) return;

    const u16 old_sr = enter_supervisor();
    raise_mask(level);
    u32 handler = read_vector(vector);
    if (handler == 0) handler = read_vector(UNINITIALISED_INTERRUPT);

    push_frame(NORMAL_FRAME, vector, cpu.pc, old_sr);
    if (stack_in_use() == MASTER_STACK) {
        set_system_bits(cpu.system_bits & ~SR_MASTER);
        push_frame(THROWAWAY_FRAME, vector, cpu.pc, old_sr | SR_SUPERVISOR);
    }
    jump(handler);
    cpu.interrupt_cycles += exception_cycles(vector);
}

void trap(int vector) {
    if (is_generic())
        enter_generic(is_68020() && vector < TRAP_0 ? INSTRUCTION_FRAME : NORMAL_FRAME, vector, cpu.pc);
    else if (!enter_dedicated(vector, cpu.pc) && vector != ZERO_DIVIDE)
        waive_instruction_cycles();
}

void refuse(Vector vector) {
    if (is_generic()) {
        enter_generic(NORMAL_FRAME, vector, cpu.ppc);
    } else if (enter_dedicated(vector, cpu.ppc) && vector == PRIVILEGE_VIOLATION) {
        return; // this core charges for the instruction as well
    }
    waive_instruction_cycles();
}

bool may_run_privileged() {
    if (is_supervisor()) return true;
    refuse(PRIVILEGE_VIOLATION);
    return false;
}

void address_error(u32 target) { enter_dedicated(ADDRESS_ERROR, target - 2); }

void poll_interrupts() {
    const bool above_mask = cpu.requested_level > interrupt_mask();
    if (is_generic()) {
        if (above_mask) take_generic_interrupt(cpu.requested_level);
    } else if (!cpu.halted && (above_mask || cpu.requested_level == NON_MASKABLE_LEVEL)) {
        take_dedicated_interrupt();
    }
}

void poll_after_sr() {
    // When the dedicated core's slice ends with this instruction, the next slice begins by polling.
    if (is_generic() || m68k_ICount >= instruction_cycles()) poll_interrupts();
}

} // namespace m68000
