// The string instructions, alone and repeated.
#include "cpu/i86/instructions.h"

namespace i86 {
namespace {

/// Steps an index register, and returns what it held.
template <class T> u16 advance(WordRegister index) {
    const u16 offset = cpu.regs[index];
    cpu.regs[index] += cpu.flags.down ? -sizeof(T) : sizeof(T);
    return offset;
}

template <class T> T read_source() { return read<T>(segment_base(DS), advance<T>(SI)); }
template <class T> T read_destination() { return read<T>(cpu.base[ES], advance<T>(DI)); }
template <class T> void write_destination(T value) { write<T>(cpu.base[ES], advance<T>(DI), value); }

template <class T> void move() { write_destination(read_source<T>()); }
template <class T> void store() { write_destination(reg<T>(AX)); }
template <class T> void load() { reg<T>(AX) = read_source<T>(); }
template <class T> void scan() { subtract<T>(reg<T>(AX), read_destination<T>()); }
template <class T> void input() { write_destination(read_port<T>(cpu.regs[DX])); }
template <class T> void output() { write_port(cpu.regs[DX], read_source<T>()); }

template <class T> void compare() {
    const T source = read_source<T>();
    subtract<T>(source, read_destination<T>());
}

bool repeat_goes_on(bool compares) {
    if (cpu.repeat == REPC || cpu.repeat == REPNC) return (cpu.flags.carry != 0) == (cpu.repeat == REPC);
    return !compares || cpu.flags.zero() == (cpu.repeat == REPE);
}

template <void (*element)(), Timing single, Timing repeated, WordRegister index>
[[gnu::noinline]] void repeat_string_instruction() {
    charge(repeated);
    while (cpu.regs[CX] != 0) {
        is_nec() ? charge_at(single, cpu.regs[index]) : charge_second(repeated);
        element();
        if (--cpu.regs[CX] == 0 || !repeat_goes_on(repeated == REP_CMPS || repeated == REP_SCAS)) return;
        // An Intel chip starts the instruction again in the next slice. The V series finishes it first.
        if (i86_ICount <= 0 && !is_nec()) return rewind();
    }
}

/// `index` is the register whose alignment may decide the cost. Without a prefix the element runs straight from
/// here, as in a loop of single instructions.
template <void (*element)(), Timing single, Timing repeated, WordRegister index = DI> void string_instruction(u8) {
    if (cpu.repeat) return repeat_string_instruction<element, single, repeated, index>();
    charge_at(single, cpu.regs[index]);
    element();
}

template <class T> void add_sized_strings(Opcodes& map) {
    constexpr int wide = sizeof(T) - 1;
    map[0xA4 + wide] = string_instruction<move<T>, sized<T>(MOVS_8), REP_MOVS>;
    map[0xA6 + wide] = string_instruction<compare<T>, sized<T>(CMPS_8), REP_CMPS>;
    map[0xAA + wide] = string_instruction<store<T>, sized<T>(STOS_8), REP_STOS>;
    map[0xAC + wide] = string_instruction<load<T>, sized<T>(LODS_8), REP_LODS, SI>;
    map[0xAE + wide] = string_instruction<scan<T>, sized<T>(SCAS_8), REP_SCAS>;
    if (!cpu.traits.has_80186_instructions) return;
    map[0x6C + wide] = string_instruction<input<T>, sized<T>(INS_OUTS_8), REP_INS_OUTS>;
    map[0x6E + wide] = string_instruction<output<T>, sized<T>(INS_OUTS_8), REP_INS_OUTS>;
}

} // namespace

void add_strings(Opcodes& map) {
    add_sized_strings<u8>(map);
    add_sized_strings<u16>(map);
}

} // namespace i86
