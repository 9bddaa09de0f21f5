// The three pages of opcodes, as far as the 6809 and the HD6309 share them, and the loop that runs them.
#pragma once

#include "cpu/m6809/indexed.h"
#include "cpu/m6809/instructions.h"
#include "cpu/motorola/dispatch.h"

namespace m6809 {

using Instruction = void (*)(Cpu&);

/// The cycles of an instruction in each of its modes. An indexed postbyte adds its own.
struct Timing {
    Cycles immediate, direct, indexed, extended;
};

constexpr Timing BYTE = {{2, 2}, {4, 3}, {4, 4}, {5, 4}};
constexpr Timing WORD_MOVE = {{3, 3}, {5, 4}, {5, 5}, {6, 5}};
constexpr Timing WORD_ARITHMETIC = {{4, 3}, {6, 4}, {6, 5}, {7, 5}};
constexpr Timing PREFIXED_BYTE = {{3, 3}, {5, 4}, {5, 5}, {6, 5}};
constexpr Timing PREFIXED_WORD_MOVE = {{4, 4}, {6, 5}, {6, 6}, {7, 6}};
constexpr Timing PREFIXED_WORD_ARITHMETIC = {{5, 4}, {7, 5}, {7, 6}, {8, 6}};
constexpr Timing MODIFY = {{}, {6, 5}, {6, 6}, {7, 6}};
constexpr Timing TEST = {{}, {6, 4}, {6, 5}, {7, 5}};

/// The cycles on a prefixed page count the prefix in.
template <Model model> struct Page : OpcodeMap<Instruction> {
    std::array<OpcodeMap<u8>, 2> cycles{}; ///< in emulation mode and in native mode

    constexpr Page(Instruction undefined, Cycles cost) : OpcodeMap<Instruction>{} {
        for (int opcode = 0; opcode < 256; ++opcode) define(opcode, undefined, cost);
    }

    constexpr void define(int opcode, Instruction instruction, Cycles cost) {
        (*this)[opcode] = instruction;
        cycles[0][opcode] = cost.emulation;
        cycles[1][opcode] = cost.native;
    }

    /// A form of the upper half of the page, where each mode has a row. `opcode` is the direct one.
    template <class Form> constexpr void in_memory_modes(int opcode, const Timing& timing) {
        define(opcode, Form::template run<Direct>, timing.direct);
        define(opcode + 0x10, Form::template run<Indexed<model>>, timing.indexed);
        define(opcode + 0x20, Form::template run<Extended>, timing.extended);
    }

    /// The same, from the immediate opcode on.
    template <class Form> constexpr void in_all_modes(int opcode, const Timing& timing) {
        define(opcode, Form::template run<Immediate>, timing.immediate);
        in_memory_modes<Form>(opcode + 0x10, timing);
    }

    template <class R> constexpr void load_and_store(int opcode, const Timing& timing) {
        in_all_modes<Load<R>>(opcode, timing);
        in_memory_modes<Store<R>>(opcode + 0x11, timing);
    }

    /// A form of the lower half.
    template <class Form> constexpr void in_modify_rows(int column, const Timing& timing) {
        define(column, Form::template run<Direct>, timing.direct);
        define(0x60 + column, Form::template run<Indexed<model>>, timing.indexed);
        define(0x70 + column, Form::template run<Extended>, timing.extended);
    }
};

template <Model model> constexpr void define_control_rows(Page<model>& page) {
    page.define(0x12, no_operation, {2, 1});
    page.define(0x13, wait_for_interrupt<WAIT_SYNC>, {4});
    page.define(0x16, branch_always<s16>, {5, 4});
    page.define(0x17, Call::run<Relative<u16>>, {9, 7});
    page.define(0x19, Modify<adjust_decimal>::in_register<A>, {2, 1});
    page.define(0x1A, or_flags, {3, 2});
    page.define(0x1C, and_flags, {3});

    for_each_column([&](auto condition) { page.define(0x20 + condition, branch<condition.value>, {3}); });
    page.define(0x20, branch_always<s8>, {3});

    page.define(0x30, LoadAddress<X>::run<Indexed<model>>, {4});
    page.define(0x31, LoadAddress<Y>::run<Indexed<model>>, {4});
    page.define(0x32, LoadAddress<S>::run<Indexed<model>>, {4});
    page.define(0x33, LoadAddress<U>::run<Indexed<model>>, {4});
    page.define(0x34, push_list<S>, {5, 4});
    page.define(0x35, pull_list<S>, {5, 4});
    page.define(0x36, push_list<U>, {5, 4});
    page.define(0x37, pull_list<U>, {5, 4});
    page.define(0x39, return_from_subroutine, {5, 4});
    page.define(0x3A, add_b_to_x, {3, 1});
    page.define(0x3B, return_from_interrupt, {6});
    page.define(0x3C, clear_flags_and_wait, {20, 22});
    page.define(0x3D, multiply, {11, 10});
    page.define(0x3F, software_interrupt<VECTOR_SWI, FLAG_F | FLAG_I>, {19, 21});
}

template <Model model> constexpr Page<model> common_page1(Page<model> page) {
    define_control_rows(page);

    for_modify_columns([&]<class Form>(int column, Form) {
        page.template in_modify_rows<Form>(column, std::is_same_v<Form, Modify<test>> ? TEST : MODIFY);
        page.define(0x40 + column, Form::template in_register<A>, {2, 1});
        page.define(0x50 + column, Form::template in_register<B>, {2, 1});
    });
    page.template in_modify_rows<Jump>(0xE, {{}, {3, 2}, {3, 3}, {4, 3}});

    for_accumulator_columns(
        A{}, [&]<class Form>(int column, Form) { page.template in_all_modes<Form>(0x80 + column, BYTE); });
    for_accumulator_columns(
        B{}, [&]<class Form>(int column, Form) { page.template in_all_modes<Form>(0xC0 + column, BYTE); });
    page.template in_memory_modes<Store<A>>(0x97, BYTE);
    page.template in_memory_modes<Store<B>>(0xD7, BYTE);

    page.template in_all_modes<Combine<subtract, D>>(0x83, WORD_ARITHMETIC);
    page.template in_all_modes<Combine<compare, X>>(0x8C, WORD_ARITHMETIC);
    page.template in_all_modes<Combine<add, D>>(0xC3, WORD_ARITHMETIC);
    page.template load_and_store<X>(0x8E, WORD_MOVE);
    page.template load_and_store<D>(0xCC, WORD_MOVE);
    page.template load_and_store<U>(0xCE, WORD_MOVE);
    page.define(0x8D, Call::run<Relative<s8>>, {7, 6});
    page.template in_memory_modes<Call>(0x9D, {{}, {7, 6}, {7, 6}, {8, 7}});
    return page;
}

template <Model model> constexpr Page<model> common_page2(Page<model> page) {
    for_each_column([&](auto condition) {
        if (condition != 0) page.define(0x20 + condition, long_branch<condition.value>, {5}); // LBRA has no prefix
    });
    page.define(0x3F, software_interrupt<VECTOR_SWI2>, {20, 22});
    page.template in_all_modes<Combine<compare, D>>(0x83, PREFIXED_WORD_ARITHMETIC);
    page.template in_all_modes<Combine<compare, Y>>(0x8C, PREFIXED_WORD_ARITHMETIC);
    page.template load_and_store<Y>(0x8E, PREFIXED_WORD_MOVE);
    page.template in_all_modes<Combine<load_stack_pointer, S>>(0xCE, PREFIXED_WORD_MOVE);
    page.template in_memory_modes<Store<S>>(0xDF, PREFIXED_WORD_MOVE);
    return page;
}

template <Model model> constexpr Page<model> common_page3(Page<model> page) {
    page.define(0x3F, software_interrupt<VECTOR_SWI3>, {20, 22});
    page.template in_all_modes<Combine<compare, U>>(0x83, PREFIXED_WORD_ARITHMETIC);
    page.template in_all_modes<Combine<compare, S>>(0x8C, PREFIXED_WORD_ARITHMETIC);
    return page;
}

/// The first page's cycles in both modes, and in the present one, which within a slice only a prefixed instruction, or
/// a write of MD or a reset from a handler, can change.
inline const OpcodeMap<u8>* page1_cycle_tables = nullptr;
inline const u8* page1_cycles = nullptr;

/// An instruction is charged after it has run, and so in the mode that it leaves.
template <const auto& page> void run_prefixed(Cpu& cpu) {
    const std::size_t opcode = run_next<page, live>();
    m6809_ICount -= page.cycles[cpu.native()][opcode];
    page1_cycles = page1_cycle_tables[cpu.native()].data();
}

template <const auto& page1> [[gnu::noinline, gnu::flatten]] void run_instructions() {
    do {
        live.ppc = live.pc;
        const std::size_t opcode = run_next<page1, live>();
        m6809_ICount -= page1_cycles[opcode];
    } while (has_cycles_left(m6809_ICount));
}

template <const auto& page1> int execute(int cycles) {
    m6809_ICount = cycles - std::exchange(live.extra_cycles, 0);
    if (live.waiting()) {
        m6809_ICount = 0;
        return cycles;
    }
    page1_cycle_tables = page1.cycles.data();
    page1_cycles = page1_cycle_tables[live.native()].data();
    run_instructions<page1>();
    m6809_ICount -= std::exchange(live.extra_cycles, 0);
    return cycles - m6809_ICount;
}

} // namespace m6809
