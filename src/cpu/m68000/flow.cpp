// Conditions, branches, jumps and subroutines.
#include "cpu/m68000/decoder.h"
#include "cpu/m68000/exceptions.h"

#include <utility>

namespace m68000 {
namespace {

// clang-format off
enum class Condition {
    always, never, higher, lower_or_same, carry_clear, carry_set, not_equal, equal,
    overflow_clear, overflow_set, plus, minus, greater_or_equal, less, greater, less_or_equal,
};
// clang-format on

constexpr Condition condition_of(u32 opcode) { return static_cast<Condition>(bits(opcode, 8, 4)); }

[[gnu::always_inline]] inline bool holds(Condition condition) {
    switch (condition) {
    case Condition::always: return true;
    case Condition::never: return false;
    case Condition::higher: return !cpu.carry && !cpu.zero;
    case Condition::lower_or_same: return cpu.carry || cpu.zero;
    case Condition::carry_clear: return !cpu.carry;
    case Condition::carry_set: return cpu.carry;
    case Condition::not_equal: return !cpu.zero;
    case Condition::equal: return cpu.zero;
    case Condition::overflow_clear: return !cpu.overflow;
    case Condition::overflow_set: return cpu.overflow;
    case Condition::plus: return !cpu.negative;
    case Condition::minus: return cpu.negative;
    case Condition::greater_or_equal: return cpu.negative == cpu.overflow;
    case Condition::less: return cpu.negative != cpu.overflow;
    case Condition::greater: return cpu.negative == cpu.overflow && !cpu.zero;
    case Condition::less_or_equal: return cpu.negative != cpu.overflow || cpu.zero;
    }
    return false;
}

/// After a jump that may have led to itself. Nothing can get it out of that loop before the slice ends, so the generic
/// core gives up the slice, and the dedicated one skips to the last round. The documented generic core sets the count
/// to 0 outright, which also forgives a debt that the slice already has: the cost of an interrupt taken between
/// slices, charged as the slice begins. A slice of 5 cycles that owes 30 and comes to such a loop would then count 15
/// cycles where 40 were spent. Only the time that is left is given up here.
void skip_idle_loop() {
    if (cpu.pc != cpu.ppc) return;
    if (is_generic())
        spend_slice();
    else if (m68k_ICount > 0)
        m68k_ICount %= instruction_cycles();
}

/// On the dedicated core the program counter has only the bits of the bus, but a call stacks its top byte as well.
void call(u32 target) {
    push<u32>(cpu.pc | (cpu.full_pc & 0xFF000000));
    jump(target);
}

/// A byte displacement is part of the opcode.
template <class Displacement> u32 branch_target(u32 opcode) {
    const u32 base = cpu.pc;
    return base + extended<Displacement>(sizeof(Displacement) == 1 ? opcode : fetch<Displacement>());
}

template <class Displacement> void skip_branch() {
    if (sizeof(Displacement) == 1) return charge(cpu.traits.untaken_byte_branch);
    if (sizeof(Displacement) == 2) charge(cpu.traits.untaken_word_branch);
    cpu.pc += sizeof(Displacement);
}

/// BSR takes the place of the branch that is never taken.
template <class Displacement> struct Branch {
    template <Condition condition> static void run(u32 opcode) {
        if (condition == Condition::never) return call(branch_target<Displacement>(opcode));
        if (!holds(condition)) return skip_branch<Displacement>();
        branch(branch_target<Displacement>(opcode));
        if (condition == Condition::always) skip_idle_loop();
    }
};

/// An odd target is no address error here.
template <bool timed_by_outcome> struct DecrementAndBranch {
    template <Condition condition> static void run(u32 opcode) {
        if (holds(condition)) {
            cpu.pc += 2;
            return;
        }
        const u16 counter = data_register(opcode);
        set_low<u16>(data_register(opcode), counter - 1);
        if (timed_by_outcome) charge(counter != 0 ? cpu.traits.dbcc_loops : cpu.traits.dbcc_expires);
        cpu.pc = counter != 0 ? displaced(cpu.pc) : cpu.pc + 2;
    }
};

struct SetByCondition {
    template <class T, Access access> static void run(u32 opcode) {
        const bool set = holds(condition_of(opcode));
        Destination<T, access>(opcode).set(set ? 0xFF : 0);
        if (access == Access::reg && set) charge(cpu.traits.scc_sets_register);
    }
};

/// The operand is there for the trap's handler to read.
template <int operand_bytes> void trap_on_condition(u32 opcode) {
    cpu.pc += operand_bytes;
    if (holds(condition_of(opcode))) trap(CONDITIONAL_TRAP);
}

void jump_to(u32 opcode) {
    jump(effective_address(opcode));
    if (is_generic()) skip_idle_loop();
}

void jump_to_subroutine(u32 opcode) { call(effective_address(opcode)); }

void return_from_subroutine(u32) { jump(pop<u32>()); }

void return_and_restore(u32) {
    set_ccr(pop<u16>());
    jump(pop<u32>());
}

void return_and_deallocate(u32) {
    const u32 target = pop<u32>();
    sp() = displaced(sp());
    jump(target);
}

/// The 68020's modules are not emulated: CALLM only steps over its operands, and RTM does nothing.
void call_module(u32 opcode) {
    effective_address(opcode);
    cpu.pc += 2;
}

void do_nothing(u32) {}

template <class Instruction> Handler by_condition(u32 opcode) {
    constexpr auto handlers = []<std::size_t... number>(std::index_sequence<number...>) {
        return std::array<Handler, 16>{Instruction::template run<static_cast<Condition>(number)>...};
    }
    (std::make_index_sequence<16>{});
    return handlers[bits(opcode, 8, 4)];
}

template <class Displacement> constexpr Picker bcc = by_condition<Branch<Displacement>>;
constexpr Picker dbcc = by_condition<DecrementAndBranch<true>>;
constexpr Picker dbf = only<DecrementAndBranch<false>::run<Condition::never>>;
constexpr Picker scc = of_size<SetByCondition, u8>;

using namespace ea;

// clang-format off
constexpr ModeTimes jump_times = {
//   Dn An (An) (An)+ -(An) d(An) d(An,X) abs.W abs.L d(PC) d(PC,X)
    {0, 0,  16,    0,    0,   22,     28,   22,   26,   22,     24},
    {0, 0,   8,    0,    0,   10,     12,   10,   12,   10,     14},
    {0, 0,   4,    0,    0,    5,      7,    4,    4,    5,      7},
};

constexpr Form forms[] = {
    {"0110 .... ........", NONE,    bcc<u8>,                      {10,  8,  8,  6}},
    {"0110 0000 ........", NONE,    bcc<u8>,                      {10, 10, 10, 10}}, // BRA
    {"0110 0001 ........", NONE,    bcc<u8>,                      {18, 18, 18,  7}}, // BSR
    {"0110 .... 00000000", NONE,    bcc<u16>,                     {10, 10, 10,  6}},
    {"0110 0000 00000000", NONE,    bcc<u16>,                     {10, 10, 10, 10}},
    {"0110 0001 00000000", NONE,    bcc<u16>,                     {18, 18, 18,  7}},
    {"0110 .... 11111111", NONE,    only<illegal>,                {NO,  0,  0, NO}},
    {"0110 .... 11111111", NONE,    bcc<u32>,                     on_68020(6)},
    {"0110 0000 11111111", NONE,    bcc<u32>,                     on_68020(10)},
    {"0110 0001 11111111", NONE,    bcc<u32>,                     on_68020(7)},

    {"0101 .... 11001...", NONE,    dbcc,                         {12, 12, 12,  6}},
    {"0101 0001 11001...", NONE,    dbf,                          {NO, 14, 14,  6}},
    {"0101 .... 11......", MEMORY,  scc,                          { 8,  8,  8,  6}},
    {"0101 .... 11......", DN,      scc,                          { 4,  4,  4,  4}},
    {"0101 0000 11......", DN,      scc,                          { 4,  6,  4,  4}}, // ST
    {"0101 .... 11111100", NONE,    only<trap_on_condition<0>>,   on_68020(4)},
    {"0101 .... 11111010", NONE,    only<trap_on_condition<2>>,   on_68020(6)},
    {"0101 .... 11111011", NONE,    only<trap_on_condition<4>>,   on_68020(8)},

    {"0100 1110 11......", CONTROL, only<jump_to>,                { 0,  0,  0,  0}, &jump_times},
    {"0100 1110 10......", CONTROL, only<jump_to_subroutine>,     { 8,  8,  8,  0}, &jump_times},
    {"0100 1110 10......", INDEX,   only<jump_to_subroutine>,     { 8, 10, 10,  0}, &jump_times},
    {"0100 1110 01110100", NONE,    only<return_and_deallocate>,  {16, NO, 16, 10}},
    {"0100 1110 01110101", NONE,    only<return_from_subroutine>, {16, 16, 16, 10}},
    {"0100 1110 01110111", NONE,    only<return_and_restore>,     {20, 20, 20, 14}},
    {"0100 1110 01110001", NONE,    only<do_nothing>,             { 4,  4,  4,  2}}, // NOP
    {"0000 0110 1100....", NONE,    only<do_nothing>,             on_68020(19)},     // RTM
    {"0000 0110 11......", CONTROL, only<call_module>,            on_68020(60)},
};
// clang-format on

} // namespace

constinit const std::span<const Form> flow_forms = forms;

} // namespace m68000
