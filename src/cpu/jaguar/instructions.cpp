// The instructions of the Jaguar's GPU and DSP, and the loop that runs them.
#include "base/log.h"
#include "base/tables.h"
#include "core/cpu.h"
#include "core/scheduler.h"
#include "cpu/jaguar/processor.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace jaguar {
namespace {

enum Opcode { RESMAC = 19, IMACN = 20, JUMP = 52, JR = 53, NOP = 57 };

u32 code_of(u32 word) { return word >> 10; }
u32& rn(u32 word) { return cpu.r[word % 32]; }

u16 fetch() { return program_word(std::exchange(pc, pc + 2)); }

void run(u32 word);

// What the source field can stand for

u32 field(u32 word) { return bits(word, 5, 5); }
u32 signed_field(u32 word) { return sign_extend(field(word), 5); }
u32 quick(u32 word) { return (field(word) - 1) % 32 + 1; }
u32 rm(u32 word) { return cpu.r[field(word)]; }
u32 alternate_rm(u32 word) { return cpu.alternate[field(word)]; }
template <int base> u32 displaced(u32 word) { return cpu.r[base] + 4 * quick(word); }
template <int base> u32 indexed(u32 word) { return cpu.r[base] + rm(word); }

u32 long_immediate(u32) {
    const u32 low = fetch();
    return low | u32{fetch()} << 16;
}

// Operations: from Rn and the source to the new Rn

u32 set_zn(u32 value) {
    flags = (flags & ~(Z | N)) | (value == 0) | (value >> 31) * N;
    return value;
}

u32 set_znc(u32 value, bool carry) {
    flags = (flags & ~C) | carry * C;
    return set_zn(value);
}

u32 set_by_sum(u64 sum) { return set_znc(sum, bit(sum, 32)); }

u32 add(u32 a, u32 b) { return set_by_sum(u64{a} + b); }
u32 subtract(u32 a, u32 b) { return set_by_sum(u64{a} - b); }
/// The carry in takes part in the carry out, so that a chain of these adds or subtracts numbers of many words.
u32 add_with_carry(u32 a, u32 b) { return set_by_sum(u64{a} + b + bool(flags & C)); }
u32 subtract_with_carry(u32 a, u32 b) { return set_by_sum(u64{a} - b - bool(flags & C)); }
u32 negate(u32 a, u32) { return subtract(0, a); }
u32 absolute(u32 a, u32) {
    const u32 result = set_znc(bit(a, 31) ? -a : a, bit(a, 31));
    flags &= ~N;
    return result;
}

u32 compare(u32 a, u32 b) {
    subtract(a, b);
    return a;
}

/// ADDQMOD and SUBQMOD step a pointer through a ring buffer: the bits that are set in MOD stay as they were, and the
/// sum or difference moves only the rest, so the pointer wraps within its buffer. Taken literally, the description
/// of the two, "(result OR old Rn) AND NOT MOD", would clear the very bits that MOD keeps and OR the old value into
/// the moving ones, so that a pointer could neither stay in its buffer nor wrap back to its start: it is read as the
/// masked merge that the instructions are for. The flags are as for ADDQ and SUBQ, Z and N from the new Rn.
template <auto operation> u32 modulo(u32 a, u32 b) {
    const u32 kept = cpu.control[JAGUAR_CONTROL_MOD];
    return set_zn((operation(a, b) & ~kept) | (a & kept));
}

template <class Operation> u32 quietly(u32 a, u32 b) { return Operation{}(a, b); }
template <class Operation> u32 logic(u32 a, u32 b) { return set_zn(Operation{}(a, b)); }
u32 complement(u32 a, u32) { return set_zn(~a); }
u32 set_bit(u32 a, u32 position) { return set_zn(a | 1u << position); }
u32 clear_bit(u32 a, u32 position) { return set_zn(a & ~(1u << position)); }

u32 test_bit(u32 a, u32 position) {
    flags = (flags & ~Z) | !bit(a, position) * Z;
    return a;
}

s64 signed_product(u32 a, u32 b) { return s16(a) * s16(b); }
u32 multiply(u32 a, u32 b) { return set_zn(u32{u16(a)} * u16(b)); }
u32 multiply_signed(u32 a, u32 b) { return set_zn(signed_product(a, b)); }

u32 divide(u32 a, u32 b) {
    if (b == 0) return 0xFFFFFFFF;
    const u64 dividend = u64{a} << (bit(cpu.control[JAGUAR_CONTROL_DIVCTRL], 0) ? 16 : 0);
    cpu.control[JAGUAR_CONTROL_REMAINDER] = dividend % b;
    return dividend / b;
}

u32 shift_left(u32 a, u32 places) { return set_znc(places < 32 ? a << places : 0, bit(a, 31)); }
u32 shift_left_quick(u32 a, u32 complement) { return shift_left(a, 32 - complement); }
u32 shift_right(u32 a, u32 places) { return set_znc(places < 32 ? a >> places : 0, bit(a, 0)); }
u32 shift_right_signed(u32 a, u32 places) { return set_znc(s32(a) >> std::min(places, 31u), bit(a, 0)); }
template <auto right> u32 shift(u32 a, u32 places) {
    return bit(places, 31) ? shift_left(a, -places) : right(a, places);
}
u32 rotate_right(u32 a, u32 places) { return set_znc(std::rotr(a, places % 32), bit(a, 31)); }

template <s32 lowest, s32 highest> u32 saturate(u32 a, u32) { return set_zn(std::clamp<s32>(a, lowest, highest)); }

u32 saturate_by_accumulator(u32 a, u32) {
    const s32 excess = cpu.accumulator >> 32;
    return set_zn(excess < -1 ? 0x80000000 : excess > 0 ? 0x7FFFFFFF : a);
}

u32 mantissa_to_integer(u32, u32 b) { return (bit(b, 31) ? 0xFF800000 : 0) | bits(b, 0, 23); }
u32 normalising_shift(u32, u32 b) { return set_zn(b ? std::bit_width(b) - 23 : 0); }

/// Spreads the three fields of a CRY pixel apart, or gathers them. The source field itself says which: 0 for PACK,
/// 1 for UNPACK, not the register that it would name, whose contents have nothing to do with it.
u32 pack(u32 a, u32 unpacks) {
    if (unpacks) return set_zn((a & 0xF000) << 10 | (a & 0xF00) << 5 | (a & 0xFF));
    return set_zn((a >> 10 & 0xF000) | (a >> 5 & 0xF00) | (a & 0xFF));
}

u32 mirror(u32 a, u32) {
    a = (a & 0x55555555) << 1 | (a >> 1 & 0x55555555);
    a = (a & 0x33333333) << 2 | (a >> 2 & 0x33333333);
    return set_zn(swap_bytes((a & 0x0F0F0F0F) << 4 | (a >> 4 & 0x0F0F0F0F)));
}

/// The vector lies in bank 1, two elements to a register; the matrix in memory, by rows or by columns.
u32 multiply_matrix(u32, u32 first_register) {
    const u32 layout = cpu.control[JAGUAR_CONTROL_MTXC], count = bits(layout, 0, 4);
    const u32 stride = bit(layout, 4) ? 2 * count : 2;
    u32 sum = 0;
    for (u32 i = 0; i < count; ++i) {
        const u32 pair = bank(true)[(first_register + i / 2) % 32];
        sum += signed_product(i % 2 ? pair : pair >> 16,
                              Bus32be::read<u16>(cpu.control[JAGUAR_CONTROL_MTXA] + i * stride));
    }
    return set_zn(sum);
}

u32 move(u32, u32 b) { return b; }
template <class T> u32 load(u32, u32 address) { return Bus32be::read<T>(address); }

u32 load_phrase(u32, u32 address) {
    cpu.control[JAGUAR_CONTROL_HIDATA] = Bus32be::read<u32>(address);
    return Bus32be::read<u32>(address + 4);
}

// Instructions

template <auto operation, auto source = rm> void apply(u32 word) { rn(word) = operation(rn(word), source(word)); }
/// For the operations that only set flags.
template <auto operation, auto source = rm> void examine(u32 word) { operation(rn(word), source(word)); }

/// The bus's general path is a call of its own, so that a load from memory needs no stack frame.
[[gnu::noinline]] void load_long_through_bus(u32 word, u32 address) { rn(word) = Bus32be::read<u32>(address); }

/// The unit's own control words lie inside it, so that its own loads of them never go out to the bus, whose map
/// serves only the narrower ones. A program that polls one, as most wait for an
/// interrupt's latch, reads it here without the bus's general path; reading one has no effect beyond its value.
template <auto address = rm> void load_long(u32 word) {
    const u32 at = address(word);
    if (const u32 index = (at - cpu.own_control_words) / 4; index < JAGUAR_CONTROL_WORDS)
        rn(word) = cpu.control[index];
    else if (const u8* memory = Bus32be::direct_read<u32>(at)) [[likely]]
        rn(word) = load_le<u32>(memory);
    else
        load_long_through_bus(word, at);
}
template <class T, auto address = rm> void store(u32 word) { Bus32be::write<T>(address(word), rn(word)); }

void store_phrase(u32 word) {
    const u32 address = rm(word), low = rn(word);
    Bus32be::write<u32>(address, cpu.control[JAGUAR_CONTROL_HIDATA]);
    Bus32be::write<u32>(address + 4, low);
}

void nothing(u32) {}
void move_to_alternate(u32 word) { cpu.alternate[word % 32] = rm(word); }
void move_pc(u32 word) { rn(word) = cpu.previous_pc; }
void take_sum(u32 word) { rn(word) = cpu.accumulator; }
void add_product(u32 word) { cpu.accumulator += signed_product(rn(word), rm(word)); }

void add_stray_product(u32 word) {
    add_product(word);
    logerror("Unexpected IMACN instruction!\n");
}

/// IMULTN, the IMACNs after it and their RESMAC run as one instruction of one cycle. Memory full of IMACNs ends the
/// chain once it has gone round the whole address space.
void sum_products(u32 word) {
    constexpr u32 words_in_memory = 1 << 23;
    cpu.accumulator = signed_product(rn(word), rm(word));
    set_zn(cpu.accumulator);
    for (u32 taken = 0; taken < words_in_memory && code_of(program_word(pc)) == IMACN; ++taken) add_product(fetch());
    if (code_of(program_word(pc)) == RESMAC) take_sum(fetch());
}

/// For each value of N, C and Z, the conditions that hold.
constexpr auto true_conditions = tabulate<u32, 8>([](int status) {
    u32 conditions = 0;
    for (int code = 0; code < 32; ++code) {
        const bool zero = status & Z, other = status & (bit(code, 4) ? N : C);
        const bool fails = bit(code, zero ? 0 : 1) || bit(code, other ? 2 : 3);
        conditions |= u32{!fails} << code;
    }
    return conditions;
});

/// Straight after a bank switch, a jump still sees the old bank.
template <Opcode code> u32 target_of(u32 word) {
    if (code == JR) return pc + 2 * signed_field(word);
    return jaguar_icount == cpu.after_bank_switch ? alternate_rm(word) : rm(word);
}

bool jumps(u32 word) { return code_of(word) == JUMP || code_of(word) == JR; }
bool holds(u32 condition) { return bit(true_conditions[flags % 8], condition % 32); }

constexpr int slot_cycles = 3;

/// Jumps in each other's slots can go on for ever, and so outlast a slice: one that the slice had no time for waits
/// for the next.
void jump_through_slots(u32 word) {
    while (jumps(word)) {
        jaguar_icount -= slot_cycles;
        if (jaguar_icount <= 0) {
            cpu.jump_in_slot = word;
            return;
        }
        if (!holds(word)) return;
        const u32 target = code_of(word) == JR ? target_of<JR>(word) : target_of<JUMP>(word);
        word = program_word(std::exchange(pc, target));
    }
    run(word);
    jaguar_icount -= slot_cycles;
}

/// The slot runs with PC at the target. A slot that holds a jump takes the longer way; one that holds a NOP, as most
/// do, is not run at all.
template <Opcode code> void jump(u32 word) {
    if (!holds(word)) return;
    const u32 slot = program_word(std::exchange(pc, target_of<code>(word)));
    if (jumps(slot)) return jump_through_slots(slot);
    if (code_of(slot) != NOP) run(slot);
    jaguar_icount -= slot_cycles;
}

void resume_jump(u32 word) { code_of(word) == JR ? jump<JR>(word) : jump<JUMP>(word); }

using Handler = void (*)(u32 word);

template <Handler on_gpu, Handler on_dsp> void by_unit(u32 word) { cpu.is_dsp ? on_dsp(word) : on_gpu(word); }

// clang-format off
constexpr Handler opcode_map[64] = {
    /*  0 */ apply<add>,      apply<add_with_carry>,      apply<add, quick>,      apply<quietly<std::plus<>>, quick>,
    /*  4 */ apply<subtract>, apply<subtract_with_carry>, apply<subtract, quick>, apply<quietly<std::minus<>>, quick>,
    /*  8 */ apply<negate>, apply<logic<std::bit_and<>>>, apply<logic<std::bit_or<>>>, apply<logic<std::bit_xor<>>>,
    /* 12 */ apply<complement>, examine<test_bit, field>, apply<set_bit, field>, apply<clear_bit, field>,
    /* 16 */ apply<multiply>, apply<multiply_signed>, sum_products, take_sum,
    /* 20 */ add_stray_product, apply<divide>, apply<absolute>, apply<shift<shift_right>>,
    /* 24 */ apply<shift_left_quick, quick>, apply<shift_right, field>,
    /* 26 */ apply<shift<shift_right_signed>>, apply<shift_right_signed, field>,
    /* 28 */ apply<rotate_right>, apply<rotate_right, field>, examine<compare>, examine<compare, signed_field>,
    /* 32 */ by_unit<apply<saturate<0, 0xFF>>, apply<modulo<subtract>, quick>>,
    /* 33 */ by_unit<apply<saturate<0, 0xFFFF>>, apply<saturate<-0x8000, 0x7FFF>>>,
    /* 34 */ apply<move>, apply<move, field>, move_to_alternate, apply<move, alternate_rm>, apply<move, long_immediate>,
    /* 39 */ apply<load<u8>>, apply<load<u16>>, load_long<>,
    /* 42 */ by_unit<apply<load_phrase>, apply<saturate_by_accumulator>>,
    /* 43 */ load_long<displaced<14>>, load_long<displaced<15>>,
    /* 45 */ store<u8>, store<u16>, store<u32>,
    /* 48 */ by_unit<store_phrase, apply<mirror>>,
    /* 49 */ store<u32, displaced<14>>, store<u32, displaced<15>>,
    /* 51 */ move_pc, jump<JUMP>, jump<JR>,
    /* 54 */ apply<multiply_matrix, field>, apply<mantissa_to_integer>, apply<normalising_shift>, nothing,
    /* 58 */ load_long<indexed<14>>, load_long<indexed<15>>,
    /* 60 */ store<u32, indexed<14>>, store<u32, indexed<15>>,
    /* 62 */ by_unit<apply<saturate<0, 0xFFFFFF>>, nothing>,
    /* 63 */ by_unit<apply<pack, field>, apply<modulo<add>, quick>>,
};
// clang-format on

void run(u32 word) { opcode_map[code_of(word)](word); }

} // namespace

int execute(int cycles) {
    if (!(cpu.control[JAGUAR_CONTROL_CTRL] & CTRL_GO)) {
        jaguar_icount = 0;
        cpunum_set_halt_line(activecpu, ASSERT_LINE);
        return cycles - jaguar_icount;
    }
    cpu.after_bank_switch = INT32_MIN;
    jaguar_icount = cycles;
    cpu_change_pc(pc);
    if (cpu.jump_in_slot) resume_jump(std::exchange(cpu.jump_in_slot, 0));
    while (jaguar_icount > 0 || jaguar_icount == cpu.after_bank_switch) {
        cpu.previous_pc = pc;
        run(fetch());
        --jaguar_icount;
    }
    return cycles - jaguar_icount;
}

} // namespace jaguar
