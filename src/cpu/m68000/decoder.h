// The instruction set as tables of forms, and the table of all 65,536 opcodes that is built from them for each model.
#pragma once

#include "cpu/m68000/addressing.h"

namespace m68000 {

using Handler = void (*)(u32 opcode);

struct DecodeTable {
    std::array<Handler, 0x10000> handlers;
    std::array<u16, 0x10000> cycles;
};

/// Built at first use.
const DecodeTable& decode_table(Column column, bool for_68000);

/// What the running instruction will be charged when its handler returns.
inline int instruction_cycles() { return cpu.table->cycles[cpu.opcode]; }

/// The address of every instruction is kept as it starts, so that what asks for it, a machine's handler or log, the
/// frame of an exception that the instruction causes, the debugger, gets that instruction's own. The documented
/// dedicated core records it only in the handlers that reach memory and in RESET, so that after an instruction that
/// works on registers alone it still gives an earlier instruction's address.
template <u16 (*fetch_opcode)()> [[gnu::always_inline]] inline void step(const DecodeTable& table) {
    cpu.ppc = cpu.pc;
    const u32 opcode = cpu.opcode = fetch_opcode();
    table.handlers[opcode](opcode);
    charge(table.cycles[opcode]);
}

// Sets of addressing modes

using Modes = u16;

namespace ea {
constexpr Modes NONE = 0; ///< the opcode has no such field
constexpr Modes DN = 1 << DATA_REGISTER, AN = 1 << ADDRESS_REGISTER, REGISTERS = DN | AN;
constexpr Modes AT_AN = 1 << INDIRECT, POST = 1 << POSTINCREMENT, PRE = 1 << PREDECREMENT, INDEX = 1 << INDEXED;
constexpr Modes LONG_ADDRESS = 1 << ABSOLUTE_LONG, PC_INDEX = 1 << PC_INDEXED, CONSTANT = 1 << IMMEDIATE;
constexpr Modes PC_RELATIVE = 1 << PC_DISPLACED | PC_INDEX;
constexpr Modes ALTERABLE_CONTROL = AT_AN | 1 << DISPLACED | INDEX | 1 << ABSOLUTE_WORD | LONG_ADDRESS;
constexpr Modes CONTROL = ALTERABLE_CONTROL | PC_RELATIVE;
constexpr Modes MEMORY = ALTERABLE_CONTROL | POST | PRE; ///< that can be written
constexpr Modes DATA = DN | MEMORY | PC_RELATIVE | CONSTANT;
constexpr Modes ALL = DATA | AN;
/// An address register is never a byte operand, except on the dedicated core where a set has this.
constexpr Modes BYTE_OF_AN = 1 << 15;
} // namespace ea

// Timing

/// By `Column`: the dedicated core, then the generic core's 68000, 68010 and 68020.
using Cycles = std::array<s16, COLUMN_COUNT>;

/// In place of cycles, for a model that lacks the form. A dedicated 68000 also lacks what came with the generic 68010.
constexpr s16 NO = -1;

constexpr Cycles on_68020(s16 cycles) { return {NO, NO, NO, cycles}; }

/// What each addressing mode adds to a form's cycles.
struct ModeTimes {
    std::array<u8, MODE_COUNT> dedicated, generic_68000, generic_68020; ///< the 68010 is as the 68000
};

// clang-format off
inline constexpr ModeTimes word_times = {
//   Dn An (An) (An)+ -(An) d(An) d(An,X) abs.W abs.L d(PC) d(PC,X) #
    {0, 0,   4,    4,    6,    8,     10,    8,   12,    8,     10, 0},
    {0, 0,   4,    4,    6,    8,     10,    8,   12,    8,     10, 4},
    {0, 0,   4,    4,    5,    5,      7,    4,    4,    5,      7, 2},
};
inline constexpr ModeTimes long_times = {
    {0, 0,   8,    8,   10,   12,     14,   12,   16,   12,     14, 0},
    {0, 0,   8,    8,   10,   12,     14,   12,   16,   12,     14, 8},
    {0, 0,   4,    4,    5,    5,      7,    4,    4,    5,      7, 4},
};
// clang-format on

// Forms

/// Finds the handler for one opcode of a form.
using Picker = Handler (*)(u32 opcode);

/// A row of the instruction set. Where rows overlap, the last one that the model has holds.
///
/// The pattern spells the opcode's bits. `ss` is the usual size field and `zz` that of MOVE; any other sign but 0 and 1
/// is a bit that may be either.
struct Form {
    constexpr Form(const char* bits, Modes allowed, Picker picker, Cycles base, const ModeTimes* added = &word_times)
        : pattern(bits), modes(allowed), pick(picker), cycles(base), times(added) {}

    /// For a pattern with a size field: the cycles of bytes and words, and those of longs.
    constexpr Form(const char* bits, Modes allowed, Picker picker, Cycles base, Cycles long_base)
        : pattern(bits), modes(allowed), pick(picker), cycles(base), long_cycles(long_base) {}

    const char* pattern;
    Modes modes;
    Picker pick;
    Cycles cycles, long_cycles{};
    const ModeTimes* times = &word_times;
};

extern const std::span<const Form> move_forms, arithmetic_forms, multiply_forms, decimal_forms, shift_forms,
    single_bit_forms, bit_field_forms, flow_forms, system_forms;

// Pickers. An `Instruction` is a struct with `template <class T, Access> static void run(u32 opcode)`.

/// The accesses for which an instruction has handlers of their own.
template <Access... own> struct Accesses {
    template <class Instruction, class T> static Handler pick(u32 opcode) {
        Handler handler = Instruction::template run<T, Access::any>;
        ((handler = access_of(opcode) == own ? Instruction::template run<T, own> : handler), ...);
        return handler;
    }
};

using Coarse = Accesses<Access::reg>;
using Destinations =
    Accesses<Access::reg, Access::indirect, Access::postincrement, Access::predecrement, Access::displaced>;
using Sources = Accesses<Access::reg, Access::indirect, Access::postincrement, Access::predecrement, Access::displaced,
                         Access::immediate>;

template <Handler handler> Handler only(u32) { return handler; }

/// Leaves the choice to one of 2, 3, 4 or 8 pickers, by the opcode's bits from `position` up.
template <int position, Picker... pickers> Handler by_field(u32 opcode) {
    constexpr Picker choices[] = {pickers...};
    return choices[bits(opcode, position, std::bit_width(sizeof...(pickers) - 1))](opcode);
}

template <class Instruction, class T, class Own = Coarse> Handler of_size(u32 opcode) {
    return Own::template pick<Instruction, T>(opcode);
}

/// By the usual size field.
template <class Instruction, class Own = Coarse> Handler sized(u32 opcode) {
    return by_field<6, of_size<Instruction, u8, Own>, of_size<Instruction, u16, Own>, of_size<Instruction, u32, Own>>(
        opcode);
}

/// The same for an instruction without an addressing mode, whose `run` takes only the type.
template <class Instruction> Handler by_size(u32 opcode) {
    constexpr Handler handlers[] = {Instruction::template run<u8>, Instruction::template run<u16>,
                                    Instruction::template run<u32>};
    return handlers[bits(opcode, 6, 2)];
}

} // namespace m68000
