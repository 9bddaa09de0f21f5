// Jumps, calls, software interrupts and processor control.
#include "cpu/i86/instructions.h"

#include <algorithm>

namespace i86 {
namespace {

// Short jumps

/// In the order of their opcodes, where each is followed by its opposite.
enum class Condition { overflow, below, equal, below_or_equal, sign, parity, less, less_or_equal };

template <Condition condition> bool holds() {
    const Flags& flags = cpu.flags;
    switch (condition) {
    case Condition::overflow: return flags.overflow;
    case Condition::below: return flags.carry;
    case Condition::equal: return flags.zero();
    case Condition::below_or_equal: return flags.carry || flags.zero();
    case Condition::sign: return flags.sign();
    case Condition::parity: return flags.parity();
    case Condition::less: return flags.sign() != (flags.overflow != 0); // whatever ZF says, as on the chips
    default: return flags.zero() || holds<Condition::less>();
    }
}

/// `taken` is asked once the displacement is fetched, so that no count it steps must be kept across the fetch.
template <class Taken> [[gnu::always_inline]] inline void branch(Taken taken, Timing timing) {
    const s8 displacement = fetch<s8>();
    if (!taken()) return charge(timing);
    cpu.ip += displacement;
    charge_second(timing);
}

template <Condition condition, bool wanted> void branch_if(u8) {
    branch([] { return holds<condition>() == wanted; }, JCC);
}

template <int... number> void add_branches(Opcodes& map, std::integer_sequence<int, number...>) {
    ((map[0x70 + number] = branch_if<Condition{number / 2}, number % 2 == 0>), ...);
}

// Near transfers

void jump_near(u8) {
    const u16 displacement = fetch<u16>();
    charge(JMP_NEAR);
    jump(cpu.ip + displacement);
}

void call_near(u8) {
    const u16 displacement = fetch<u16>();
    charge(CALL_NEAR);
    push(cpu.ip);
    jump(cpu.ip + displacement);
}

template <bool calls> void transfer_indirect(u8 modrm) {
    const Operand<u16> operand(modrm);
    operand.charge(calls ? CALL_INDIRECT : JMP_INDIRECT);
    const u16 target = operand.get();
    if (calls) push(cpu.ip);
    jump(target);
}

template <bool releases> void return_near(u8) {
    const u16 released = releases ? fetch<u16>() : 0;
    const u16 target = pop();
    cpu.regs[SP] += released;
    charge(releases ? RET_NEAR_RELEASE : RET_NEAR);
    jump(target);
}

// Far transfers. One that faults leaves the stack pointer as it was, so that it can be tried again.

bool jump_far_or_fault(u16 selector, u16 offset, u16 stack_pointer_before) {
    if (load_code_segment(selector, offset)) return true;
    cpu.regs[SP] = stack_pointer_before;
    raise_exception(GENERAL_PROTECTION);
    return false;
}

template <bool calls> void transfer_far(u16 selector, u16 offset) {
    const u16 stack_pointer = cpu.regs[SP];
    if (calls) {
        push(cpu.sregs[CS]);
        push(cpu.ip);
    }
    jump_far_or_fault(selector, offset, stack_pointer);
}

template <bool calls> void transfer_far_direct(u8) {
    const u16 offset = fetch<u16>();
    charge_at(calls ? CALL_FAR : JMP_FAR, cpu.regs[SP]);
    transfer_far<calls>(fetch<u16>(), offset);
}

template <bool calls> void transfer_far_indirect(u8 modrm) {
    const Operand<u16> operand(modrm);
    operand.charge(calls ? CALL_FAR_INDIRECT : JMP_FAR_INDIRECT);
    const u16 offset = operand.get();
    transfer_far<calls>(operand.next_word(), offset);
}

bool pop_far_address() {
    const u16 stack_pointer = cpu.regs[SP];
    const u16 offset = pop();
    return jump_far_or_fault(pop(), offset, stack_pointer);
}

template <bool releases> void return_far(u8) {
    const u16 released = releases ? fetch<u16>() : 0;
    charge(releases ? RET_FAR_RELEASE : RET_FAR);
    if (pop_far_address()) cpu.regs[SP] += released;
}

void undefined_transfer(u8 modrm) {
    if (!is_nec()) return undefined_opcode(2);
    Operand<u16>(modrm).get();
    remark("%06x: FF Pre with unimplemented mod\n");
    charge(UNTIMED);
}

// Interrupts

void breakpoint(u8) {
    charge(INT_3);
    take_interrupt(BREAKPOINT);
}

void software_interrupt(u8) {
    charge(INT_IMMEDIATE);
    take_interrupt(fetch<u8>());
}

void interrupt_on_overflow(u8) {
    if (!cpu.flags.overflow) return charge(INTO);
    charge_second(INTO);
    take_interrupt(OVERFLOW_TRAP);
}

void return_from_interrupt(u8) {
    charge(IRET);
    if (pop_far_address()) pop_flags();
}

/// A BOUND that fails stacks the address of its own first byte, as Intel's chips do, so that the handler may run it
/// again, rather than the address two bytes before the next instruction.
void check_bounds(u8) {
    const Operand<u16> operand;
    const u16 low = operand.get(), high = operand.next_word(), index = operand.partner();
    charge(BOUND);
    if (is_nec()) {
        if (index < low || index > high) take_interrupt(OUT_OF_BOUNDS);
        remark("%06x: bound %04x high %04x low %04x tmp\n", high, low, index);
    } else if (s16(index) < s16(low) || s16(index) > s16(high)) {
        raise_exception(OUT_OF_BOUNDS);
    }
}

// Control

template <auto flag, bool value> void set_flag(u8) {
    cpu.flags.*flag = value;
    charge(FLAG_OPERATION);
}

void complement_carry(u8) {
    cpu.flags.carry = !cpu.flags.carry;
    charge(FLAG_OPERATION);
}

/// An interrupt waits for the instruction after STI, on the V series as well, as a program that ends its wait with STI
/// and HLT needs.
void enable_interrupts(u8 opcode) {
    set_flag<&Flags::interrupt, true>(opcode);
    cast_shadow();
}

/// The V series halts as Intel's chips do, until an interrupt: going on at the next slice, as though HALT only ended
/// it, would run a program that waits with HALT on before its interrupt came.
///
/// The interrupt that ends the halt stacks the address after HLT, as the chips do, so that its IRET goes on with the
/// program. The documented core steps IP back onto the HLT and runs it again at every slice, so that the interrupt
/// stacks the HLT's own address and the processor halts again after the handler: a program that waits for an
/// interrupt with STI and HLT would never go on.
void halt(u8) {
    if (is_nec()) remark("%06x: HALT\n");
    cpu.halted = cpu.attention = true;
    i86_ICount = std::min(i86_ICount, 0);
}

void wait(u8) {
    if (is_nec()) remark("%06x: Hardware POLL\n");
    charge(WAIT);
}

/// An instruction for a coprocessor, which would listen to the read.
void escape(u8) {
    const Operand<u8> operand;
    if (is_nec())
        remark("%06x: Unimplemented floating point control %04x\n", operand.modrm);
    else
        operand.get();
    charge(ESCAPE_LOCK);
}

} // namespace

void add_flow(Opcodes& map) {
    if (cpu.traits.has_80186_instructions) map[0x62] = check_bounds;
    add_branches(map, std::make_integer_sequence<int, 16>{});
    map[0x9A] = transfer_far_direct<true>;
    map[0x9B] = wait;
    map[0xC2] = return_near<true>;
    map[0xC3] = return_near<false>;
    map[0xCA] = return_far<true>;
    map[0xCB] = return_far<false>;
    map[0xCC] = breakpoint;
    map[0xCD] = software_interrupt;
    map[0xCE] = interrupt_on_overflow;
    map[0xCF] = return_from_interrupt;
    add_for_each_register(map, 0xD8, escape);
    map[0xE0] = [](u8) { branch([] { return --cpu.regs[CX] != 0 && !cpu.flags.zero(); }, LOOPNE); };
    map[0xE1] = [](u8) { branch([] { return --cpu.regs[CX] != 0 && cpu.flags.zero(); }, LOOPE); };
    map[0xE2] = [](u8) { branch([] { return --cpu.regs[CX] != 0; }, LOOP); };
    map[0xE3] = [](u8) { branch([] { return cpu.regs[CX] == 0; }, JCXZ); };
    map[0xE8] = call_near;
    map[0xE9] = jump_near;
    map[0xEA] = transfer_far_direct<false>;
    map[0xEB] = [](u8) { branch([] { return true; }, JMP_SHORT); };
    map[0xF4] = halt;
    map[0xF5] = complement_carry;
    map[0xF8] = set_flag<&Flags::carry, false>;
    map[0xF9] = set_flag<&Flags::carry, true>;
    map[0xFA] = set_flag<&Flags::interrupt, false>;
    map[0xFB] = enable_interrupts;
    map[0xFC] = set_flag<&Flags::down, false>;
    map[0xFD] = set_flag<&Flags::down, true>;
    map[0xFF] =
        group<count_operand<u16, +1>, count_operand<u16, -1>, transfer_indirect<true>, transfer_far_indirect<true>,
              transfer_indirect<false>, transfer_far_indirect<false>, push_operand, undefined_transfer>;
}

} // namespace i86
