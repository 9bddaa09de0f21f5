// The ARM's instructions and the loop that runs them.
#include "base/log.h"
#include "cpu/arm/processor.h"
#include "cpu/opcode_map.h"

namespace arm {
namespace {

constexpr int EXECUTED_CYCLES = 3, SKIPPED_CYCLES = 4;

/// For each value of the four flags, the conditions that hold.
constexpr auto true_conditions = tabulate<u16, 16>([](int flags) {
    const bool n = bit(flags, 3), z = bit(flags, 2), c = bit(flags, 1), v = bit(flags, 0);
    const bool even_conditions[] = {z, c, n, v, c && !z, n == v, !z && n == v, true};
    int conditions = 0;
    for (int pair = 0; pair < 8; ++pair) conditions |= (even_conditions[pair] ? 1 : 2) << 2 * pair;
    return conditions;
});

bool carry() { return cpu.flags & C; }
u32 r15_at_fetch() { return r15(-4); }
u32 nz_of(u32 value) { return value == 0 ? Z : value >> 28 & N; }

/// What an instruction that writes R15 with its status may change: as on the chip, the flags, and outside user mode
/// the mode and the interrupt masks too; were user mode allowed them, any program could make itself the supervisor,
/// and the one right that the processor keeps would be kept from no one. The mode comes from the result, not from
/// the mode the instruction began in,
/// so that MOVS PC,R14 can return to user mode; a comparison that writes R15 (TEQP and its kin) changes the status
/// alone and leaves the PC as it is, rather than jump to the result and skip the next instruction.
u32 writable_status() { return mode() == USER_MODE ? CONDITION_FLAGS : ~PC_FIELD; }

// As an operand R15 is `lead` beyond the next instruction, by the pipeline. As a base it comes without the status.
u32 operand(u32 number, u32 lead = 4) { return number == 15 ? r15(lead) : cpu.r[number]; }
u32 base(u32 number, u32 lead = 4) { return number == 15 ? (cpu.pc + lead) & PC_FIELD : cpu.r[number]; }

void set_register(u32 number, u32 value) {
    if (number == 15) [[unlikely]]
        cpu.pc = value & PC_FIELD;
    else
        cpu.r[number] = value;
}

void load_pc(u32 value, bool with_status) {
    with_status ? write_r15(PC_FIELD | writable_status(), value) : set_register(15, value);
}

// The barrel shifter

enum ShiftType { LSL, LSR, ASR, ROR };

struct Shifted {
    u32 value;
    bool carry;
};

/// By 1 to 255 places. A rotation's carry is the last bit rotated out, bit s-1 of the value and so bit 31 of the
/// result, as on the chip. The documented shifter takes it from bit 31 of the value before the rotation, a bit that
/// is not rotated out at all, so that a program that rotates a bit into the carry to test it would test another.
[[gnu::always_inline]] inline Shifted shift(u32 type, u32 value, u32 places) {
    const u32 limited = std::min(places, 33u);
    switch (type) {
    case LSL: return {u32(u64{value} << limited), bit(u64{value} << limited, 32)};
    case LSR: return {u32(u64{value} >> limited), bit(u64{value}, limited - 1)};
    case ASR: return {u32(s64{s32(value)} >> limited), bit(s64{s32(value)}, limited - 1)};
    default: return {std::rotr(value, places), bit(value, (places - 1) % 32)};
    }
}

/// By the low five bits of Rs; none leave the value and the carry as they are.
[[gnu::noinline]] Shifted shifted_by_register(u32 word) {
    const u32 value = operand(bits(word, 0, 4)), places = operand(bits(word, 8, 4)) % 32;
    return places ? shift(bits(word, 5, 2), value, places) : Shifted{value, carry()};
}

/// No places at all stands for 32 to the right, or for a rotation through the carry.
[[gnu::always_inline]] inline Shifted shifted_by_constant(u32 word) {
    const u32 value = operand(bits(word, 0, 4), 4), type = bits(word, 5, 2), places = bits(word, 7, 5);
    if (places != 0) return shift(type, value, places);
    if (type == LSL) return {value, carry()};
    return type == ROR ? Shifted{u32{carry()} << 31 | value >> 1, bit(value, 0)} : shift(type, value, 32);
}

/// Without a rotation the carry stays as it was.
Shifted rotated_immediate(u32 word) {
    const u32 places = 2 * bits(word, 8, 4), value = std::rotr(word & 0xFF, places);
    return {value, places ? bit(value, 31) : carry()};
}

// Data processing

enum Operation { AND, EOR, SUB, RSB, ADD, ADC, SBC, RSC, TST, TEQ, CMP, CMN, ORR, MOV, BIC, MVN };

struct Result {
    u32 value;
    u32 cv; ///< the two flags, in their places
};

/// C is the carry out of the whole sum, carry in included, as on the chip: ADC, SBC and RSC chain it from word to word
/// of a longer number. The documented arithmetic takes their C from the two operands alone, so that a carry from a
/// lower word into FFFFFFFF plus 0, or a borrow into 0 less 0, would be lost, and the words above it left wrong.
Result add(u32 a, u32 b, bool carry_in) {
    const u64 sum = u64{a} + b + carry_in;
    return {u32(sum), u32(sum >> 32) * C + (((a ^ u32(sum)) & (b ^ u32(sum))) >> 31) * V};
}

template <Operation operation> Result compute(u32 a, Shifted second) {
    const u32 b = second.value, cv = second.carry * C | (cpu.flags & V);
    // clang-format off
    switch (operation) {
    case AND: case TST: return {a & b, cv};
    case EOR: case TEQ: return {a ^ b, cv};
    case SUB: case CMP: return add(a, ~b, true);
    case ADD: case CMN: return add(a, b, false);
    case RSB: return add(b, ~a, true);
    case ADC: return add(a, b, carry());
    case SBC: return add(a, ~b, carry());
    case RSC: return add(b, ~a, carry());
    case ORR: return {a | b, cv};
    case MOV: return {b, cv};
    case BIC: return {a & ~b, cv};
    default: return {~b, cv};
    }
    // clang-format on
}

template <Operation operation, bool sets_flags>
[[gnu::always_inline]] inline void process(u32 word, Shifted second, u32 pc_lead) {
    constexpr bool only_compares = operation >= TST && operation <= CMN;
    const Result result = compute<operation>(base(bits(word, 16, 4), pc_lead), second);
    const u32 target = bits(word, 12, 4);
    if (target == 15) [[unlikely]] {
        if (!only_compares) return load_pc(result.value, sets_flags);
        if (sets_flags) write_r15(writable_status(), result.value);
        return;
    }
    if (!only_compares) cpu.r[target] = result.value;
    if (sets_flags) cpu.flags = nz_of(result.value) + result.cv;
}

void multiply(u32 word) {
    const u32 addend = bit(word, 21) ? operand(bits(word, 12, 4)) : 0;
    const u32 product = operand(bits(word, 0, 4)) * operand(bits(word, 8, 4)) + addend;
    set_register(bits(word, 16, 4), product);
    if (bit(word, 20)) cpu.flags = (cpu.flags & (C | V)) | nz_of(product);
}

template <Operation operation, bool sets_flags> void process_immediate(u32 word) {
    process<operation, sets_flags>(word, rotated_immediate(word), 4);
}

/// From a register operand, the operations that test bits take no carry: with S they clear C.
template <Operation operation> Shifted register_operand(Shifted second) {
    if constexpr (operation == AND || operation == EOR || operation == TST || operation == TEQ) second.carry = false;
    return second;
}

template <Operation operation, bool sets_flags> [[gnu::noinline]] void process_shifted_by_register(u32 word) {
    if (operation <= EOR && bits(word, 4, 4) == 9) return multiply(word);
    process<operation, sets_flags>(word, register_operand<operation>(shifted_by_register(word)), 4);
}

template <Operation operation, bool sets_flags> void process_register(u32 word) {
    if (bit(word, 4)) return process_shifted_by_register<operation, sets_flags>(word);
    process<operation, sets_flags>(word, register_operand<operation>(shifted_by_constant(word)), 4);
}

// Transfers

enum TransferBit {
    LOADS = 20,
    WRITES_BACK,
    BYTE_WIDE,
    WITH_STATUS = BYTE_WIDE,
    UPWARDS,
    INDEXES_FIRST,
    REGISTER_OFFSET
};

/// Indexed first, R15 counts from the instruction with its status and comes to the word eight bytes on; indexed
/// after, it is that word. A base that is also the register loaded or stored is not written back after.
template <bool loads, bool byte_wide> void transfer_one(u32 word) {
    const u32 rn = bits(word, 16, 4), rd = bits(word, 12, 4);
    const u32 offset = !bit(word, REGISTER_OFFSET) ? bits(word, 0, 12)
                       : bit(word, 4)              ? shifted_by_register(word).value
                                                   : shifted_by_constant(word).value;
    const auto moved = [&](u32 address) { return bit(word, UPWARDS) ? address + offset : address - offset; };
    const bool first = bit(word, INDEXES_FIRST), writes_back = bit(word, WRITES_BACK);
    u32 address = first ? moved(rn == 15 ? r15_at_fetch() : cpu.r[rn]) : base(rn);
    if (first && writes_back) set_register(rn, address);
    if (first && !writes_back && rn == 15) address = (address & PC_FIELD) + 8;
    if (!first && writes_back) {
        logerror("%08x:  RegisterWriteback%s %d %d %d\n", r15_at_fetch(),
                 bit(word, UPWARDS) ? "Increment" : "Decrement", 0, 1, bit(word, UPWARDS));
    }

    if (!loads && byte_wide) Bus32le::write<u8>(address, operand(rd));
    if (!loads && !byte_wide) Bus32le::write<u32>(address, operand(rd));
    if (!first && rd != rn) set_register(rn, moved(address));
    if (loads) set_register(rd, byte_wide ? Bus32le::read<u8>(address) : read_word(address));
}

constexpr auto bit_counts = tabulate<u8, 256>([](unsigned byte) { return std::popcount(byte); });

/// The base is written back after the last transfer, moved from the value that it has then: a load into it counts
/// from the word loaded, and a store of it stores it as it was. The S bit loads the status along with PC; it chooses
/// no bank: the registers are those of the mode.
template <bool loads> void transfer_block(u32 word) {
    const u32 rn = bits(word, 16, 4), list = bits(word, 0, 16);
    const u32 size = 4 * (bit_counts[low_byte(list)] + bit_counts[high_byte(list)]);
    const bool upwards = bit(word, UPWARDS);
    if (loads && !upwards && bit(word, WRITES_BACK) && rn == 15)
        logerror("%08x:  Illegal LDRM writeback to r15\n", r15_at_fetch());

    u32 address = (upwards ? base(rn) : base(rn) - size) + (bit(word, INDEXES_FIRST) == upwards ? 4 : 0);
    for (u32 left = list; left != 0; left &= left - 1, address += 4) {
        const u32 number = std::countr_zero(left);
        if (!loads) Bus32le::write<u32>(address, number == 15 ? r15(8) : cpu.r[number]);
        if (!loads) continue;
        const u32 value = read_word(address);
        if (number == 15)
            load_pc(value, bit(word, WITH_STATUS));
        else
            cpu.r[number] = value;
    }
    if (bit(word, WRITES_BACK)) set_register(rn, upwards ? base(rn) + size : base(rn) - size);
}

// Flow

/// A target beyond either end of the address space wraps round within it, rather than carry into the flags, the
/// masks and the mode, which no branch changes.
template <bool links> void branch(u32 word) {
    if (links) cpu.r[14] = r15();
    set_register(15, cpu.pc + 4 + (word << 2));
}

/// The supervisor is called with the interrupts as they were.
void software_interrupt(u32) { enter_exception(0x08 | SUPERVISOR_MODE, r15()); }

/// There are no coprocessors, and no trap for their instructions.
void undefined(u32) {
    logerror("%08x:  Undefined instruction\n", r15_at_fetch());
    arm_ICount -= SKIPPED_CYCLES - EXECUTED_CYCLES;
}

/// By bits 27 to 20.
constexpr auto opcode_map = make_opcode_map([](auto code) -> void (*)(u32) {
    constexpr int group = code.value >> 5;
    constexpr auto operation = Operation(bits(code.value, 1, 4));
    constexpr bool bit_20 = bit(code.value, 0);
    if constexpr (group == 0) return process_register<operation, bit_20>;
    if constexpr (group == 1) return process_immediate<operation, bit_20>;
    if constexpr (group == 2 || group == 3) return transfer_one<bit_20, bit(code.value, 2)>;
    if constexpr (group == 4) return transfer_block<bit_20>;
    if constexpr (group == 5) return branch<bit(code.value, 4)>;
    return code.value >= 0xF0 ? software_interrupt : undefined;
});

} // namespace

int execute(int cycles) {
    constexpr u32 always = 14;
    arm_ICount = cycles;
    while (arm_ICount > 0) {
        if (cpu.may_interrupt) [[unlikely]]
            check_interrupts();
        const u32 word = cpu_fetch_op32(cpu.pc), condition = word >> 28;
        set_register(15, cpu.pc + 4);
        if (condition == always || bit(true_conditions[cpu.flags], condition)) {
            opcode_map[bits(word, 20, 8)](word);
            arm_ICount -= EXECUTED_CYCLES;
        } else {
            arm_ICount -= SKIPPED_CYCLES;
        }
    }
    return cycles - arm_ICount;
}

} // namespace arm
