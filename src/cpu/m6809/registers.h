// The registers of the 6809 and the HD6309. A 6809 never touches W, V or MD, and so is never in native mode.
#pragma once

#include "cpu/hd6309/hd6309.h"
#include "cpu/motorola/operands.h"

#include <algorithm>

namespace m6809 {

using namespace motorola;

constexpr u8 FLAG_F = 0x40; ///< masks FIRQ
constexpr u8 FLAG_E = 0x80; ///< the entire state is on the stack

// The bits of `int_state`.
constexpr u8 WAIT_CWAI = 0x08; ///< with the entire state stacked
constexpr u8 WAIT_SYNC = 0x10;
constexpr u8 NMI_ARMED = 0x20; ///< S has been loaded since the reset

/// What something costs in each mode of the HD6309. The 6809 takes as long as emulation mode.
struct Cycles {
    constexpr Cycles(u8 in_both = 0) : Cycles(in_both, in_both) {}
    constexpr Cycles(u8 in_emulation, u8 in_native) : emulation(in_emulation), native(in_native) {}

    u8 emulation, native;
};

struct M6809Context {
    static constexpr Traits traits = {.clear_reads_memory = true};

    u16 pc = 0, ppc = 0;
    u16 d = 0, w = 0, v = 0;
    std::array<u16, 4> pointers{}; ///< X, Y, U and S, as an indexed postbyte numbers them
    u8 dp = 0, cc = 0, md = 0;
    u8 int_state = 0;
    u8 nmi_state = 0;
    std::array<u8, 2> irq_state{};
    int extra_cycles = 0; ///< owed for interrupt entries, and charged where a slice begins or ends

    u16& s() { return pointers[3]; }
    bool native() const { return md & HD6309_MD_NATIVE; }
    bool waiting() const { return int_state & (WAIT_CWAI | WAIT_SYNC); }
    void arm_nmi() { int_state |= NMI_ARMED; }

    void jump(u16 target) {
        pc = target;
        cpu_change_pc(target);
    }

    void push(u8 value) { write(*this, --s(), value); }
    u8 pull() { return read<u8>(*this, s()++); }

    void spend(Cycles cycles) const { m6809_ICount -= native() ? cycles.native : cycles.emulation; }
    static void idle() { m6809_ICount = std::min(m6809_ICount, 0); }
};

using Cpu = M6809Context;

inline constinit Cpu live;

template <int number> struct Pointer {
    static u16& of(Cpu& cpu) { return cpu.pointers[number]; }
};

using X = Pointer<0>;
using Y = Pointer<1>;
using U = Pointer<2>;
using S = Pointer<3>;
using D = Register<&Cpu::d>;
using W = Register<&Cpu::w>;
using A = HighHalf<D>;
using B = LowHalf<D>;
using E = HighHalf<W>;
using F = LowHalf<W>;

/// A register as the postbyte of TFR or EXG names it. The 6809 lacks W, V, E and F.
struct RegisterNumber {
    enum : u8 { D, X, Y, U, S, PC, W, V, A, B, CC, DP, E = 14, F };

    u8 number;

    bool is_word() const { return number < A; }

    /// For a word.
    u16& word(Cpu& cpu) const {
        switch (number) {
        case D: return cpu.d;
        case PC: return cpu.pc;
        case W: return cpu.w;
        case V: return cpu.v;
        default: return cpu.pointers[number - X];
        }
    }

    /// Null for a word, and for the two numbers without a register.
    u8* byte(Cpu& cpu) const {
        switch (number) {
        case A: return &high_half(cpu.d);
        case B: return &low_half(cpu.d);
        case CC: return &cpu.cc;
        case DP: return &cpu.dp;
        case E: return &high_half(cpu.w);
        case F: return &low_half(cpu.w);
        default: return nullptr;
        }
    }

    u16 get(Cpu& cpu) const {
        if (is_word()) return word(cpu);
        const u8* place = byte(cpu);
        return place ? *place : 0;
    }

    /// A TFR or EXG into S arms NMI, as any program load of S does on the chip: NMI waits only until the program has
    /// set up its stack, by whatever instruction.
    void set(Cpu& cpu, u16 value) const {
        if (is_word()) word(cpu) = value;
        if (u8* place = byte(cpu)) *place = low_byte(value);
        if (number == PC) cpu.jump(value);
        if (number == S) cpu.arm_nmi();
    }
};

struct RegisterPostbyte {
    RegisterNumber source, destination;

    static RegisterPostbyte fetch_from(Cpu& cpu) {
        const u8 postbyte = fetch<u8>(cpu);
        return {{bits(postbyte, 4, 4)}, {bits(postbyte, 0, 4)}};
    }

    bool mixes_sizes() const { return source.is_word() != destination.is_word(); }
};

} // namespace m6809
