// The instructions that only the HD6309 has.
#pragma once

#include "cpu/m6809/interrupts.h"

namespace hd6309 {

using namespace m6809;

inline void hd6309_illegal(Cpu& cpu) { trap(cpu, HD6309_MD_ILLEGAL); }

/// Paired with a word, an accumulator stands for the whole of D or W.
RegisterNumber widened(RegisterNumber which);

/// For TFR and EXG.
struct Access {
    static u16 get(Cpu& cpu, RegisterPostbyte pair, RegisterNumber which) {
        return (pair.mixes_sizes() ? widened(which) : which).get(cpu);
    }
    static void set(Cpu& cpu, RegisterPostbyte pair, RegisterNumber which, u16 value) {
        (pair.mixes_sizes() ? widened(which) : which).set(cpu, value);
    }
};

/// ADDR to CMPR, which leave H alone, ADDR and ADCR as well, as on the chip. They work on words if either register is
/// one; CC and DP then count as 0. A result into CC looks at the interrupt lines, as a TFR into CC does.
template <const auto& operation> void combine_registers(Cpu& cpu) {
    const auto pair = RegisterPostbyte::fetch_from(cpu);
    const auto combine = [&](auto left, auto right) {
        const u8 half_carry = cpu.cc & FLAG_H;
        const auto result = operation(cpu, left, right);
        replace_flags(cpu, FLAG_H, half_carry);
        return result;
    };
    constexpr bool stores = !SAME<operation, compare>;

    if (pair.source.is_word() || pair.destination.is_word()) {
        const auto word = [&](RegisterNumber which) { return which.is_word() ? which.word(cpu) : u16{0}; };
        const RegisterNumber destination = widened(pair.destination);
        const u16 result = combine(word(destination), word(widened(pair.source)));
        if (stores && destination.is_word()) destination.set(cpu, result);
    } else {
        const u8 result = combine(low_byte(pair.destination.get(cpu)), low_byte(pair.source.get(cpu)));
        if (stores) pair.destination.set(cpu, result);
        if (stores && pair.destination.number == RegisterNumber::CC) check_irq_lines(cpu);
    }
}

template <class Stack> void push_w(Cpu& cpu) { push_registers<Stack>(cpu, STACKED_W); }
template <class Stack> void pull_w(Cpu& cpu) { pull_registers<Stack>(cpu, STACKED_W); }

/// TFM moves one byte and then steps back onto itself, so that an interrupt can come between two bytes.
void move_block(Cpu& cpu, int source_step, int destination_step);

/// In the order of their opcodes.
enum class BitOperation { band, biand, bor, bior, beor, bieor, ldbt, stbt };
void operate_on_bit(Cpu& cpu, BitOperation operation);

void extend_sign_of_w(Cpu& cpu);
void test_mode_bits(Cpu& cpu);
void load_mode_bits(Cpu& cpu);

void multiply_d(Cpu& cpu, u16 factor);
void divide_d(Cpu& cpu, u8 divisor);
void divide_q(Cpu& cpu, u16 divisor);

/// The form of the three above.
template <class T, void (*operation)(Cpu&, T)> struct WithOperand {
    template <class Mode> static void run(Cpu& cpu) {
        with_operand<T, Mode>(cpu, [&](T operand) { operation(cpu, operand); });
    }
};

/// D and W together.
inline u32 q(const Cpu& cpu) { return u32{cpu.d} << 16 | cpu.w; }

struct LoadQ {
    template <class Mode> static void run(Cpu& cpu) {
        const auto load_q = [&](auto next_word) {
            cpu.d = next_word(0);
            cpu.w = next_word(2);
            set_logic_flags(cpu, q(cpu));
        };
        if constexpr (std::is_same_v<Mode, Immediate>) {
            load_q([&](int) { return fetch<u16>(cpu); });
        } else {
            with_address<Mode>(
                cpu, [&](u16 address) { load_q([&](int offset) { return read<u16>(cpu, address + offset); }); });
        }
    }
};

struct StoreQ {
    template <class Mode> static void run(Cpu& cpu) {
        with_address<Mode>(cpu, [&](u16 address) {
            set_logic_flags(cpu, q(cpu));
            write(cpu, address, cpu.d);
            write(cpu, address + 2, cpu.w);
        });
    }
};

} // namespace hd6309
