// What the NMOS chips do with the 105 opcodes that MOS left undefined, as the 6510 and the 6509 run them.
#pragma once

#include "cpu/m6502/opcodes.h"

namespace m6502 {

/// Changes a byte of memory and then uses it, as two documented instructions would.
template <auto changing, auto using_result, class Mode> void combined(auto& cpu) {
    const u16 address = Mode::address(cpu);
    const u8 result = changing(cpu, read(cpu, address));
    using_result(cpu, result);
    write(cpu, address, result);
}

template <class Mode> void sax(auto& cpu) { write(cpu, Mode::address(cpu), cpu.a & cpu.x); }

/// The bits of A that ANE and LXA read as set, whatever they hold.
constexpr u8 FLOATING_BITS = 0xEE;

inline constexpr auto lax = [](Registers& cpu, u8 value) { cpu.a = cpu.x = set_nz(cpu, value); };
inline constexpr auto las = [](Registers& cpu, u8 value) { cpu.a = cpu.x = cpu.s = set_nz(cpu, value & cpu.s); };
inline constexpr auto lxa = [](Registers& cpu, u8 value) { lax(cpu, (cpu.a | FLOATING_BITS) & value); };
inline constexpr auto alr = [](Registers& cpu, u8 value) { cpu.a = lsr(cpu, cpu.a & value); };
inline constexpr auto sbx = [](Registers& cpu, u8 value) { cpu.x = difference(cpu, cpu.a & cpu.x, value); };

inline constexpr auto ane = [](Registers& cpu, u8 value) {
    cpu.a = set_nz(cpu, (cpu.a | FLOATING_BITS) & cpu.x & value);
};

inline constexpr auto anc = [](Registers& cpu, u8 value) {
    cpu.a &= value;
    set_nzc(cpu, cpu.a, bit(cpu.a, 7));
};

/// AND and ROR, with the adder's flags and its decimal adjustment applied to the result.
inline constexpr auto arr = [](Registers& cpu, u8 value) {
    const u8 masked = cpu.a & value;
    u8 result = ror(cpu, masked);
    cpu.set_flags(FLAG_V, (masked ^ result) & FLAG_V);
    bool carry = bit(result, 6);
    if (cpu.p & FLAG_D) {
        if ((masked & 0x0F) + (masked & 0x01) > 0x05) result = (result & 0xF0) | ((result + 6) & 0x0F);
        carry = (masked & 0xF0) + (masked & 0x10) > 0x50;
        if (carry) result += 0x60;
    }
    cpu.set_flags(FLAG_C, flag_if(carry, FLAG_C));
    cpu.a = result;
};

/// The byte collides on the chip's bus with the high byte of the address plus one.
template <class Mode> void store_masked(auto& cpu, u8 value) {
    const u16 address = Mode::address(cpu);
    write(cpu, address, value & (high_byte(cpu.ea) + 1));
}

template <class Mode> void sha(auto& cpu) { store_masked<Mode>(cpu, cpu.a & cpu.x); }
void shx(auto& cpu) { store_masked<AbsY>(cpu, cpu.x); }
void shy(auto& cpu) { store_masked<AbsX>(cpu, cpu.y); }

void tas(auto& cpu) {
    cpu.s = cpu.a & cpu.x;
    store_masked<AbsY>(cpu, cpu.s);
}

template <int bytes> void skip(auto& cpu) { cpu.pc += bytes; }

template <class Cpu, auto changing, auto using_result> constexpr void add_combined(InstructionMap<Cpu>& map, u8 row) {
    map[row + 0x03] = combined<changing, using_result, IndX>;
    map[row + 0x07] = combined<changing, using_result, Zp>;
    map[row + 0x0F] = combined<changing, using_result, Abs>;
    map[row + 0x13] = combined<changing, using_result, IndY>;
    map[row + 0x17] = combined<changing, using_result, ZpX>;
    map[row + 0x1B] = combined<changing, using_result, AbsY>;
    map[row + 0x1F] = combined<changing, using_result, AbsX>;
}

/// All 256 opcodes. Twelve of them, in the column of 02, `jam` the processor.
template <class Cpu> constexpr InstructionMap<Cpu> undocumented_map(Instruction<Cpu> jam) {
    InstructionMap<Cpu> map = documented_map<Cpu>(jam);
    add_combined<Cpu, asl, ora>(map, 0x00); // SLO
    add_combined<Cpu, rol, ana>(map, 0x20); // RLA
    add_combined<Cpu, lsr, eor>(map, 0x40); // SRE
    add_combined<Cpu, ror, adc>(map, 0x60); // RRA
    add_combined<Cpu, dec, cmp>(map, 0xC0); // DCP
    add_combined<Cpu, inc, sbc>(map, 0xE0); // ISC

    for (const u8 opcode : {0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xFA}) map[opcode] = nop;
    for (const u8 opcode : {0x80, 0x82, 0x89, 0xC2, 0xE2}) map[opcode] = skip<1>;
    for (const u8 opcode : {0x04, 0x14, 0x34, 0x44, 0x54, 0x64, 0x74, 0xD4, 0xF4}) map[opcode] = skip<1>;
    for (const u8 opcode : {0x0C, 0x1C, 0x3C, 0x5C, 0x7C, 0xDC, 0xFC}) map[opcode] = skip<2>;

    // clang-format off
    amend<Cpu>(map, {
        {0x83, sax<IndX>},      {0x87, sax<Zp>},        {0x8F, sax<Abs>},       {0x97, sax<ZpY>},
        {0xA3, use<lax, IndX>}, {0xA7, use<lax, Zp>},   {0xAF, use<lax, Abs>},  {0xB7, use<lax, ZpY>},
        {0xB3, use<lax, IndY>}, {0xBF, use<lax, AbsY>}, {0xBB, use<las, AbsY>}, {0x9B, tas},
        {0x0B, use<anc, Imm>},  {0x2B, use<anc, Imm>},  {0x4B, use<alr, Imm>},  {0x6B, use<arr, Imm>},
        {0x8B, use<ane, Imm>},  {0xAB, use<lxa, Imm>},  {0xCB, use<sbx, Imm>},  {0xEB, use<sbc, Imm>},
        {0x93, sha<IndY>},      {0x9F, sha<AbsY>},      {0x9E, shx},            {0x9C, shy},
    });
    // clang-format on
    return map;
}

} // namespace m6502
