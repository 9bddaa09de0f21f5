// What an operating system needs: the status and control registers, traps, bounds checks and locks.
#include "cpu/m68000/decoder.h"
#include "cpu/m68000/exceptions.h"
#include "cpu/m68000/operations.h"

namespace m68000 {
namespace {

// The status register

void load_sr(u32 value) {
    set_sr(value);
    poll_after_sr();
}

struct MoveToCcr {
    template <class T, Access access> static void run(u32 opcode) { set_ccr(read_source<T, access>(opcode)); }
};

struct MoveFromCcr {
    template <class T, Access access> static void run(u32 opcode) { Destination<T, access>(opcode).set(ccr()); }
};

// The documented core looks for a pending interrupt after the privilege violation of MOVE to SR and RTE as well, as
// after their loads of SR. There the look finds nothing: the violation changes no mask, and a level that the mask
// allows is taken at its assertion. Here a level asserted within a slice waits for the next poll, and it waits through
// the violation as through any other instruction that loads no SR, rather than be taken early at this one alone: only
// a load of SR looks.
struct MoveToSr {
    template <class T, Access access> static void run(u32 opcode) {
        if (may_run_privileged()) load_sr(read_source<T, access>(opcode));
    }
};

/// Privileged from the 68010 on, as on the chips, in the dedicated core of the 68000 and 68010 as in the generic one,
/// rather than only in the generic core: a 68010 program in user state may not read the supervisor's mask.
struct MoveFromSr {
    template <class T, Access access> static void run(u32 opcode) {
        if (is_68000() || may_run_privileged()) Destination<T, access>(opcode).set(sr());
    }
};

template <class Operation> void combine_with_ccr(u32) { set_ccr(Operation::apply(ccr(), fetch_word())); }

template <class Operation> void combine_with_sr(u32) {
    if (may_run_privileged()) load_sr(Operation::apply(sr(), fetch_word()));
}

// Control registers

void move_usp(u32 opcode) {
    if (!may_run_privileged()) return;
    if (bit(opcode, 3))
        address_register(opcode) = stack_pointer(USER_STACK);
    else
        stack_pointer(USER_STACK) = address_register(opcode);
}

/// Null for a code that the model lacks, which then takes the illegal-instruction exception on either core, as the
/// 68010 itself does: the dedicated core does not read some other register for it by bits 11 and 0 of the code alone.
u32* control_register(u32 code) {
    switch (code) {
    case 0x000: return &cpu.sfc;
    case 0x001: return &cpu.dfc;
    case 0x800: return &stack_pointer(USER_STACK);
    case 0x801: return &cpu.vbr;
    }
    if (!is_68020()) return nullptr;
    switch (code) {
    case 0x002: return &cpu.cacr;
    case 0x802: return &cpu.caar;
    case 0x803: return &stack_pointer(MASTER_STACK);
    case 0x804: return &stack_pointer(INTERRUPT_STACK);
    }
    return nullptr;
}

void move_control(u32 opcode) {
    if (!may_run_privileged()) return;
    const u32 word = fetch_word();
    u32* control = control_register(bits(word, 0, 12));
    if (!control) return illegal(opcode);

    const bool is_function_code = control == &cpu.sfc || control == &cpu.dfc;
    if (bit(opcode, 0))
        *control = general_register(word) & (is_function_code ? 7 : ~0u);
    else
        general_register(word) = *control;
}

/// MOVES. All function codes lead to the same addresses.
struct MoveInSpace {
    template <class T> static void run(u32 opcode) {
        if (!may_run_privileged()) return;
        const u32 word = fetch_word();
        const bool to_memory = bit(word, 11), is_address_register = bit(word, 15);
        const Destination<T, Access::any> operand(opcode);
        u32& reg = general_register(word);

        if (to_memory)
            operand.set(reg);
        else if (is_address_register)
            reg = extended(operand.get());
        else
            set_low<T>(reg, operand.get());
        if (is_68020() && (!to_memory || sizeof(T) == 4)) charge(2);
    }
};

// Traps and returns from them

void trap_by_number(u32 opcode) { trap(TRAP_0 + bits(opcode, 0, 4)); }

void trap_on_overflow(u32) {
    if (cpu.overflow) trap(CONDITIONAL_TRAP);
}

template <Vector vector> void unimplemented(u32) { refuse(vector); }

/// Takes a frame off the stack that has `extra_bytes` above its SR and PC, and goes where it says.
void resume(u32 extra_bytes) {
    const u16 new_sr = pop<u16>();
    const u32 target = pop<u32>();
    sp() += extra_bytes;
    set_sr(new_sr);
    jump(target);
    poll_after_sr();
}

u32 frame_format() { return read<u16>(sp() + 6) >> 12; }

void return_from_exception(u32) {
    if (!may_run_privileged()) return;
    if (!is_generic() || is_68000()) return resume(0);

    u32 format = frame_format();
    if (format == THROWAWAY_FRAME && is_68020()) {
        const u16 new_sr = pop<u16>();
        sp() += 6;
        set_sr(new_sr);
        format = frame_format();
    }

    if (format == NORMAL_FRAME)
        resume(2);
    else if (format == INSTRUCTION_FRAME && is_68020())
        resume(6);
    else if (format == THROWAWAY_FRAME && is_68020())
        cpu.pc = cpu.ppc; // the instruction starts over, so that an endless chain of them lets the slice end
    else
        refuse(FORMAT_ERROR); // which stacks the RTE's own address, as the chips do, not the address after it
}

void stop(u32) {
    if (!may_run_privileged()) return;
    cpu.stopped = true;
    set_sr(fetch_word());
    poll_interrupts();
    if (cpu.stopped || is_generic())
        spend_slice();
    else if (!cpu.halted)
        charge(-instruction_cycles());
}

/// RESET ends a slice whose count it uses up, as every other instruction does, and the instruction after it runs at the
/// next slice, once the devices that the reset restarted have had their time. The documented dedicated core goes on
/// with the next instruction without looking at the count, so that its slice runs past its end by that instruction.
void reset_devices(u32) {
    if (may_run_privileged() && cpu.reset_callback) cpu.reset_callback();
}

// Bounds

/// CHK. Only N is defined, and only when it traps; each core has its own idea of the other flags.
struct Check {
    template <class T, Access access> static void run(u32 opcode) {
        const Signed<T> bound = read_source<T, access>(opcode);
        const Signed<T> value = dx(opcode);
        if (is_generic()) {
            cpu.zero = value == 0;
            cpu.overflow = cpu.carry = false;
        }
        if (value >= 0 && value <= bound) return;
        cpu.negative = value < 0;
        if (value >= 0) cpu.overflow = false;
        trap(OUT_OF_BOUNDS);
    }
};

/// CMP2 and CHK2. The range runs upwards from the lower bound and may wrap, so it serves signed and unsigned values, as
/// on the chip: -5 lies within -10 to 10 in a long compare too, and $80 within $10 to $F0 in a byte compare of a data
/// register, where a rule that compared a long unsigned and a data register's byte signed would put both outside. An
/// address register is compared whole, with its bounds sign-extended.
template <class T> void check_range(u32 opcode) {
    const u32 word = fetch_word();
    const bool is_address_register = bit(word, 15), traps = bit(word, 11);
    const u32 address = effective_address(opcode);
    const auto reader = is_pc_relative(opcode) ? read_program<T> : read<T>;
    const u32 lower = extended(reader(address));
    const u32 upper = extended(reader(address + sizeof(T)));

    const u32 compared_bits = is_address_register ? ~0u : low_mask(WIDTH<T>);
    const u32 distance = (general_register(word) - lower) & compared_bits;
    const u32 length = (upper - lower) & compared_bits;
    cpu.zero = distance == 0 || distance == length;
    cpu.carry = distance > length;
    if (cpu.carry && traps) trap(OUT_OF_BOUNDS);
}

// Locks. An extension word names the register to compare with in bits 2-0, and the one to store in bits 8-6.

constexpr int SWAP_CYCLES = 3;

template <class T> void compare_and_swap(u32 opcode) {
    const u32 word = fetch_word();
    const Destination<T, Access::any> operand(opcode);
    const T value = operand.get();
    compare<T>(value, data_register(word));
    if (!cpu.zero) return set_low<T>(data_register(word), value);
    charge(SWAP_CYCLES);
    operand.set(data_register(word >> 6));
}

template <class T> void compare_and_swap_two(u32) {
    const u32 first = fetch_word(), second = fetch_word();
    const T first_value = read<T>(general_register(first)), second_value = read<T>(general_register(second));
    compare<T>(first_value, data_register(first));
    if (cpu.zero) compare<T>(second_value, data_register(second));

    if (cpu.zero) {
        charge(SWAP_CYCLES);
        write<T>(general_register(first), data_register(first >> 6));
        write<T>(general_register(second), data_register(second >> 6));
    } else {
        // As on the chip, a register named twice ends with the first operand, and a word goes into the low word
        // alone, whether the address came from a data or an address register: Dc1 and Dc2 are data registers.
        set_low<T>(data_register(second), second_value);
        set_low<T>(data_register(first), first_value);
    }
}

/// Bit 6 tells SR from CCR.
template <class Operation>
constexpr Picker to_status = by_field<6, only<combine_with_ccr<Operation>>, only<combine_with_sr<Operation>>>;

constexpr Picker moves = by_size<MoveInSpace>;
constexpr Picker cmp2_chk2 = by_field<9, only<check_range<u8>>, only<check_range<u16>>, only<check_range<u32>>>;

using namespace ea;

// clang-format off
constexpr Form forms[] = {
    {"0100 0100 11......", DATA,         of_size<MoveToCcr, u16>,         { 12,  12,  12,   4}},
    {"0100 0110 11......", DATA,         of_size<MoveToSr, u16>,          { 12,  12,  12,   8}},
    {"0100 0010 11......", DN,           of_size<MoveFromCcr, u16>,       {  6,  NO,   4,   4}},
    {"0100 0010 11......", MEMORY,       of_size<MoveFromCcr, u16>,       {  8,  NO,   8,   4}},
    {"0100 0000 11......", DN,           of_size<MoveFromSr, u16>,        {  6,   6,   4,   8}},
    {"0100 0000 11......", MEMORY,       of_size<MoveFromSr, u16>,        {  8,   8,   8,   8}},
    {"0000 0000 0.111100", NONE,         to_status<Or>,                   { 20,  20,  16,  12}},
    {"0000 0010 0.111100", NONE,         to_status<And>,                  { 20,  20,  16,  12}},
    {"0000 1010 0.111100", NONE,         to_status<Eor>,                  { 20,  20,  16,  12}},

    {"0100 1110 0110....", NONE,         only<move_usp>,                  {  4,   4,   6,   2}},
    {"0100 1110 01111010", NONE,         only<move_control>,              {  4,  NO,  12,   6}},
    {"0100 1110 01111011", NONE,         only<move_control>,              {  4,  NO,  10,  12}},
    {"0000 1110 ss......", MEMORY,       moves,                           { NO,  NO,  18,   5}, {NO, NO, 20, 5}},
    {"0000 1110 ss......", AT_AN | POST, moves,                           { NO,  NO,  14,   5}, {NO, NO, 14, 5}},
    {"0000 1110 ss......", PRE,          moves,                           { NO,  NO,  14,   5}, {NO, NO, 18, 5}},
    {"0000 1110 ss......", INDEX,        moves,                           { NO,  NO,  20,   5}, {NO, NO, 22, 5}},

    {"0100 1110 0100....", NONE,         only<trap_by_number>,            {  0,   4,   4,   4}},
    {"0100 1110 01110110", NONE,         only<trap_on_overflow>,          {  4,   4,   4,   4}},
    {"0100 1110 01110011", NONE,         only<return_from_exception>,     { 20,  20,  24,  20}},
    {"0100 1110 01110010", NONE,         only<stop>,                      {  4,   4,   4,   8}},
    {"0100 1110 01110000", NONE,         only<reset_devices>,             {132, 132, 130, 518}},
    {"1010 .... ........", NONE,         only<unimplemented<LINE_1010>>,  {  0,   0,   0,   0}},
    // With no coprocessor attached, the 68020's coprocessor instructions take this exception too, as the chip's do,
    // rather than passing as instructions that do nothing.
    {"1111 .... ........", NONE,         only<unimplemented<LINE_1111>>,  {  0,   0,   0,   0}},

    {"0100 ...1 10......", DATA,         of_size<Check, u16>,             { 10,  10,   8,   8}},
    {"0100 ...1 00......", DATA,         of_size<Check, u32>,             on_68020(8), &long_times},
    {"0000 00.0 11......", CONTROL,      cmp2_chk2,                       on_68020(18)},
    {"0000 0100 11......", CONTROL,      cmp2_chk2,                       on_68020(18)},
    {"0000 00.0 11......", PC_INDEX,     cmp2_chk2,                       on_68020(16)},
    {"0000 0100 11......", PC_INDEX,     cmp2_chk2,                       on_68020(16)},

    {"0000 1010 11......", MEMORY,       only<compare_and_swap<u8>>,      on_68020(12)},
    {"0000 1100 11......", MEMORY,       only<compare_and_swap<u16>>,     on_68020(12)},
    {"0000 1110 11......", MEMORY,       only<compare_and_swap<u32>>,     on_68020(12)},
    {"0000 1100 11111100", NONE,         only<compare_and_swap_two<u16>>, on_68020(12)},
    {"0000 1110 11111100", NONE,         only<compare_and_swap_two<u32>>, on_68020(12)},
};
// clang-format on

} // namespace

constinit const std::span<const Form> system_forms = forms;

} // namespace m68000
