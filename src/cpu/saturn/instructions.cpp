// Decodes and runs the Saturn's instructions. A selector that means nothing ends its instruction without effect.
#include "cpu/saturn/fields.h"

#include <algorithm>
#include <utility>

namespace saturn {
namespace {

constexpr int BUS_CYCLES = 3, JUMP_CYCLES = 10, INTERRUPT_CYCLES = 7;
constexpr u32 INTERRUPT_ADDRESS = 0x0000F;

// Memory. Values of several nibbles have their lowest first.

u8 fetch_byte() {
    spend(BUS_CYCLES);
    // PC wraps around only when it has left the window, which cannot reach beyond the last address.
    const OpcodeWindow& window = active_bus.window;
    if (window.holds(cpu.pc)) [[likely]]
        return window.opcodes[cpu.pc++ - window.start];
    cpu.pc &= ADDRESS_MASK;
    return cpu_fetch_op(cpu.pc++);
}

/// A byte above 15, which no nibble memory holds, would lead a selector outside the decoder's tables: only an opcode
/// is taken whole (and then does nothing), the nibbles after it keep their low four bits.
int fetch() { return fetch_byte() & 15; }

u32 fetch_value(int count) {
    u32 value = 0;
    const OpcodeWindow& window = active_bus.window;
    if (window.holds(cpu.pc, count)) [[likely]] {
        const u8* nibbles = window.opcodes + (cpu.pc - window.start);
#pragma GCC unroll 5
        for (int nibble = 0; nibble < count; ++nibble) value |= (nibbles[nibble] & 15u) << 4 * nibble;
        cpu.pc += count;
        spend(count * BUS_CYCLES);
        return value;
    }
    for (int nibble = 0; nibble < count; ++nibble) value |= fetch() << 4 * nibble;
    return value;
}

u64 read(u32 start, int count) {
    u64 value = 0;
    for (int nibble = 0; nibble < count; ++nibble) {
        const u32 address = (start + nibble) & ADDRESS_MASK;
        spend(BUS_CYCLES);
        const u8 data = cpu_readmem20(address);
        if (cpu.config->crc) cpu.config->crc(address, data);
        value |= u64{data & 15u} << 4 * nibble;
    }
    return value;
}

void write(u32 start, int count, u64 value) {
    for (int nibble = 0; nibble < count; ++nibble) {
        spend(BUS_CYCLES);
        cpu_writemem20(start + nibble, value >> 4 * nibble & 15);
    }
}

u64& a_or_c(bool is_c) { return cpu.working[is_c ? C : A]; }
u32 address_in(u64 reg) { return reg & ADDRESS_MASK; }

// Jumps and the return stack

void jump(u32 target) {
    cpu.pc = target & ADDRESS_MASK;
    cpu_change_pc(cpu.pc);
}

void push(u32 address) {
    std::shift_right(cpu.return_stack.begin(), cpu.return_stack.end(), 1);
    cpu.return_stack.front() = address;
    ++cpu.depth;
}

u32 pop() {
    const u32 address = cpu.return_stack.front();
    std::shift_left(cpu.return_stack.begin(), cpu.return_stack.end(), 1);
    cpu.return_stack.back() = 0;
    --cpu.depth;
    return address;
}

void call(u32 target) {
    push(address_in(cpu.pc));
    jump(target);
}

/// An offset whose lowest nibble has been fetched already.
s32 rest_of_offset(int lowest, int count) { return sign_extend(lowest | fetch_value(count - 1) << 4, 4 * count); }

/// A jump counts from the start of its offset, a call from the end.
void jump_relative(int count, int lowest) {
    const u32 origin = cpu.pc - 1;
    jump(origin + rest_of_offset(lowest, count));
    spend(JUMP_CYCLES);
}

void call_relative(int count, int lowest) {
    const s32 offset = rest_of_offset(lowest, count);
    call(cpu.pc + offset);
}

/// From the start of the offset. One of 0 stands for a return.
void branch(bool taken, int jump_cycles, u32 origin, s32 offset) {
    if (!taken) return;
    if (offset != 0) spend(jump_cycles);
    jump(offset != 0 ? origin + offset : pop());
}

void branch_if(bool taken, int lowest) {
    const u32 origin = cpu.pc - 1;
    branch(taken, JUMP_CYCLES, origin, rest_of_offset(lowest, 2));
}

/// The GOYES or RTNYES that ends every test.
void conclude_test(bool outcome) {
    cpu.carry = outcome;
    const u32 origin = cpu.pc;
    branch(outcome, 0, origin, sign_extend(fetch_value(2), 8));
}

// Lists of sixteen operations. The low two bits of the selector name a working register, which implies a partner.

struct Selection {
    explicit Selection(int selector)
        : variant(selector >> 2), reg(cpu.working[selector & 3]), partner(cpu.working[partners[selector & 3]]) {}

    static constexpr WorkingRegister partners[] = {B, C, A, C};
    int variant;
    u64& reg;
    u64& partner;
};

void add_list(Field field, int selector) {
    switch (const auto [variant, reg, partner] = Selection(selector); variant) {
    case 0: return sum<+1>(reg, reg, partner, field);
    case 1: return sum<+1>(reg, reg, reg, field);
    case 2: return sum<+1>(partner, partner, reg, field);
    case 3: return count_by<-1>(reg, field, 1, radix());
    }
}

void subtract_list(Field field, int selector) {
    switch (const auto [variant, reg, partner] = Selection(selector); variant) {
    case 0: return sum<-1>(reg, reg, partner, field);
    case 1: return count_by<+1>(reg, field, 1, radix());
    case 2: return sum<-1>(partner, partner, reg, field);
    case 3: return sum<-1>(reg, partner, reg, field);
    }
}

void move_list(Field field, int selector) {
    switch (const auto [variant, reg, partner] = Selection(selector); variant) {
    case 0: return assign(reg, field, 0);
    case 1: return copy(reg, partner, field);
    case 2: return copy(partner, reg, field);
    case 3: return exchange(reg, partner, field);
    }
}

void shift_list(Field field, int selector) {
    switch (const auto [variant, reg, partner] = Selection(selector); variant) {
    case 0: return assign(reg, field, field.of(reg) << 4);
    case 1: return shift_nibble_right(reg, field);
    // r=-r is 0 - r, and its carry is that subtraction's borrow: set when the field was not 0, where the documented
    // carry is set when the field was 0. No program or trace at hand tells the two apart, and the borrow keeps r=-r in
    // step with r=s-r on an s of 0, so it stays.
    case 2: return sum<-1>(reg, 0, reg, field);
    case 3: return invert(reg, field);
    }
}

void logic_list(Field field, int selector) {
    const auto [variant, reg, partner] = Selection(selector);
    copy(bit(variant, 0) ? partner : reg, bit(variant, 1) ? reg | partner : reg & partner, field);
}

/// Equal and unequal to the partner, then to zero.
void equality_list(Field field, int selector) {
    const auto [variant, reg, partner] = Selection(selector);
    conclude_test(equal(reg, bit(variant, 1) ? 0 : partner, field) != bit(variant, 0));
}

/// Greater, less, not less and not greater.
void order_list(Field field, int selector) {
    const auto [variant, reg, partner] = Selection(selector);
    const bool outcome = variant == 1 || variant == 2 ? less(reg, partner, field) : less(partner, reg, field);
    conclude_test(outcome != bit(variant, 1));
}

/// Bit 3 of the field's code chooses between two lists.
template <auto first_list, auto second_list> void either_list(int code) {
    (bit(code, 3) ? second_list : first_list)(field(code & 7), fetch());
}

// Group 0

void step_p(int step) {
    cpu.carry = bit(cpu.p + step, 4);
    cpu.p = (cpu.p + step) & 15;
}

/// Sets the twelve status bits that belong to programs, and returns what they were. CLRST clears those twelve too and
/// keeps bits 12 to 15, as ST=C does, where the documented CLRST clears all 16; no program or trace at hand settles
/// which, and the top four are the system's own flags, so they are kept.
u64 exchange_status(u64 value) {
    return FIELD_X.of(std::exchange(cpu.st, (cpu.st & ~FIELD_X.mask) | FIELD_X.of(value)));
}

[[gnu::noinline, gnu::flatten]] void group_0(int selector) {
    u64& c = cpu.working[C];
    switch (selector) {
    case 0x0: cpu.hst |= MODULE_MISSING; return jump(pop());
    case 0x1:
    case 0xF: return jump(pop());
    case 0x2:
    case 0x3: cpu.carry = selector == 0x2; return jump(pop());
    case 0x4:
    case 0x5: cpu.decimal = selector == 0x5; return;
    case 0x6: return push(address_in(c));
    case 0x7: return FIELD_A.set(c, pop());
    case 0x8: exchange_status(0); return;
    case 0x9: return FIELD_X.set(c, cpu.st);
    case 0xA: exchange_status(c); return;
    case 0xB: return FIELD_X.set(c, exchange_status(c));
    case 0xC: return step_p(+1);
    case 0xD: return step_p(-1);
    case 0xE:
        if (const auto field = any_field(fetch())) logic_list(*field, fetch());
    }
}

// Group 1

/// Stores to, loads from or exchanges with a scratch register, for a `direction` of 0, 1 or 2.
void with_scratch(int direction, Field field) {
    const int selector = fetch();
    const std::size_t number = selector & 7;
    if (number >= cpu.scratch.size()) return;
    u64 &reg = a_or_c(bit(selector, 3)), &scratch = cpu.scratch[number];
    if (direction == 0) copy(scratch, reg, field);
    if (direction == 1) copy(reg, scratch, field);
    if (direction == 2) exchange(reg, scratch, field);
}

void set_pointer(u32& pointer, Field field, u64 value) { pointer = (pointer & ~field.mask) | field.of(value); }

// In the selectors of the next two, bit 0 names the pointer and bit 2 the register.

void move_to_pointer(int selector) {
    u32& pointer = cpu.pointers[selector & 1];
    u64& reg = a_or_c(bit(selector, 2));
    const Field field = bit(selector, 3) ? LOW_FOUR : FIELD_A;
    const u32 before = pointer;
    set_pointer(pointer, field, reg);
    if (bit(selector, 1)) field.set(reg, before);
}

void transfer_data(int selector, Field field) {
    const u32 address = cpu.pointers[selector & 1];
    u64& reg = a_or_c(bit(selector, 2));
    if (bit(selector, 1))
        field.set(reg, read(address, field.count));
    else
        write(address, field.count, field.of(reg));
    spend_on_nibbles(field.count);
}

void transfer_short_form(int selector) { transfer_data(selector, bit(selector, 3) ? FIELD_B : FIELD_A); }

void transfer_long_form(int selector) {
    const int code = fetch();
    if (bit(selector, 3))
        transfer_data(selector, Field(0, code + 1));
    else if (code < 8)
        transfer_data(selector, field(code));
}

/// Addresses are hexadecimal in either mode.
u32 offset_address(u32 address, int distance) {
    cpu.carry = address + distance > ADDRESS_MASK;
    return (address + distance) & ADDRESS_MASK;
}

void step_pointer(u32& pointer, int sign) { pointer = offset_address(pointer, sign * (fetch() + 1)); }
void load_pointer(u32& pointer, int count) { set_pointer(pointer, Field(0, count), fetch_value(count)); }

[[gnu::noinline, gnu::flatten]] void group_1(int selector) {
    auto& [d0, d1] = cpu.pointers;
    switch (selector) {
    case 0x0:
    case 0x1:
    case 0x2: return with_scratch(selector, FIELD_W);
    case 0x3: return move_to_pointer(fetch());
    case 0x4: return transfer_short_form(fetch());
    case 0x5: return transfer_long_form(fetch());
    case 0x6: return step_pointer(d0, +1);
    case 0x7: return step_pointer(d1, +1);
    case 0x8: return step_pointer(d0, -1);
    case 0x9: return load_pointer(d0, 2);
    case 0xA: return load_pointer(d0, 4);
    case 0xB: return load_pointer(d0, 5);
    case 0xC: return step_pointer(d1, -1);
    case 0xD: return load_pointer(d1, 2);
    case 0xE: return load_pointer(d1, 4);
    case 0xF: return load_pointer(d1, 5);
    }
}

// Group 8

/// From nibble P upward, and around.
void load_constant(u64& reg, int last) {
    for (int nibble = 0; nibble <= last; ++nibble) nibble_at((cpu.p + nibble) & 15).set(reg, fetch());
}

template <typename Word> void change_bit(Word& word, bool on) { set_bits(word, Word{1} << fetch(), on); }
void test_bit(u64 word, bool wanted) { conclude_test(bit(word, fetch()) == wanted); }

/// INTON, INTOFF, RSI and the bus commands have no effect.
void group_808() {
    const int selector = fetch();
    u64& reg = a_or_c(selector >= 0x8);
    // clang-format off
    switch (selector) {
    case 0x1: fetch(); return;
    case 0x2: return load_constant(reg, fetch());
    case 0x4: case 0x5: case 0x8: case 0x9: return change_bit(reg, bit(selector, 0));
    case 0x6: case 0x7: case 0xA: case 0xB: return test_bit(reg, bit(selector, 0));
    case 0xC: case 0xE: return jump(read(address_in(a_or_c(selector == 0xE)), FIELD_A.count));
    }
    // clang-format on
}

template <typename Result, typename... Arguments>
Result ask_machine(Result (*routine)(Arguments...), std::type_identity_t<Arguments>... arguments) {
    return routine ? routine(arguments...) : Result();
}

void output(u16 value) {
    cpu.out = value;
    ask_machine(cpu.config->out, value);
}

void exchange_p(u64& reg, Field nibble) { nibble.set(reg, std::exchange(cpu.p, nibble.of(reg))); }

/// SHUTDN, BUSCC and SREQ? have no effect.
[[gnu::noinline, gnu::flatten]] void group_80() {
    const SaturnConfig& machine = *cpu.config;
    u64& c = cpu.working[C];
    switch (const int selector = fetch()) {
    case 0x0: return output((cpu.out & ~15) | (c & 15));
    case 0x1: return output(FIELD_X.of(c));
    case 0x2:
    case 0x3: return LOW_FOUR.set(a_or_c(selector == 0x3), ask_machine(machine.in));
    case 0x4: return ask_machine(machine.unconfig, address_in(c));
    case 0x5: return ask_machine(machine.config, address_in(c));
    case 0x6: return FIELD_A.set(c, ask_machine(machine.id));
    case 0x8: return group_808();
    case 0x9: return FIELD_A.set(c, offset_address(address_in(c), cpu.p + 1));
    case 0xA: return ask_machine(machine.reset);
    case 0xC: return nibble_at(fetch()).set(c, cpu.p);
    case 0xD: cpu.p = nibble_at(fetch()).of(c); return;
    case 0xF: return exchange_p(c, nibble_at(fetch()));
    }
}

/// Constants are hexadecimal in either mode.
void add_constant(u64& reg, Field field, bool subtracting) {
    (subtracting ? count_by<-1> : count_by<+1>)(reg, field, fetch() + 1, 16);
}

/// 818, 819 and 81A, which go on with a field and a further selector.
void with_any_field(int kind) {
    const std::optional<Field> field = any_field(fetch());
    if (!field) return;
    const int selector = fetch();
    u64& reg = cpu.working[selector & 3];
    if (kind == 0x8 && !bit(selector, 2)) add_constant(reg, *field, bit(selector, 3));
    if (kind == 0x9 && selector < 4) shift_bit_right(reg, *field);
    if (kind == 0xA && selector < 3) with_scratch(selector, *field);
}

void move_pc(int selector) {
    if (selector < 2 || selector > 7) return;
    u64& reg = a_or_c(bit(selector, 0));
    const u32 target = address_in(reg);
    if (bit(selector, 2)) FIELD_A.set(reg, cpu.pc);
    if (bit(selector, 1)) jump(target);
}

[[gnu::noinline, gnu::flatten]] void group_81() {
    const int selector = fetch();
    u64& reg = cpu.working[selector & 3];
    if (selector < 0x8) return rotate_nibble(reg, bit(selector, 2));
    if (selector < 0xB) return with_any_field(selector);
    if (selector == 0xB) return move_pc(fetch());
    shift_bit_right(reg, FIELD_W);
}

void group_8(int selector) {
    switch (selector) {
    case 0x0: return group_80();
    case 0x1: return group_81();
    case 0x2: cpu.hst &= ~fetch(); return;
    case 0x3: return conclude_test(!(cpu.hst & fetch()));
    case 0x4: return change_bit(cpu.st, false);
    case 0x5: return change_bit(cpu.st, true);
    case 0x6: return test_bit(cpu.st, false);
    case 0x7: return test_bit(cpu.st, true);
    case 0x8: return conclude_test(cpu.p != fetch());
    case 0x9: return conclude_test(cpu.p == fetch());
    case 0xA: return equality_list(FIELD_A, fetch());
    case 0xB: return order_list(FIELD_A, fetch());
    case 0xC: return jump_relative(4, fetch());
    case 0xD: jump(fetch_value(5)); return spend(JUMP_CYCLES);
    case 0xE: return call_relative(4, fetch());
    case 0xF: return call(fetch_value(5));
    }
}

/// Every instruction has at least two nibbles, which are fetched together. An opcode byte above 15 ends its
/// instruction at once.
void run_instruction() {
    const OpcodeWindow& window = active_bus.window;
    int opcode = 0, second = 0;
    if (window.holds(cpu.pc, 2)) [[likely]] {
        const u8* bytes = window.opcodes + (cpu.pc - window.start);
        opcode = bytes[0];
        if (opcode > 15) return (void)fetch_byte();
        second = bytes[1] & 15;
        cpu.pc += 2;
        spend(2 * BUS_CYCLES);
    } else {
        opcode = fetch_byte();
        if (opcode > 15) return;
        second = fetch();
    }
    switch (opcode) {
    case 0x0: return group_0(second);
    case 0x1: return group_1(second);
    case 0x2: cpu.p = second; return;
    case 0x3: return load_constant(cpu.working[C], second);
    case 0x4: return branch_if(cpu.carry, second);
    case 0x5: return branch_if(!cpu.carry, second);
    case 0x6: return jump_relative(3, second);
    case 0x7: return call_relative(3, second);
    case 0x8: return group_8(second);
    case 0x9: return either_list<equality_list, order_list>(second);
    case 0xA: return either_list<add_list, move_list>(second);
    case 0xB: return either_list<subtract_list, shift_list>(second);
    case 0xC: return add_list(FIELD_A, second);
    case 0xD: return move_list(FIELD_A, second);
    case 0xE: return subtract_list(FIELD_A, second);
    default: return shift_list(FIELD_A, second);
    }
}

[[gnu::noinline]] void take_interrupt() {
    enter_interrupt();
    activecpu_acknowledge_irq(0);
    cpu.interrupt_pending = false;
}

} // namespace

void enter_interrupt() {
    spend(INTERRUPT_CYCLES);
    call(INTERRUPT_ADDRESS);
}

[[gnu::flatten]] int saturn_execute(int cycles) {
    saturn_icount = cycles;
    cpu_change_pc(cpu.pc);
    cpu.previous_pc = cpu.pc; // the interrupted address, when an interrupt comes first
    if (cpu.interrupt_pending) [[unlikely]]
        take_interrupt();
    // An interrupt taken after an instruction leaves none pending before the next.
    run_instruction();
    if (cpu.interrupt_pending) [[unlikely]]
        take_interrupt();
    while (saturn_icount > 0) {
        cpu.previous_pc = cpu.pc;
        run_instruction();
        if (cpu.interrupt_pending) [[unlikely]]
            take_interrupt();
    }
    return cycles - saturn_icount;
}

} // namespace saturn
