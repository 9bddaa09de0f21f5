// The instructions of the 6800 family, the four opcode maps, and the loop that runs them.
#include "cpu/m6800/opcodes.h"

#include "base/log.h"
#include "cpu/m6800/cycles.h"
#include "cpu/m6800/interrupts.h"
#include "cpu/m6800/on_chip.h"
#include "cpu/motorola/dispatch.h"

namespace m6800 {
namespace {

// Instructions

void m6800_illegal(Cpu& cpu) {
    if (logging()) logerror("M6808: illegal opcode: address %04X, op %02X\n", cpu.ppc, cpu_fetch_op(cpu.ppc));
}

void hd63701_illegal(Cpu& cpu) {
    m6800_illegal(cpu);
    hd63701_trap_pc();
}

// The new flags may clear the interrupt mask, so the check is put off. The wait also lifts the
// loop's floor, which ends the fast inner loop right after this instruction.
void load_flags(Cpu& cpu) {
    cpu.cc = A::of(cpu);
    cpu.wait(CHECK_DEFERRED);
}

/// The two bits that are no flags read as 1, as on the chip, whatever TAP put there.
void store_flags(Cpu& cpu) { A::of(cpu) = cpu.cc | 0xC0; }

template <bool masked> void set_mask(Cpu& cpu) {
    set_flag<FLAG_I, masked>(cpu);
    cpu.wait(CHECK_DEFERRED);
}

// Only Z changes, where the stack pointer's steps through move_pointer change no flag. X wraps at
// 16 bits: from 0x0001, a step of -1 gives 0 and sets Z, and the next gives 0xFFFF and clears it.
template <int step> void count_x(Cpu& cpu) {
    cpu.x += step;
    replace_flags(cpu, FLAG_Z, flag_if(cpu.x == 0, FLAG_Z));
}

// S points at the next free byte, so TSX adds 1 and TXS takes it off: with S at 0x01FF, X becomes
// 0x0200, the address of the byte pushed last.
template <class To, class From, int step> void move_pointer(Cpu& cpu) { To::of(cpu) = From::of(cpu) + step; }

// The result is always written back to To, so a comparison has to return its left operand.
template <const auto& operation, class To, class From> void combine_accumulators(Cpu& cpu) {
    To::of(cpu) = operation(cpu, To::of(cpu), From::of(cpu));
}

template <class R> void push(Cpu& cpu) { cpu.push(R::of(cpu)); }
template <class R> void pull(Cpu& cpu) { R::of(cpu) = cpu.pull(); }
void push_x(Cpu& cpu) { push_word(cpu, cpu.x); }
void pull_x(Cpu& cpu) { cpu.x = pull_word(cpu); }

void add_b_to_x(Cpu& cpu) { cpu.x += B::of(cpu); }
void add_stack_top_to_x(Cpu& cpu) { cpu.x += read<u8>(cpu, cpu.s + 1); }
void exchange_d_and_x(Cpu& cpu) { std::swap(cpu.d, cpu.x); }
void software_interrupt(Cpu&) { call_handler(VECTOR_SWI); }

void sleep(Cpu& cpu) {
    // The bit is set before the cycles are spent, because spending them can reach a timer event.
    // Set afterwards, it would put a processor to sleep that had just entered a handler.
    cpu.wait(WAIT_SLP);
    cpu.idle();
}

// C is left out of the replaced flags and cleared from the new bits, so CPX keeps the old carry: X
// = 0x1000 against 0x2000 gives 0xF000 and sets N, but the borrow is not recorded. Returning the
// left operand leaves X as it was.
constexpr auto compare_without_carry = [](Cpu& cpu, u16 left, u16 right) {
    replace_flags(cpu, FLAGS_NZV<Cpu>, nzvc_of<Cpu, u16>(left, right, left - right) & ~FLAG_C);
    return left;
};

/// The NSC8105's ADX sets the flags as if its sum were one of bytes.
void add_byte_to_x(Cpu& cpu) {
    const u8 operand = fetch<u8>(cpu);
    const u16 sum = cpu.x + operand + carry(cpu);
    // This comes before X is overwritten, since the flags need the old X. With X = 0x12FF, an
    // operand of 1 and no carry, X becomes 0x1300, yet Z is set because the low byte is 0.
    set_sum_flags<u8>(cpu, cpu.x, operand, sum);
    cpu.x = sum;
}

// Opcode maps

using Instruction = void (*)(Cpu&);
using Map = OpcodeMap<Instruction>;
using Indexed = FromX<u8>;

// Each mode lies one row of 16 above the last: JSR is 0x9D direct, 0xAD indexed and 0xBD extended.
template <class Form> constexpr void in_memory_modes(Map& map, int direct_opcode) {
    map[direct_opcode] = Form::template run<PageZero>;
    map[direct_opcode + 0x10] = Form::template run<Indexed>;
    map[direct_opcode + 0x20] = Form::template run<Extended>;
}

template <class Form> constexpr void in_all_modes(Map& map, int immediate_opcode) {
    map[immediate_opcode] = Form::template run<Immediate>;
    in_memory_modes<Form>(map, immediate_opcode + 0x10);
}

template <class R> constexpr void define_accumulator(Map& map, int inherent_row, int immediate_row) {
    for_modify_columns(
        [&]<class Form>(int column, Form) { map[inherent_row + column] = Form::template in_register<R>; });
    for_accumulator_columns(R{},
                            [&]<class Form>(int column, Form) { in_all_modes<Form>(map, immediate_row + column); });
    in_all_modes<Store<R>>(map, immediate_row + 0x7);
}

constexpr void define_control_rows(Map& map) {
    map[0x01] = no_operation;
    map[0x06] = load_flags;
    map[0x07] = store_flags;
    map[0x08] = count_x<+1>;
    map[0x09] = count_x<-1>;
    map[0x0A] = set_flag<FLAG_V, false>;
    map[0x0B] = set_flag<FLAG_V, true>;
    map[0x0C] = set_flag<FLAG_C, false>;
    map[0x0D] = set_flag<FLAG_C, true>;
    map[0x0E] = set_mask<false>;
    map[0x0F] = set_mask<true>;

    map[0x10] = combine_accumulators<subtract, A, B>;
    map[0x11] = combine_accumulators<compare, A, B>;
    map[0x16] = combine_accumulators<load, B, A>;
    map[0x17] = combine_accumulators<load, A, B>;
    map[0x19] = Modify<adjust_decimal>::in_register<A>;
    map[0x1B] = combine_accumulators<add, A, B>;

    for_each_column([&](auto condition) { map[0x20 + condition] = branch<condition.value>; });
    // This must follow the loop, to replace the entry that the loop makes for condition 0.
    map[0x20] = branch_always<s8>;

    map[0x30] = move_pointer<X, S, +1>;
    map[0x31] = move_pointer<S, S, +1>;
    map[0x32] = pull<A>;
    map[0x33] = pull<B>;
    map[0x34] = move_pointer<S, S, -1>;
    map[0x35] = move_pointer<S, X, -1>;
    map[0x36] = push<A>;
    map[0x37] = push<B>;
    map[0x39] = return_from_subroutine;
    map[0x3B] = return_from_interrupt;
    map[0x3E] = wait_for_interrupt;
    map[0x3F] = software_interrupt;
}

constexpr Map basic_map(Instruction undefined) {
    Map map{};
    // Filling comes first, so that an opcode which no later line defines still has a handler.
    map.fill(undefined);
    define_control_rows(map);
    define_accumulator<A>(map, 0x40, 0x80);
    define_accumulator<B>(map, 0x50, 0xC0);

    const auto in_modify_rows = [&]<class Form>(int column, Form) {
        map[0x60 + column] = Form::template run<Indexed>;
        map[0x70 + column] = Form::template run<Extended>;
    };
    for_modify_columns(in_modify_rows);
    // JMP has no accumulator form, so it is added to the two memory rows alone, as 0x6E and 0x7E.
    in_modify_rows(0xE, Jump{});

    in_all_modes<Combine<compare_without_carry, X>>(map, 0x8C);
    // BSR takes the place where an immediate JSR would be, which is why the memory modes of the
    // call start at 0x9D.
    map[0x8D] = Call::run<Relative<s8>>;
    in_memory_modes<Call>(map, 0x9D);
    in_all_modes<Load<S>>(map, 0x8E);
    in_all_modes<Store<S>>(map, 0x8F);
    in_all_modes<Load<X>>(map, 0xCE);
    in_all_modes<Store<X>>(map, 0xCF);
    return map;
}

/// With the instructions that came with the 6801.
constexpr Map extended_map(Instruction undefined) {
    Map map = basic_map(undefined);
    map[0x04] = Modify<shift_right>::in_register<D>;
    map[0x05] = Modify<shift_left>::in_register<D>;
    map[0x38] = pull_x;
    map[0x3A] = add_b_to_x;
    map[0x3C] = push_x;
    map[0x3D] = multiply_accumulators;
    in_all_modes<Combine<subtract, D>>(map, 0x83);
    // Replaces the basic map's CPX in all four modes with one that sets the carry too.
    in_all_modes<Combine<compare, X>>(map, 0x8C);
    in_all_modes<Combine<add, D>>(map, 0xC3);
    in_all_modes<Load<D>>(map, 0xCC);
    in_all_modes<Store<D>>(map, 0xCD);
    return map;
}

constexpr Map m6800_opcode_table = basic_map(m6800_illegal);
constexpr Map m6803_opcode_table = extended_map(m6800_illegal);

constexpr Map hd63701_opcode_table = [] {
    Map map = extended_map(hd63701_illegal);
    map[0x12] = map[0x13] = add_stack_top_to_x;
    map[0x18] = exchange_d_and_x;
    map[0x1A] = sleep;

    const auto in_mask_rows = [&]<class Form>(int column, Form) {
        map[0x60 + column] = Form::template run<Indexed>;
        // In these columns row 0x70 takes a direct address, where the other instructions of that
        // row take an extended one.
        map[0x70 + column] = Form::template run<PageZero>;
    };
    in_mask_rows(0x1, MaskMemory<and_bits>{});
    in_mask_rows(0x2, MaskMemory<or_bits>{});
    in_mask_rows(0x5, MaskMemory<exclusive_or>{});
    in_mask_rows(0xB, MaskMemory<test_bits>{});
    return map;
}();

/// The NSC8105 is a 6800 with bits 0 and 1 and bits 6 and 7 of its opcodes exchanged, and two instructions more.
template <class Entry> constexpr OpcodeMap<Entry> for_nsc8105(const OpcodeMap<Entry>& map, Entry at_ec, Entry at_fc) {
    // Bits 2 to 5 stay, bits 0 and 6 move up and bits 1 and 7 move down. Opcode 0x45 gives 0x04 |
    // 0x82 | 0, so it finds entry 0x86, the immediate load of A.
    auto scrambled = tabulate<Entry, 256>(
        [&](u8 opcode) { return map[(opcode & 0x3C) | (opcode & 0x41) << 1 | (opcode & 0x82) >> 1]; });
    // The exchange leaves 0xEC and 0xFC where they are, since both bits of each pair are equal, so
    // these entries replace undefined ones of the 6800.
    scrambled[0xEC] = at_ec;
    scrambled[0xFC] = at_fc;
    return scrambled;
}

constexpr Map nsc8105_opcode_table =
    for_nsc8105<Instruction>(m6800_opcode_table, add_byte_to_x, Combine<add, X>::run<Extended>);
// The costs go through the same exchange as the handlers, because a step looks both up by the
// opcode as fetched.
constexpr OpcodeMap<u8> nsc8105_cycle_table = for_nsc8105<u8>(m6800_cycle_table, 5, 4);

// The loop

/// How a loop charges the on-chip timer with the cycles of each instruction.
enum class TimerCharge {
    EACH_INSTRUCTION,
    /// The 6800, 6808 and NSC8105 have no timer, and no machine maps theirs (every member carries one): while none of
    /// its interrupts is enabled, it is charged once, where the slice ends, and stands where it would have.
    AT_SLICE_END,
};

template <const Map& map, const OpcodeMap<u8>& cycle_table, TimerCharge charge>
[[gnu::always_inline]] inline void step(int& uncharged) {
    // Kept before the fetch moves PC, so that a handler can find its own opcode, as the illegal
    // ones do for the log.
    live.ppc = live.pc;
    const int cost = cycle_table[run_next<map, live>()];
    if constexpr (charge == TimerCharge::EACH_INSTRUCTION) {
        spend(cost);
    } else {
        m6800_ICount -= cost;
        uncharged += cost;
    }
}

template <const Map& map, const OpcodeMap<u8>& cycle_table, TimerCharge charge>
[[gnu::flatten]] int execute(int cycles) {
    m6800_ICount = cycles;
    spend(std::exchange(live.extra_cycles, 0));
    int uncharged = 0;
    do {
        if (live.wait_state == 0) [[likely]] {
            // A wait leaves the floor at its maximum. Without this reset the inner loop would stop
            // after every instruction.
            live.icount_floor = 0;
            do {
                step<map, cycle_table, charge>(uncharged);
            } while (has_cycles_above(m6800_ICount, live.icount_floor));
        } else if (live.wait_state & (WAIT_WAI | WAIT_SLP)) {
            live.idle();
        } else {
            // Cleared before the step, so that whatever this instruction sets survives it: a WAI
            // after CLI goes on to wait, and a second CLI defers the check again.
            live.wait_state = 0;
            step<map, cycle_table, charge>(uncharged);
            check_irq_lines();
        }
    } while (has_cycles_left(m6800_ICount));
    // Only the steps' costs are in this sum; idling and the extra cycles have already moved the
    // timer through spend.
    if (charge == TimerCharge::AT_SLICE_END) charge_timer(uncharged);
    spend(std::exchange(live.extra_cycles, 0));
    // The last instruction may overrun the slice: of 100 cycles, one that starts with 1 left and
    // costs 4 leaves -3, and 103 is returned.
    return cycles - m6800_ICount;
}

/// For the members without a timer.
template <const Map& map, const OpcodeMap<u8>& cycle_table> int execute_without_timer(int cycles) {
    // Looked at once, as the slice begins; the chosen loop then runs to the slice's end.
    if (live.timer.interrupts_enabled()) return execute<map, cycle_table, TimerCharge::EACH_INSTRUCTION>(cycles);
    return execute<map, cycle_table, TimerCharge::AT_SLICE_END>(cycles);
}

} // namespace
} // namespace m6800

using namespace m6800;

int m6800_execute(int cycles) { return execute_without_timer<m6800_opcode_table, m6800_cycle_table>(cycles); }
// The program can read the counter and enable timer interrupts, so the timer has to keep up with
// each instruction.
int m6803_execute(int cycles) {
    return execute<m6803_opcode_table, m6803_cycle_table, TimerCharge::EACH_INSTRUCTION>(cycles);
}
int hd63701_execute(int cycles) {
    return execute<hd63701_opcode_table, hd63701_cycle_table, TimerCharge::EACH_INSTRUCTION>(cycles);
}
int nsc8105_execute(int cycles) { return execute_without_timer<nsc8105_opcode_table, nsc8105_cycle_table>(cycles); }
