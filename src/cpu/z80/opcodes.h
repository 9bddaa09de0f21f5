// The opcode maps of the Z80 and the Z180, and the prefixes that lead from one map to another.
#pragma once

#include "base/log.h"
#include "core/cpu.h"
#include "cpu/z80/instructions.h"

#include <atomic>

namespace z80 {

template <class Cpu> using Instruction = void (*)(Cpu&);

template <const auto& map, Z80CycleTable table, class Cpu> [[gnu::cold, gnu::noinline]] void run_next_slowly(Cpu& cpu) {
    dispatch<map, Cpu::live>(fetch_opcode(cpu, table));
}

/// Fetches an opcode and runs it. Setting the rare fetch outside the window apart leaves the usual one with no call.
template <const auto& map, Z80CycleTable table, class Cpu> void run_next(Cpu& cpu) {
    if (!cpu.window().holds(cpu.pc)) return run_next_slowly<map, table>(cpu);
    dispatch<map, Cpu::live>(fetch_opcode(cpu, table));
}

template <class X, class Cpu> void bit_prefix(Cpu& cpu);
template <class Index, class Cpu> void index_prefix(Cpu& cpu);
void extended_prefix(auto& cpu) { cpu.run_extended(fetch_opcode(cpu, Z80_TABLE_ED)); }

/// The main map, around X: that is HL, or IX or IY after a prefix. XH and XL are its halves, XM the byte it points to.
template <class Cpu, class X, class XM> constexpr OpcodeMap<Instruction<Cpu>> make_main_map() {
    using XH = High<X>;
    using XL = Low<X>;
    // clang-format off
    return {
        /* 00 */ nop,                      load<BC, Word>,           load<At<BC>, A>,          step_pair<BC, +1>,
        /* 04 */ modify<inc, B>,           modify<dec, B>,           load<B, Byte>,            rotate_a<RLC>,
        /* 08 */ ex_af,                    add16<X, BC>,             load<A, At<BC>>,          count_down<BC>,
        /* 0C */ modify<inc, C>,           modify<dec, C>,           load<C, Byte>,            rotate_a<RRC>,
        /* 10 */ djnz,                     load<DE, Word>,           load<At<DE>, A>,          step_pair<DE, +1>,
        /* 14 */ modify<inc, D>,           modify<dec, D>,           load<D, Byte>,            rotate_a<RL>,
        /* 18 */ jr,                       add16<X, DE>,             load<A, At<DE>>,          count_down<DE>,
        /* 1C */ modify<inc, E>,           modify<dec, E>,           load<E, Byte>,            rotate_a<RR>,
        /* 20 */ jr_if<NZ>,                load<X, Word>,            load<WordAt<Word>, X>,    step_pair<X, +1>,
        /* 24 */ modify<inc, XH>,          modify<dec, XH>,          load<XH, Byte>,           modify<daa, A>,
        /* 28 */ jr_if<Z>,                 add16<X, X>,              load<X, WordAt<Word>>,    count_down<X>,
        /* 2C */ modify<inc, XL>,          modify<dec, XL>,          load<XL, Byte>,           modify<cpl, A>,
        /* 30 */ jr_if<NC>,                load<SP, Word>,           load<At<Word>, A>,        step_pair<SP, +1>,
        /* 34 */ modify<inc, XM>,          modify<dec, XM>,          load<XM, Byte>,           scf,
        /* 38 */ jr_if<CY>,                add16<X, SP>,             load<A, At<Word>>,        count_down<SP>,
        /* 3C */ modify<inc, A>,           modify<dec, A>,           load<A, Byte>,            ccf,
        /* 40 */ load<B, B>,               load<B, C>,               load<B, D>,               load<B, E>,
        /* 44 */ load<B, XH>,              load<B, XL>,              load<B, XM>,              load<B, A>,
        /* 48 */ load<C, B>,               load<C, C>,               load<C, D>,               load<C, E>,
        /* 4C */ load<C, XH>,              load<C, XL>,              load<C, XM>,              load<C, A>,
        /* 50 */ load<D, B>,               load<D, C>,               load<D, D>,               load<D, E>,
        /* 54 */ load<D, XH>,              load<D, XL>,              load<D, XM>,              load<D, A>,
        /* 58 */ load<E, B>,               load<E, C>,               load<E, D>,               load<E, E>,
        /* 5C */ load<E, XH>,              load<E, XL>,              load<E, XM>,              load<E, A>,
        /* 60 */ load<XH, B>,              load<XH, C>,              load<XH, D>,              load<XH, E>,
        /* 64 */ load<XH, XH>,             load<XH, XL>,             load<H, XM>,              load<XH, A>,
        /* 68 */ load<XL, B>,              load<XL, C>,              load<XL, D>,              load<XL, E>,
        /* 6C */ load<XL, XH>,             load<XL, XL>,             load<L, XM>,              load<XL, A>,
        /* 70 */ load<XM, B>,              load<XM, C>,              load<XM, D>,              load<XM, E>,
        /* 74 */ load<XM, H>,              load<XM, L>,              halt,                     load<XM, A>,
        /* 78 */ load<A, B>,               load<A, C>,               load<A, D>,               load<A, E>,
        /* 7C */ load<A, XH>,              load<A, XL>,              load<A, XM>,              load<A, A>,
        /* 80 */ alu<add, B>,              alu<add, C>,              alu<add, D>,              alu<add, E>,
        /* 84 */ alu<add, XH>,             alu<add, XL>,             alu<add, XM>,             alu<add, A>,
        /* 88 */ alu<adc, B>,              alu<adc, C>,              alu<adc, D>,              alu<adc, E>,
        /* 8C */ alu<adc, XH>,             alu<adc, XL>,             alu<adc, XM>,             alu<adc, A>,
        /* 90 */ alu<sub, B>,              alu<sub, C>,              alu<sub, D>,              alu<sub, E>,
        /* 94 */ alu<sub, XH>,             alu<sub, XL>,             alu<sub, XM>,             alu<sub, A>,
        /* 98 */ alu<sbc, B>,              alu<sbc, C>,              alu<sbc, D>,              alu<sbc, E>,
        /* 9C */ alu<sbc, XH>,             alu<sbc, XL>,             alu<sbc, XM>,             alu<sbc, A>,
        /* A0 */ alu<bit_and, B>,          alu<bit_and, C>,          alu<bit_and, D>,          alu<bit_and, E>,
        /* A4 */ alu<bit_and, XH>,         alu<bit_and, XL>,         alu<bit_and, XM>,         alu<bit_and, A>,
        /* A8 */ alu<bit_xor, B>,          alu<bit_xor, C>,          alu<bit_xor, D>,          alu<bit_xor, E>,
        /* AC */ alu<bit_xor, XH>,         alu<bit_xor, XL>,         alu<bit_xor, XM>,         alu<bit_xor, A>,
        /* B0 */ alu<bit_or, B>,           alu<bit_or, C>,           alu<bit_or, D>,           alu<bit_or, E>,
        /* B4 */ alu<bit_or, XH>,          alu<bit_or, XL>,          alu<bit_or, XM>,          alu<bit_or, A>,
        /* B8 */ cp<B>,                    cp<C>,                    cp<D>,                    cp<E>,
        /* BC */ cp<XH>,                   cp<XL>,                   cp<XM>,                   cp<A>,
        /* C0 */ ret_if<NZ>,               pop<BC>,                  jp_if<NZ>,                jp,
        /* C4 */ call_if<NZ>,              push<BC>,                 alu<add, Byte>,           rst<0x00>,
        /* C8 */ ret_if<Z>,                ret,                      jp_if<Z>,                 bit_prefix<X>,
        /* CC */ call_if<Z>,               call,                     alu<adc, Byte>,           rst<0x08>,
        /* D0 */ ret_if<NC>,               pop<DE>,                  jp_if<NC>,                out_a,
        /* D4 */ call_if<NC>,              push<DE>,                 alu<sub, Byte>,           rst<0x10>,
        /* D8 */ ret_if<CY>,               exx,                      jp_if<CY>,                in_a,
        /* DC */ call_if<CY>,              index_prefix<IX>,         alu<sbc, Byte>,           rst<0x18>,
        /* E0 */ ret_if<PO>,               pop<X>,                   jp_if<PO>,                ex_stack<X>,
        /* E4 */ call_if<PO>,              push<X>,                  alu<bit_and, Byte>,       rst<0x20>,
        /* E8 */ ret_if<PE>,               jp_to<X>,                 jp_if<PE>,                ex_de_hl,
        /* EC */ call_if<PE>,              extended_prefix,          alu<bit_xor, Byte>,       rst<0x28>,
        /* F0 */ ret_if<P>,                pop<AF>,                  jp_if<P>,                 di,
        /* F4 */ call_if<P>,               push<AF>,                 alu<bit_or, Byte>,        rst<0x30>,
        /* F8 */ ret_if<MI>,               load<SP, X>,              jp_if<MI>,                ei,
        /* FC */ call_if<MI>,              index_prefix<IY>,         cp<Byte>,                 rst<0x38>,
    };
    // clang-format on
}

template <class Cpu> constexpr auto main_map = make_main_map<Cpu, HL, M>();

template <class Cpu> void step(Cpu& cpu) {
    cpu.prev_pc = cpu.pc;
    run_next<main_map<Cpu>, Z80_TABLE_OP>(cpu);
}

/// The execute loop. The counter is read anew for each instruction, since handlers change it.
template <class Cpu> [[gnu::noinline, gnu::flatten]] void run_instructions() {
    while (Cpu::icount > 0) {
        std::atomic_signal_fence(std::memory_order_seq_cst); // in memory it is tested and charged in fewer steps
        step(Cpu::live);
    }
}

// CB

template <class Cpu>
constexpr auto bit_map = make_opcode_map([](auto opcode) -> Instruction<Cpu> { return bit_instruction<opcode.value>; });

template <class Cpu>
constexpr auto indexed_bit_map = make_opcode_map([](auto opcode) -> Instruction<Cpu> {
    return indexed_bit_instruction<(opcode.value & ~7) | 6>;
});

template <class X, class Cpu> void bit_prefix(Cpu& cpu) {
    if constexpr (std::is_same_v<X, HL>) {
        run_next<bit_map<Cpu>, Z80_TABLE_CB>(cpu);
    } else {
        const u16 operands = fetch_word(cpu);
        const u8 opcode = high_byte(operands);
        cpu.ea = X::of(cpu) + static_cast<s8>(operands);
        cpu.icount -= cpu.cycles.tables[Z80_TABLE_XYCB][opcode];
        if (const BitOpcode instruction{opcode}; !instruction.names_memory() && instruction.kind() != BitOpcode::TEST)
            return indexed_bit_instruction_with_copy(cpu, instruction);
        dispatch<indexed_bit_map<Cpu>, Cpu::live>(opcode);
    }
}

// DD and FD

/// Whether the prefix changes what an opcode does.
constexpr bool is_index_instruction(u8 opcode) {
    // A word for every sixteen opcodes, and in it a bit for each, from the right.
    constexpr u16 rows[] = {0x0200, 0x0200, 0x7E7E, 0x0270, 0x7070, 0x7070, 0xFFFF, 0x70BF,
                            0x7070, 0x7070, 0x7070, 0x7070, 0x0800, 0x0000, 0x022A, 0x0200};
    return bit(rows[opcode >> 4], opcode & 0x0F);
}

/// An opcode that has no use for the index register is logged, and runs as if there were no prefix.
template <class Cpu> void ignore_prefix(Cpu& cpu);

template <class Cpu, class Index>
constexpr auto index_map = tabulate<Instruction<Cpu>, 256>([](u8 opcode) -> Instruction<Cpu> {
    constexpr auto indexed = make_main_map<Cpu, Index, At<Displaced<Index>>>();
    return is_index_instruction(opcode) ? indexed[opcode] : ignore_prefix<Cpu>;
});

template <class Index, class Cpu> void index_prefix(Cpu& cpu) { run_next<index_map<Cpu, Index>, Z80_TABLE_XY>(cpu); }

template <class Cpu> [[gnu::noinline]] void ignore_prefix(Cpu& cpu) {
    u8 opcode = cpu.opcode_at(cpu.pc - 1);
    while (true) {
        --cpu.r; // it was no index instruction after all
        if (logging()) {
            logerror("%s #%d ill. opcode $%02x $%02x\n", cpu.traits.name, activecpu, opcode, cpu.opcode_at(cpu.pc));
        }
        if (opcode != OP_PREFIX_IX && opcode != OP_PREFIX_IY) return dispatch<main_map<Cpu>, Cpu::live>(opcode);
        if (cpu.icount <= 0) {
            // Only the last prefix of a run counts, so the next slice can begin afresh with this one.
            --cpu.r;
            --cpu.pc;
            return;
        }
        const u8 prefix = std::exchange(opcode, fetch_opcode(cpu, Z80_TABLE_XY));
        if (!is_index_instruction(opcode)) continue;
        if (prefix == OP_PREFIX_IX) return dispatch<index_map<Cpu, IX>, Cpu::live>(opcode);
        return dispatch<index_map<Cpu, IY>, Cpu::live>(opcode);
    }
}

// ED

void undefined_extended(auto& cpu) {
    if (logging()) logerror("%s #%d ill. opcode $ed $%02x\n", cpu.traits.name, activecpu, cpu.opcode_at(cpu.pc - 1));
}

/// ED 40 to ED 7F, where the low three bits choose the instruction and the `row` above them its operand.
template <class Cpu, int row> constexpr std::array<Instruction<Cpu>, 8> extended_row() {
    using Operand = ByteOperand<row, Nothing>;
    using Pair = PairOperand<row / 2>;
    constexpr u8 modes[] = {0, 0, 1, 2};
    constexpr Instruction<Cpu> specials[] = {
        load<I, A>, load_r, load_a_special<I>, load_a_special<R>, rrd, rld, undefined_extended, undefined_extended,
    };
    if constexpr (row % 2 == 0) {
        return {in<Operand, BC>,          out<BC, Operand>, alu16<sbc_words, HL, Pair>,
                load<WordAt<Word>, Pair>, modify<neg, A>,   retn,
                im<modes[row % 4]>,       specials[row]};
    } else {
        return {in<Operand, BC>,          out<BC, Operand>, alu16<adc_words, HL, Pair>,
                load<Pair, WordAt<Word>>, modify<neg, A>,   reti,
                im<modes[row % 4]>,       specials[row]};
    }
}

/// What the Z80 does for the byte after ED.
template <class Cpu, u8 opcode> constexpr Instruction<Cpu> extended_instruction() {
    if constexpr (opcode >= 0x40 && opcode <= 0x7F) {
        return extended_row<Cpu, bits(opcode, 3, 3)>()[opcode & 7];
    } else if constexpr (opcode >= 0xA0 && opcode <= 0xBF && (opcode & 7) < 4) {
        using Blocks = std::tuple<BlockCopy, BlockSearch, BlockInput, BlockOutput>;
        return block<std::tuple_element_t<opcode & 3, Blocks>, opcode>;
    } else {
        return undefined_extended;
    }
}

/// Gives the processor `cycles`, less what it owes, lets `run` spend them, and returns the cycles that passed.
int run_slice(auto& cpu, int cycles, auto run) {
    cpu.icount = cycles - std::exchange(cpu.extra_cycles, 0);
    run();
    cpu.icount -= std::exchange(cpu.extra_cycles, 0);
    return cycles - cpu.icount;
}

} // namespace z80
