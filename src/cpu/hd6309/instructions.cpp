// The instructions that only the HD6309 has.
#include "cpu/hd6309/instructions.h"

#include "cpu/m6809/indexed.h"

namespace hd6309 {
namespace {

constexpr u8 MD_MODES = HD6309_MD_NATIVE | HD6309_MD_FIRQ_SAVE_ALL;
constexpr u8 MD_TRAPS = HD6309_MD_ILLEGAL | HD6309_MD_DIV0;

/// A quotient that does not fit leaves its low bits, and sets V. C tells whether it is odd.
template <class T> void divide(Cpu& cpu, s64 dividend, T divisor, T& quotient, T& remainder) {
    using Signed = std::make_signed_t<T>;
    const s64 whole = dividend / static_cast<Signed>(divisor);
    quotient = static_cast<T>(whole);
    remainder = static_cast<T>(dividend % static_cast<Signed>(divisor));
    const u8 overflow = flag_if(whole != static_cast<Signed>(whole), FLAG_V);
    replace_flags(cpu, FLAGS_NZVC<Cpu>, nz_of<Cpu>(quotient) | overflow | (quotient & FLAG_C));
}

bool combine_bits(BitOperation operation, bool destination, bool source) {
    switch (operation) {
    case BitOperation::band: return destination && source;
    case BitOperation::biand: return destination && !source;
    case BitOperation::bor: return destination || source;
    case BitOperation::bior: return destination || !source;
    case BitOperation::beor: return destination != source;
    case BitOperation::bieor: return destination == source;
    default: return source;
    }
}

} // namespace

RegisterNumber widened(RegisterNumber which) {
    switch (which.number) {
    case RegisterNumber::A:
    case RegisterNumber::B: return {RegisterNumber::D};
    case RegisterNumber::E:
    case RegisterNumber::F: return {RegisterNumber::W};
    default: return which;
    }
}

void move_block(Cpu& cpu, int source_step, int destination_step) {
    constexpr int LENGTH = 3, FINISHING_CYCLES = 6;
    const auto [source, destination] = RegisterPostbyte::fetch_from(cpu);
    if (source.number > RegisterNumber::S || destination.number > RegisterNumber::S) {
        hd6309_illegal(cpu);
    } else if (cpu.w == 0) {
        m6809_ICount -= FINISHING_CYCLES;
    } else {
        const u8 value = read<u8>(cpu, source.word(cpu));
        source.word(cpu) += source_step;
        write(cpu, destination.word(cpu), value);
        destination.word(cpu) += destination_step;
        --cpu.w;
        cpu.jump(cpu.pc - LENGTH);
    }
}

/// The postbyte is laid out as on the chip: bits 7 and 6 name CC, A, B or E, bits 5 to 3 the bit that is read (of the
/// memory byte, or of the register for STBT) and bits 2 to 0 the bit that changes. A change to CC looks at the
/// interrupt lines, as a TFR into CC does.
void operate_on_bit(Cpu& cpu, BitOperation operation) {
    const u8 postbyte = fetch<u8>(cpu);
    u8* const registers[] = {&cpu.cc, &A::of(cpu), &B::of(cpu), &E::of(cpu)};
    u8& chosen = *registers[bits(postbyte, 6, 2)];
    const int source_bit = bits(postbyte, 3, 3);
    const u8 destination_mask = 1 << bits(postbyte, 0, 3);

    const u16 address = Direct::address(cpu);
    u8 memory = read<u8>(cpu, address);
    if (operation == BitOperation::stbt) {
        set_bits(memory, destination_mask, bit(chosen, source_bit));
        write(cpu, address, memory);
    } else {
        set_bits(chosen, destination_mask, combine_bits(operation, chosen & destination_mask, bit(memory, source_bit)));
        if (&chosen == &cpu.cc) check_irq_lines(cpu);
    }
}

/// SEXW makes Q the 32-bit value of W, as on the chip: D takes the sign of W, and W is left as it is.
void extend_sign_of_w(Cpu& cpu) {
    cpu.d = bit(cpu.w, 15) ? 0xFFFF : 0;
    replace_flags(cpu, FLAGS_NZ<Cpu>, nz_of<Cpu>(cpu.w));
}

/// BITMD looks only at the two causes of a trap, and clears those of them that it tests, as on the chip; LDMD sets only
/// the two mode bits. The causes are the trap's to set, and a program can neither set them nor clear one it did not ask
/// about.
void test_mode_bits(Cpu& cpu) {
    const u8 mask = fetch<u8>(cpu) & MD_TRAPS;
    and_bits(cpu, cpu.md, mask);
    cpu.md &= ~mask;
}

void load_mode_bits(Cpu& cpu) { cpu.md = (cpu.md & ~MD_MODES) | (fetch<u8>(cpu) & MD_MODES); }

/// The flags tell of the high word alone.
void multiply_d(Cpu& cpu, u16 factor) {
    const u32 product = static_cast<s16>(cpu.d) * static_cast<s16>(factor);
    cpu.d = static_cast<u16>(product >> 16);
    cpu.w = static_cast<u16>(product);
    replace_flags(cpu, FLAGS_NZVC<Cpu>, nz_of<Cpu>(cpu.d));
}

void divide_d(Cpu& cpu, u8 divisor) {
    if (divisor == 0) {
        cpu.spend({8});
        trap(cpu, HD6309_MD_DIV0);
    } else {
        divide(cpu, static_cast<s16>(cpu.d), divisor, B::of(cpu), A::of(cpu));
    }
}

/// V tells that the quotient does not fit W as a signed word, as DIVD's tells of a signed byte in B.
void divide_q(Cpu& cpu, u16 divisor) {
    if (divisor == 0)
        trap(cpu, HD6309_MD_DIV0);
    else
        divide(cpu, static_cast<s32>(q(cpu)), divisor, cpu.w, cpu.d);
}

} // namespace hd6309
