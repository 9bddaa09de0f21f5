// The opcode map of the 6502, and that of the CMOS processors, from which every other member's is derived.
#pragma once

#include "cpu/m6502/instructions.h"
#include "cpu/opcode_map.h"

#include <initializer_list>

namespace m6502 {

template <class Cpu> using Instruction = void (*)(Cpu&);
template <class Cpu> using InstructionMap = OpcodeMap<Instruction<Cpu>>;

template <class Cpu> struct Amendment {
    u8 opcode;
    Instruction<Cpu> instruction;
};

template <class Cpu> constexpr void amend(InstructionMap<Cpu>& map, std::initializer_list<Amendment<Cpu>> amendments) {
    for (const Amendment<Cpu>& each : amendments) map[each.opcode] = each.instruction;
}

/// The 151 instructions that MOS documented, with `none` for all other opcodes.
template <class Cpu> constexpr InstructionMap<Cpu> documented_map(Instruction<Cpu> none) {
    // clang-format off
    return {
        /* 00 */ brk,                     use<ora, IndX>,          none,                    none,
        /* 04 */ none,                    use<ora, Zp>,            modify<asl, Zp>,         none,
        /* 08 */ php,                     use<ora, Imm>,           change<asl, A>,          none,
        /* 0C */ none,                    use<ora, Abs>,           modify<asl, Abs>,        none,
        /* 10 */ branch<FLAG_N, false>,   use<ora, IndY>,          none,                    none,
        /* 14 */ none,                    use<ora, ZpX>,           modify<asl, ZpX>,        none,
        /* 18 */ clear<FLAG_C>,           use<ora, AbsY>,          none,                    none,
        /* 1C */ none,                    use<ora, AbsX>,          modify<asl, AbsX>,       none,
        /* 20 */ jsr,                     use<ana, IndX>,          none,                    none,
        /* 24 */ use<bit_test, Zp>,       use<ana, Zp>,            modify<rol, Zp>,         none,
        /* 28 */ plp,                     use<ana, Imm>,           change<rol, A>,          none,
        /* 2C */ use<bit_test, Abs>,      use<ana, Abs>,           modify<rol, Abs>,        none,
        /* 30 */ branch<FLAG_N, true>,    use<ana, IndY>,          none,                    none,
        /* 34 */ none,                    use<ana, ZpX>,           modify<rol, ZpX>,        none,
        /* 38 */ set<FLAG_C>,             use<ana, AbsY>,          none,                    none,
        /* 3C */ none,                    use<ana, AbsX>,          modify<rol, AbsX>,       none,
        /* 40 */ rti,                     use<eor, IndX>,          none,                    none,
        /* 44 */ none,                    use<eor, Zp>,            modify<lsr, Zp>,         none,
        /* 48 */ push_from<A>,            use<eor, Imm>,           change<lsr, A>,          none,
        /* 4C */ jmp,                     use<eor, Abs>,           modify<lsr, Abs>,        none,
        /* 50 */ branch<FLAG_V, false>,   use<eor, IndY>,          none,                    none,
        /* 54 */ none,                    use<eor, ZpX>,           modify<lsr, ZpX>,        none,
        /* 58 */ cli,                     use<eor, AbsY>,          none,                    none,
        /* 5C */ none,                    use<eor, AbsX>,          modify<lsr, AbsX>,       none,
        /* 60 */ rts,                     use<adc, IndX>,          none,                    none,
        /* 64 */ none,                    use<adc, Zp>,            modify<ror, Zp>,         none,
        /* 68 */ pull_into<A>,            use<adc, Imm>,           change<ror, A>,          none,
        /* 6C */ jmp_indirect_in_page,    use<adc, Abs>,           modify<ror, Abs>,        none,
        /* 70 */ branch<FLAG_V, true>,    use<adc, IndY>,          none,                    none,
        /* 74 */ none,                    use<adc, ZpX>,           modify<ror, ZpX>,        none,
        /* 78 */ set<FLAG_I>,             use<adc, AbsY>,          none,                    none,
        /* 7C */ none,                    use<adc, AbsX>,          modify<ror, AbsX>,       none,
        /* 80 */ none,                    store<A, IndX>,          none,                    none,
        /* 84 */ store<Y, Zp>,            store<A, Zp>,            store<X, Zp>,            none,
        /* 88 */ change<dec, Y>,          none,                    transfer<X, A>,          none,
        /* 8C */ store<Y, Abs>,           store<A, Abs>,           store<X, Abs>,           none,
        /* 90 */ branch<FLAG_C, false>,   store<A, IndY>,          none,                    none,
        /* 94 */ store<Y, ZpX>,           store<A, ZpX>,           store<X, ZpY>,           none,
        /* 98 */ transfer<Y, A>,          store<A, AbsY>,          txs,                     none,
        /* 9C */ none,                    store<A, AbsX>,          none,                    none,
        /* A0 */ load<Y, Imm>,            load<A, IndX>,           load<X, Imm>,            none,
        /* A4 */ load<Y, Zp>,             load<A, Zp>,             load<X, Zp>,             none,
        /* A8 */ transfer<A, Y>,          load<A, Imm>,            transfer<A, X>,          none,
        /* AC */ load<Y, Abs>,            load<A, Abs>,            load<X, Abs>,            none,
        /* B0 */ branch<FLAG_C, true>,    load<A, IndY>,           none,                    none,
        /* B4 */ load<Y, ZpX>,            load<A, ZpX>,            load<X, ZpY>,            none,
        /* B8 */ clear<FLAG_V>,           load<A, AbsY>,           transfer<S, X>,          none,
        /* BC */ load<Y, AbsX>,           load<A, AbsX>,           load<X, AbsY>,           none,
        /* C0 */ use<cpy, Imm>,           use<cmp, IndX>,          none,                    none,
        /* C4 */ use<cpy, Zp>,            use<cmp, Zp>,            modify<dec, Zp>,         none,
        /* C8 */ change<inc, Y>,          use<cmp, Imm>,           change<dec, X>,          none,
        /* CC */ use<cpy, Abs>,           use<cmp, Abs>,           modify<dec, Abs>,        none,
        /* D0 */ branch<FLAG_Z, false>,   use<cmp, IndY>,          none,                    none,
        /* D4 */ none,                    use<cmp, ZpX>,           modify<dec, ZpX>,        none,
        /* D8 */ clear<FLAG_D>,           use<cmp, AbsY>,          none,                    none,
        /* DC */ none,                    use<cmp, AbsX>,          modify<dec, AbsX>,       none,
        /* E0 */ use<cpx, Imm>,           use<sbc, IndX>,          none,                    none,
        /* E4 */ use<cpx, Zp>,            use<sbc, Zp>,            modify<inc, Zp>,         none,
        /* E8 */ change<inc, X>,          use<sbc, Imm>,           nop,                     none,
        /* EC */ use<cpx, Abs>,           use<sbc, Abs>,           modify<inc, Abs>,        none,
        /* F0 */ branch<FLAG_Z, true>,    use<sbc, IndY>,          none,                    none,
        /* F4 */ none,                    use<sbc, ZpX>,           modify<inc, ZpX>,        none,
        /* F8 */ set<FLAG_D>,             use<sbc, AbsY>,          none,                    none,
        /* FC */ none,                    use<sbc, AbsX>,          modify<inc, AbsX>,       none,
    };
    // clang-format on
}

/// RMB, SMB, BBR and BBS, whose bit is the row of the opcode.
template <class Cpu, int... position>
constexpr void add_bit_instructions(InstructionMap<Cpu>& map, std::integer_sequence<int, position...>) {
    amend<Cpu>(map, {{0x07 + 16 * position, put_bit<position, false>}...});
    amend<Cpu>(map, {{0x87 + 16 * position, put_bit<position, true>}...});
    amend<Cpu>(map, {{0x0F + 16 * position, branch_on_bit<position, false>}...});
    amend<Cpu>(map, {{0x8F + 16 * position, branch_on_bit<position, true>}...});
}

/// What the 65C02, the 4510 and the HuC6280 have in common.
template <class Cpu> constexpr InstructionMap<Cpu> cmos_map(Instruction<Cpu> none) {
    InstructionMap<Cpu> map = documented_map<Cpu>(none);
    add_bit_instructions<Cpu>(map, std::make_integer_sequence<int, 8>{});
    // clang-format off
    amend<Cpu>(map, {
        {0x12, use<ora, Ind>},      {0x32, use<ana, Ind>},      {0x52, use<eor, Ind>},      {0x72, use<adc, Ind>},
        {0x92, store<A, Ind>},      {0xB2, load<A, Ind>},       {0xD2, use<cmp, Ind>},      {0xF2, use<sbc, Ind>},
        {0x04, modify<tsb, Zp>},    {0x0C, modify<tsb, Abs>},   {0x14, modify<trb, Zp>},    {0x1C, modify<trb, Abs>},
        {0x64, stz<Zp>},            {0x74, stz<ZpX>},           {0x9C, stz<Abs>},           {0x9E, stz<AbsX>},
        {0x5A, push_from<Y>},       {0x7A, pull_into<Y>},       {0xDA, push_from<X>},       {0xFA, pull_into<X>},
        {0x89, use<bit_test, Imm>}, {0x34, use<bit_test, ZpX>}, {0x3C, use<bit_test, AbsX>},
        {0x80, bra},                {0x6C, jmp_indirect},       {0x7C, jmp_indexed},
        {0x1A, change<inc, A>},     {0x3A, change<dec, A>},
    });
    // clang-format on
    return map;
}

template <auto instruction, int cycles, class Cpu> void timed(Cpu& cpu) {
    ++cpu.pc;
    cpu.icount -= cycles;
    instruction(cpu);
}

/// A map whose instructions first step over their opcode and charge their cycles.
template <class Cpu, const InstructionMap<Cpu>& map, const OpcodeMap<u8>& cycles>
inline constexpr auto timed_map = make_opcode_map([](auto opcode) -> Instruction<Cpu> {
    return timed<map[opcode.value], cycles[opcode.value], Cpu>;
});

/// The registers as the instructions of `map` see them.
template <class Cpu> Cpu& cpu_of(const InstructionMap<Cpu>&);

template <auto& cpu, const auto& map, const OpcodeMap<u8>& cycles> void run_opcode(u8 opcode) {
    using Cpu = std::remove_reference_t<decltype(cpu_of(map))>;
    dispatch<timed_map<Cpu, map, cycles>, cpu>(opcode);
}

template <auto& cpu, const auto& map, const OpcodeMap<u8>& cycles> [[gnu::noinline]] void step_outside_window() {
    run_opcode<cpu, map, cycles>(opcode_at(cpu, cpu.pc));
}

/// Runs the instruction at PC.
template <auto& cpu, const auto& map, const OpcodeMap<u8>& cycles> void step() {
    const OpcodeWindow& window = code_window(cpu.translation);
    if (!window.holds(cpu.pc)) [[unlikely]]
        return step_outside_window<cpu, map, cycles>();
    run_opcode<cpu, map, cycles>(window.opcodes[cpu.pc - window.start]);
}

/// The most bytes that an instruction of the 6502, the 6510 or the 65C02 has.
constexpr u32 LONGEST_INSTRUCTION = 3;

/// Keeps in the window's view the PCs from which the window holds the longest instruction, which a new window comes
/// without, and runs the instruction at PC as `step` does.
template <auto& cpu, const auto& map, const auto& in_window, const OpcodeMap<u8>& cycles>
[[gnu::noinline]] void step_outside_view() {
    OpcodeWindow& window = code_window(cpu.translation);
    if (!window.holds(cpu.pc, LONGEST_INSTRUCTION)) return step_outside_window<cpu, map, cycles>();
    const std::uintptr_t arguments_of_0 = reinterpret_cast<std::uintptr_t>(window.arguments) - window.start;
    window.view = {.opcodes = window.opcodes,
                   .arguments = reinterpret_cast<const u8*>(arguments_of_0),
                   .first = window.start,
                   .count = window.size - (LONGEST_INSTRUCTION - 1)};
    run_opcode<cpu, in_window, cycles>(window.opcodes[cpu.pc - window.start]);
}

/// Runs the instruction at PC, from `in_window` when the window holds all that an instruction may fetch there, so
/// that the window is looked at once for the whole instruction, and from `map` elsewhere. `in_window` is `map` made
/// for the `InWindow` view of the registers. Within the window's view one test covers all the bytes. A member with an
/// MMU keeps the view in its logical window.
template <auto& cpu, const auto& map, const auto& in_window, const OpcodeMap<u8>& cycles> void step() {
    const OpcodeWindow::View& view = code_window(cpu.translation).view;
    const u32 offset = cpu.pc - view.first;
    if (offset >= view.count) [[unlikely]]
        return step_outside_view<cpu, map, in_window, cycles>();
    run_opcode<cpu, in_window, cycles>(view.opcodes[offset]);
}

} // namespace m6502
