// The instructions of the Game Boy's processor. Its operands, and all that only moves data, are the Z80's.
#pragma once

#include "core/page_cache.h"
#include "cpu/z80/operands.h"
#include "cpu/z80gb/arithmetic.h"
#include "cpu/z80gb/cycles.h"
#include "cpu/z80gb/io.h"
#include "cpu/z80gb/z80gb.h"

#include <algorithm>

namespace z80gb {

using namespace z80::addressing;
using z80::RL, z80::RLC, z80::RR, z80::RRC;

// The execute loop counts the divider and the timer in bulk, and looks for an interrupt to enter only where one may
// have become due. Devices show and set the counts, request interrupts and may end the slice, so the counts are brought
// up to date before a device is reached, and the loop takes up what the device left.
[[gnu::noinline, gnu::cold]] u8 read_device(u16 address);
[[gnu::noinline, gnu::cold]] void write_device(u16 address, u8 value);
/// Brings the divider and the timer up to the step that is running.
void count_timers();
/// After the instruction that is running, an interrupt that is requested and enabled is entered.
void look_for_interrupts();

/// The registers and the bus. Code is read like data, so it follows the cartridge's bank switches at once. A page of
/// plain memory holds no device, so it is reached without the bus, as `cached_read` and `cached_write` would.
struct GameBoy : Registers {
    /// Of an interrupt entry made just before the instruction that runs, which the loop charges after it.
    static inline int entry_cycles = 0;

    // The address is widened first, once, to the width of the sum that finds its byte.
    static u8 read(u16 address) { return read_through_cache(address, read_device); }
    static void write(u16 address, u8 value) { write_through_cache(address, value, write_device); }
    static u8 argument_at(u16 address) { return read(address); }

    // A word that lies within one page of plain memory is taken as one. Any other goes a byte at a time, as the
    // processor takes it: the high byte first when it reads, the low byte first when it writes.
    static u16 read_word(u16 address) {
        const std::uintptr_t at = address, distance = page_cache.read[at >> 8];
        if (distance && low_byte(address) != 0xFF) [[likely]]
            return load_le<u16>(reinterpret_cast<const u8*>(at + distance));
        return read_word_bytewise(address);
    }
    static void write_word(u16 address, u16 value) {
        const std::uintptr_t at = address, distance = page_cache.write[at >> 8];
        if (distance && low_byte(address) != 0xFF) [[likely]]
            store_le<u16>(reinterpret_cast<u8*>(at + distance), value);
        else
            write_word_bytewise(address, value);
    }
    /// A byte of plain memory is read and written back without a call, and so without a frame for one.
    template <auto operation> void modify(u16 address) {
        const std::uintptr_t at = address, from = page_cache.read[at >> 8], to = page_cache.write[at >> 8];
        if (from && to) [[likely]] {
            const u8 value = *reinterpret_cast<const u8*>(at + from);
            *reinterpret_cast<u8*>(at + to) = operation(*this, value);
        } else {
            modify_through_bus<operation>(address);
        }
    }
    template <auto operation> [[gnu::cold, gnu::noinline]] void modify_through_bus(u16 address) {
        write(address, operation(*this, read(address)));
    }

    [[gnu::cold, gnu::noinline]] static u16 read_word_bytewise(u16 address) {
        const u8 high = read(address + 1);
        return make_word(high, read(address));
    }
    [[gnu::cold, gnu::noinline]] static void write_word_bytewise(u16 address, u16 value) {
        write(address, low_byte(value));
        write(address + 1, high_byte(value));
    }
};

inline constinit GameBoy live;

using Instruction = void (*)(GameBoy&);

/// An instruction charges its cycles when it has run, so that a device that it reaches sees the time at which it began.
inline void charge(int cycles) { z80gb_ICount -= cycles; }

/// One instruction as one function, with the registers at fixed addresses, that charges what it always takes.
template <auto instruction, int cycles> [[gnu::flatten]] void run_and_charge() {
    instruction(live);
    charge(cycles);
}

template <const auto& map, const auto& cycles>
inline constexpr auto charging_map = make_opcode_map([](auto opcode) -> void (*)() {
    return run_and_charge<map[opcode.value], cycles[opcode.value]>;
});

inline u8 pending_interrupts() { return gb_ram[GB_IE] & gb_ram[GB_IF] & low_mask(Z80GB_IRQ_COUNT); }

// Addressing modes that the Z80 lacks

template <int amount> struct SteppingHL {
    static u16 of(GameBoy& cpu) { return std::exchange(cpu.hl, cpu.hl + amount); }
};
using MUp = At<SteppingHL<+1>>;
using MDown = At<SteppingHL<-1>>;

template <class Index> struct InHighPage {
    static u16 of(GameBoy& cpu) { return make_word(0xFF, Index::of(cpu)); }
};
template <class Index> using HighPage = At<InHighPage<Index>>;

struct OffsetSP {
    static u16 of(GameBoy& cpu) { return offset_sp(cpu, fetch_byte(cpu)); }
};

// Flags and bits

inline void push_af(GameBoy& cpu) { push_word(cpu, make_word(cpu.a(), cpu.flags.value())); }

inline void pop_af(GameBoy& cpu) {
    cpu.af = pop_word(cpu);
    cpu.f() &= ALL_FLAGS;
    cpu.flags.take_up(cpu.f());
}

inline void scf(GameBoy& cpu) {
    cpu.flags.subtracted = 0;
    cpu.flags.carries = CARRY;
}

inline void ccf(GameBoy& cpu) {
    cpu.flags.subtracted = 0;
    cpu.flags.carries = (cpu.flags.carries ^ CARRY) & CARRY;
}

template <u8 opcode> u8 force_bit(MainRegisters&, u8 value) { return z80::BitOpcode{opcode}.force_bit(value); }

template <u8 opcode> void bit_instruction(GameBoy& cpu) {
    constexpr z80::BitOpcode instruction{opcode};
    using Operand = ByteOperand<opcode>;
    if constexpr (instruction.kind() == z80::BitOpcode::SHIFT) {
        constexpr z80::Shift kind = instruction.shift() == z80::SLL ? z80::SWAP : instruction.shift();
        modify<shift<kind>, Operand>(cpu);
    } else if constexpr (instruction.kind() == z80::BitOpcode::TEST) {
        test_bit(cpu, instruction.mask(), Operand::of(cpu));
    } else {
        modify<force_bit<opcode>, Operand>(cpu);
    }
}

inline constexpr auto bit_map =
    make_opcode_map([](auto opcode) -> Instruction { return bit_instruction<opcode.value>; });

inline void bit_prefix(GameBoy& cpu) {
    const u8 opcode = fetch_byte(cpu);
    charging_map<bit_map, z80gb_cycles_cb>[opcode]();
}

// Jumps, calls and returns. A branch that is not taken steps over its operand without reading it.

enum Condition { NZ, Z, NC, CY };

template <Condition condition> bool holds(GameBoy& cpu) {
    const bool set = condition < NC ? cpu.flags.zero_source == 0 : (cpu.flags.carries & CARRY) != 0;
    return set == (condition == Z || condition == CY);
}

template <Condition condition, class Target> void jump_if(GameBoy& cpu) {
    if (holds<condition>(cpu)) {
        cpu.pc = Target::of(cpu);
        charge(TAKEN_JUMP_CYCLES);
    } else {
        cpu.pc += std::is_same_v<Target, Word> ? 2 : 1;
    }
}

inline void call_address(GameBoy& cpu, u16 target) {
    push_word(cpu, cpu.pc);
    cpu.pc = target;
}

inline void call(GameBoy& cpu) { call_address(cpu, fetch_word(cpu)); }

template <Condition condition> void call_if(GameBoy& cpu) {
    if (holds<condition>(cpu)) {
        call(cpu);
        charge(TAKEN_CALL_CYCLES);
    } else {
        cpu.pc += 2;
    }
}

template <u16 address> void rst(GameBoy& cpu) { call_address(cpu, address); }

template <Condition condition> void ret_if(GameBoy& cpu) {
    if (holds<condition>(cpu)) {
        cpu.pc = pop_word(cpu);
        charge(TAKEN_RETURN_CYCLES);
    }
}

// Interrupts

inline void ei(GameBoy& cpu) {
    cpu.ime = true;
    look_for_interrupts();
}

inline void di(GameBoy& cpu) { cpu.ime = false; }

inline void reti(GameBoy& cpu) {
    cpu.pc = pop_word(cpu);
    cpu.ime = true;
    look_for_interrupts();
}

/// Runs again and again until an enabled interrupt is requested, each time skipping to the next moment at which one
/// can be: the timer's overflow or the end of the slice. With IME clear such a request ends the HALT all the same and
/// the program goes on without a handler, as on the console, rather than staying halted until a reset.
inline void halt(GameBoy& cpu) {
    cpu.halted = !pending_interrupts();
    if (!cpu.halted) return;
    --cpu.pc;
    count_timers();
    const u32 until_overflow = (0x100u << gb_timer_shift) - gb_timer_count;
    const auto idle = static_cast<int>(std::min<s64>(until_overflow, z80gb_ICount));
    constexpr u8 HALT = 0x76;
    const int charged_anyway = cpu.entry_cycles + z80gb_cycles_op[HALT];
    charge(std::max(whole_machine_cycles(idle) - charged_anyway, 0));
}

// STOP, at 10, and the eleven undefined opcodes do nothing.
// clang-format off
inline constexpr OpcodeMap<Instruction> main_map = {
    /* 00 */ nop,                      load<BC, Word>,           load<At<BC>, A>,          step_pair<BC, +1>,
    /* 04 */ modify<inc, B>,           modify<dec, B>,           load<B, Byte>,            modify<rotate<RLC>, A>,
    /* 08 */ load<WordAt<Word>, SP>,   alu<add_to_hl, BC>,       load<A, At<BC>>,          step_pair<BC, -1>,
    /* 0C */ modify<inc, C>,           modify<dec, C>,           load<C, Byte>,            modify<rotate<RRC>, A>,
    /* 10 */ nop,                      load<DE, Word>,           load<At<DE>, A>,          step_pair<DE, +1>,
    /* 14 */ modify<inc, D>,           modify<dec, D>,           load<D, Byte>,            modify<rotate<RL>, A>,
    /* 18 */ load<PC, Relative>,       alu<add_to_hl, DE>,       load<A, At<DE>>,          step_pair<DE, -1>,
    /* 1C */ modify<inc, E>,           modify<dec, E>,           load<E, Byte>,            modify<rotate<RR>, A>,
    /* 20 */ jump_if<NZ, Relative>,    load<HL, Word>,           load<MUp, A>,             step_pair<HL, +1>,
    /* 24 */ modify<inc, H>,           modify<dec, H>,           load<H, Byte>,            modify<daa, A>,
    /* 28 */ jump_if<Z, Relative>,     alu<add_to_hl, HL>,       load<A, MUp>,             step_pair<HL, -1>,
    /* 2C */ modify<inc, L>,           modify<dec, L>,           load<L, Byte>,            modify<cpl, A>,
    /* 30 */ jump_if<NC, Relative>,    load<SP, Word>,           load<MDown, A>,           step_pair<SP, +1>,
    /* 34 */ modify<inc, M>,           modify<dec, M>,           load<M, Byte>,            scf,
    /* 38 */ jump_if<CY, Relative>,    alu<add_to_hl, SP>,       load<A, MDown>,           step_pair<SP, -1>,
    /* 3C */ modify<inc, A>,           modify<dec, A>,           load<A, Byte>,            ccf,
    /* 40 */ load<B, B>,               load<B, C>,               load<B, D>,               load<B, E>,
    /* 44 */ load<B, H>,               load<B, L>,               load<B, M>,               load<B, A>,
    /* 48 */ load<C, B>,               load<C, C>,               load<C, D>,               load<C, E>,
    /* 4C */ load<C, H>,               load<C, L>,               load<C, M>,               load<C, A>,
    /* 50 */ load<D, B>,               load<D, C>,               load<D, D>,               load<D, E>,
    /* 54 */ load<D, H>,               load<D, L>,               load<D, M>,               load<D, A>,
    /* 58 */ load<E, B>,               load<E, C>,               load<E, D>,               load<E, E>,
    /* 5C */ load<E, H>,               load<E, L>,               load<E, M>,               load<E, A>,
    /* 60 */ load<H, B>,               load<H, C>,               load<H, D>,               load<H, E>,
    /* 64 */ load<H, H>,               load<H, L>,               load<H, M>,               load<H, A>,
    /* 68 */ load<L, B>,               load<L, C>,               load<L, D>,               load<L, E>,
    /* 6C */ load<L, H>,               load<L, L>,               load<L, M>,               load<L, A>,
    /* 70 */ load<M, B>,               load<M, C>,               load<M, D>,               load<M, E>,
    /* 74 */ load<M, H>,               load<M, L>,               halt,                     load<M, A>,
    /* 78 */ load<A, B>,               load<A, C>,               load<A, D>,               load<A, E>,
    /* 7C */ load<A, H>,               load<A, L>,               load<A, M>,               load<A, A>,
    /* 80 */ alu<add, B>,              alu<add, C>,              alu<add, D>,              alu<add, E>,
    /* 84 */ alu<add, H>,              alu<add, L>,              alu<add, M>,              alu<add, A>,
    /* 88 */ alu<adc, B>,              alu<adc, C>,              alu<adc, D>,              alu<adc, E>,
    /* 8C */ alu<adc, H>,              alu<adc, L>,              alu<adc, M>,              alu<adc, A>,
    /* 90 */ alu<sub, B>,              alu<sub, C>,              alu<sub, D>,              alu<sub, E>,
    /* 94 */ alu<sub, H>,              alu<sub, L>,              alu<sub, M>,              alu<sub, A>,
    /* 98 */ alu<sbc, B>,              alu<sbc, C>,              alu<sbc, D>,              alu<sbc, E>,
    /* 9C */ alu<sbc, H>,              alu<sbc, L>,              alu<sbc, M>,              alu<sbc, A>,
    /* A0 */ alu<bit_and, B>,          alu<bit_and, C>,          alu<bit_and, D>,          alu<bit_and, E>,
    /* A4 */ alu<bit_and, H>,          alu<bit_and, L>,          alu<bit_and, M>,          alu<bit_and, A>,
    /* A8 */ alu<bit_xor, B>,          alu<bit_xor, C>,          alu<bit_xor, D>,          alu<bit_xor, E>,
    /* AC */ alu<bit_xor, H>,          alu<bit_xor, L>,          alu<bit_xor, M>,          alu<bit_xor, A>,
    /* B0 */ alu<bit_or, B>,           alu<bit_or, C>,           alu<bit_or, D>,           alu<bit_or, E>,
    /* B4 */ alu<bit_or, H>,           alu<bit_or, L>,           alu<bit_or, M>,           alu<bit_or, A>,
    /* B8 */ alu<cp, B>,               alu<cp, C>,               alu<cp, D>,               alu<cp, E>,
    /* BC */ alu<cp, H>,               alu<cp, L>,               alu<cp, M>,               alu<cp, A>,
    /* C0 */ ret_if<NZ>,               pop<BC>,                  jump_if<NZ, Word>,        load<PC, Word>,
    /* C4 */ call_if<NZ>,              push<BC>,                 alu<add, Byte>,           rst<0x00>,
    /* C8 */ ret_if<Z>,                pop<PC>,                  jump_if<Z, Word>,         bit_prefix,
    /* CC */ call_if<Z>,               call,                     alu<adc, Byte>,           rst<0x08>,
    /* D0 */ ret_if<NC>,               pop<DE>,                  jump_if<NC, Word>,        nop,
    /* D4 */ call_if<NC>,              push<DE>,                 alu<sub, Byte>,           rst<0x10>,
    /* D8 */ ret_if<CY>,               reti,                     jump_if<CY, Word>,        nop,
    /* DC */ call_if<CY>,              nop,                      alu<sbc, Byte>,           rst<0x18>,
    /* E0 */ load<HighPage<Byte>, A>,  pop<HL>,                  load<HighPage<C>, A>,     nop,
    /* E4 */ nop,                      push<HL>,                 alu<bit_and, Byte>,       rst<0x20>,
    /* E8 */ load<SP, OffsetSP>,       load<PC, HL>,             load<At<Word>, A>,        nop,
    /* EC */ nop,                      nop,                      alu<bit_xor, Byte>,       rst<0x28>,
    /* F0 */ load<A, HighPage<Byte>>,  pop_af,                   load<A, HighPage<C>>,     di,
    /* F4 */ nop,                      push_af,                  alu<bit_or, Byte>,        rst<0x30>,
    /* F8 */ load<HL, OffsetSP>,       load<SP, HL>,             load<A, At<Word>>,        ei,
    /* FC */ nop,                      nop,                      alu<cp, Byte>,            rst<0x38>,
};
// clang-format on

} // namespace z80gb
