// The instructions of the SC61860.
#include "base/log.h"
#include "core/page_cache.h"
#include "cpu/opcode_map.h"
#include "cpu/sc61860/context.h"

namespace sc61860 {
namespace {

// Fetches and runs the instructions of the SC61860 until the cycles of a slice are spent.
// `sc61860_execute` looks up each opcode in a table built at compile time, calls its routine and
// charges its fixed cost, while routines whose cost depends on a count or a condition charge the
// rest with `spend`. Many entries are templates put together from operand classes, which know how
// to read and write one place, and an operation, which sets the flags. They work on the shared
// `cpu` record, whose PC has already passed each byte that was fetched.
constexpr int UP = 1, DOWN = -1;

void spend(int cycles) { sc61860_icount -= cycles; }

u8 fetch() { return cpu_fetch_arg(cpu.pc++); }

u16 fetch_word() {
    // The high byte comes first in the code. It gets a statement of its own because C++ does not
    // fix the order in which two arguments are evaluated.
    const u8 high = fetch();
    return make_word(high, fetch());
}

// Operands

struct Immediate {
    static u8 get() { return fetch(); }
};

template <Place place> struct Register {
    static u8 get() { return cpu.ram[place]; }
    static void set(u8 value) { cpu.ram[place] = value; }
};
using Accumulator = Register<A>;

template <Pointer Context::*pointer> struct Address {
    static u8 get() { return cpu.*pointer; }
    // The conversion to Pointer drops bit 7, so 0xFF is stored as 0x7F.
    static void set(u8 value) { cpu.*pointer = value; }
};

// Those that blocks run through move on with `next`, which is told whether the block has ended.

template <Pointer Context::*pointer> struct InRam {
    static u8 get() { return cpu.ram[cpu.*pointer]; }
    static void set(u8 value) { cpu.ram[cpu.*pointer] = value; }
    // Steps after the last byte too: a block of four from 0x10 leaves the pointer at 0x14.
    static void next(bool) { (cpu.*pointer).step(UP); }
};
using AtP = InRam<&Context::p>;
using AtQ = InRam<&Context::q>;

struct AtDp {
    static u8 get() { return cached_read(cpu.dp); }
    static void set(u8 value) { cached_write(cpu.dp, value); }
    // DP moves between bytes but not after the last, so a block of four from 0x2000 leaves it at
    // 0x2003.
    static void next(bool ended) { cpu.dp += !ended; }
};

void set_pair(int low, u16 value) {
    cpu.ram[low] = low_byte(value);
    cpu.ram[low + 1] = high_byte(value);
}

// Memory at the address held in A (low) and B (high). It has no `set`, so it can serve as a source
// alone.
struct AtBa {
    static u8 get() { return cached_read(cpu.pair(A)); }
    static void next(bool ended) { set_pair(A, cpu.pair(A) + !ended); }
};

// Operations

u8 set_zero(u8 result) {
    // Carry is left as it was, which the logical operations rely on.
    cpu.zero = result == 0;
    return result;
}

// Bit 8 serves both directions. 0xF0 + 0x20 is 0x110, which gives 0x10 and a carry; 5 - 6 is -1,
// whose bit 8 is also set, which gives 0xFF and a borrow.
u8 set_flags(int result) {
    cpu.carry = bit(result, 8);
    return set_zero(low_byte(result));
}

u8 add(u8 left, u8 right) { return set_flags(left + right); }
u8 subtract(u8 left, u8 right) { return set_flags(left - right); }
u8 add_with_carry(u8 left, u8 right) { return set_flags(left + right + cpu.carry); }
u8 subtract_with_carry(u8 left, u8 right) { return set_flags(left - right - cpu.carry); }
u8 logical_and(u8 left, u8 right) { return set_zero(left & right); }
u8 logical_or(u8 left, u8 right) { return set_zero(left | right); }

/// Adds, or with a `sign` of -1 subtracts, two decimal digits and the carry.
template <int sign> u8 decimal(u8 left, u8 right) {
    // Carry goes in and out through `cpu.carry`, so the caller must set it before the first byte.
    // 0x27 + 0x15: 7 + 5 is 12, which leaves 2 and a carry, then 2 + 1 + 1 is 4, giving 0x42. In
    // 0x42 - 0x15, 2 - 5 is -3, which becomes 7 with a borrow, and 4 - 1 - 1 is 2.
    const auto digit = [](int left_digit, int right_digit) {
        const int result = left_digit + sign * (right_digit + cpu.carry);
        cpu.carry = sign > 0 ? result >= 10 : result < 0;
        return cpu.carry ? result - sign * 10 : result;
    };
    // The low digit must be finished first, since the high one takes its carry.
    const int low = digit(left & 15, right & 15);
    return low_byte(16 * digit(left >> 4, right >> 4) + low);
}

// Instructions on bytes

template <class To, class From> void move() { To::set(From::get()); }

template <class One, class Other> void exchange() {
    const u8 value = One::get();
    One::set(Other::get());
    Other::set(value);
}

template <auto operation, class To, class From> void modify() {
    // Reading the operand in its own statement fixes the order of the two reads, which matters
    // where one of them fetches from the code or reads memory.
    const u8 operand = From::get();
    To::set(operation(To::get(), operand));
}

// A `modify` that drops the result and keeps the flags, for comparisons and bit tests.
template <auto operation, class Left, class Right> void test() {
    const u8 operand = Right::get();
    operation(Left::get(), operand);
}

template <Place place, int step> void count() {
    // Counting also leaves Q pointing at the register. The flags are those of an addition: 0xFF
    // counted up gives 0 with carry and zero set.
    cpu.q = place;
    cpu.ram[place] = set_flags(cpu.ram[place] + step);
}

template <Place low, int step> void step_index() {
    // DP takes the stepped address, so `step_and_move` reaches memory after the step. X at 0x1000
    // stepped up leaves X and DP at 0x1001 and Q at XH; the flags do not change.
    cpu.dp = cpu.pair(low) + step;
    cpu.q = low + 1;
    set_pair(low, cpu.dp);
}

template <Place low, int step, class To, class From> void step_and_move() {
    step_index<low, step>();
    move<To, From>();
}

template <bool left> void rotate() {
    u8& a = cpu.ram[A];
    // A nine-bit rotation through carry: the old carry enters while the bit that leaves replaces
    // it. A of 0x81 with carry clear, rotated left, becomes 0x02 with carry set.
    const bool entering = std::exchange(cpu.carry, bit(a, left ? 7 : 0));
    a = left ? a << 1 | entering : a >> 1 | entering << 7;
}

template <bool carry> void set_carry() {
    cpu.carry = carry;
    cpu.zero = true;
}

template <auto operation> void with_ba() {
    // Adds or subtracts BA at P and P + 1, low byte first. Carry starts clear so that the first
    // byte takes none, and then links the two: 0x00FF plus 0x0001 gives 0x00, then 0 + 0 + 1.
    cpu.carry = false;
    modify<operation, AtP, Accumulator>();
    const bool low_is_zero = cpu.zero;
    cpu.p.step(UP);
    modify<operation, AtP, Register<B>>();
    // Zero must stand for all 16 bits, but the second operation has replaced what the first one
    // set. P stays on the high byte.
    cpu.zero &= low_is_zero;
}

// Instructions on blocks, which are one byte longer than their count register says

template <Place counter, class Other, auto transfer, int cycles_per_byte> void transfer_block() {
    // The count is copied before the first byte, so a block that overwrites its own counter keeps
    // its length. A counter of 0 still moves one byte.
    for (int left = cpu.ram[counter]; left >= 0; --left) {
        transfer();
        AtP::next(left == 0);
        Other::next(left == 0);
        spend(cycles_per_byte);
    }
}

template <Place counter, class From, int cycles_per_byte> void move_block() {
    transfer_block<counter, From, move<AtP, From>, cycles_per_byte>();
}

template <Place counter, class Other, int cycles_per_byte> void exchange_block() {
    transfer_block<counter, Other, exchange<AtP, Other>, cycles_per_byte>();
}

/// Runs P through a block, and replaces each byte. The block may take in I itself.
void change_block(int direction, int cycles_per_byte, auto change) {
    for (int done = 0; done <= cpu.ram[I]; ++done) {
        // `step` returns the old address, so P ends one place beyond the block in the direction of
        // travel, wrapping within seven bits.
        u8& byte = cpu.ram[cpu.p.step(direction)];
        byte = change(byte);
        spend(cycles_per_byte);
    }
}

void fill_ram() {
    change_block(UP, 1, [](u8) { return cpu.ram[A]; });
}

void fill_memory() {
    for (int left = cpu.ram[I]; left >= 0; --left) {
        move<AtDp, Accumulator>();
        AtDp::next(left == 0);
        spend(3);
    }
}

void shift_digits_right() {
    u8 previous = 0;
    // Each byte takes its high digit from the low digit of the byte before it, as that was before
    // the shift. 0x12 0x34 becomes 0x01 0x23, and the 4 is lost.
    change_block(UP, 1, [&](u8 byte) { return std::exchange(previous, byte) << 4 | byte >> 4; });
}

void shift_digits_left() {
    u8 previous = 0;
    // Runs from the last byte down, so that each takes the high digit of its neighbour above: 0x12
    // 0x34 becomes 0x23 0x40.
    change_block(DOWN, 1, [&](u8 byte) { return byte << 4 | std::exchange(previous, byte) >> 4; });
}

void decimal_block(auto operation, auto next_operand) {
    // P starts at the lowest digits, which have the highest address, and the carry passes from
    // byte to byte. Zero begins set and survives if every result is 0.
    cpu.carry = false;
    cpu.zero = true;
    change_block(DOWN, 3, [&](u8 byte) {
        const u8 result = operation(byte, next_operand());
        cpu.zero &= result == 0;
        return result;
    });
}

template <int sign> void decimal_with_a() {
    u8 operand = cpu.ram[A];
    // A joins in at the first byte alone; after it the operand is 0 and just the carry travels on.
    // 0x01 0x99 plus 0x01 gives 0x02 0x00.
    decimal_block(decimal<sign>, [&] { return std::exchange(operand, 0); });
}

template <int sign> void decimal_with_block() {
    decimal_block(decimal<sign>, [] { return cpu.ram[cpu.q.step(DOWN)]; });
    // One step more than the bytes need: after four bytes Q is five lower, while P is four lower.
    cpu.q.step(DOWN);
}

// The stack, jumps and calls

void push(u8 value) {
    // R points at the last byte pushed, so it moves before the write, and `pop` moves it after the
    // read.
    cpu.r.step(DOWN);
    cpu.ram[cpu.r] = value;
}

u8 pop() { return cpu.ram[cpu.r.step(UP)]; }

void push_word(u16 value) {
    // The high byte goes first, so `return_from_call` gets the low one back first.
    push(high_byte(value));
    push(low_byte(value));
}

void jump(u16 target) {
    cpu.pc = target;
    cpu_change_pc(target);
}

void call(u16 target) {
    // The argument was fetched before this runs, so PC is the instruction after the call.
    push_word(cpu.pc);
    jump(target);
}

void return_from_call() {
    const u8 low = pop();
    jump(make_word(pop(), low));
}

bool always() { return true; }
template <bool wanted> bool zero_is() { return cpu.zero == wanted; }
template <bool wanted> bool carry_is() { return cpu.carry == wanted; }

template <auto holds> void jump_if() {
    // The target is fetched even when the condition fails, since PC must pass its two bytes.
    const u16 target = fetch_word();
    if (holds()) jump(target);
}

template <auto holds, int direction> void branch_if() {
    // Distances count from the distance byte itself, not from the next instruction. With the
    // opcode at 0x100 and a distance of 5, UP reaches 0x106 and DOWN 0xFC.
    const u16 origin = cpu.pc;
    const u8 distance = fetch();
    if (!holds()) return;
    jump(origin + direction * distance);
    spend(3);
}

/// The count is on the stack, and leaves it when it runs out.
void loop() {
    // Ends when the count goes below 0, so a count of 2 branches back twice and falls through the
    // third time. `pop` leaves carry alone, and `branch_if` still sees the borrow.
    cpu.ram[cpu.r] = subtract(cpu.ram[cpu.r], 1);
    if (cpu.carry) pop();
    branch_if<carry_is<false>, DOWN>();
}

void prepare_table_jump() {
    cpu.case_count = fetch();
    // This is the return address for whichever case `table_jump` picks, as that jumps without
    // pushing one.
    push_word(fetch_word());
}

void table_jump() {
    for (int entry = 0; entry < cpu.case_count; ++entry) {
        // An entry is a value and a two-byte target. Both are fetched before the comparison, so
        // that PC stays in step with the table.
        const u8 value = fetch();
        const u16 target = fetch_word();
        if (value != cpu.ram[A]) continue;
        cpu.zero = true;
        return jump(target);
    }
    // The default target follows the last entry, and is taken at once when the count is 0. Zero is
    // not touched on this way out.
    jump(fetch_word());
}

// Ports and test inputs

template <typename Level> Level sense(Level (*routine)()) { return routine ? routine() : Level{}; }

template <auto routine> void input() { cpu.ram[A] = set_zero(sense(cpu.config->*routine)); }

template <Place port, auto routine> void output() {
    // Q moves to the port even when the machine gave no routine for it.
    cpu.q = port;
    if (cpu.config->*routine) (cpu.config->*routine)(cpu.ram[port]);
}

void test_inputs() {
    const Sc61860Config& config = *cpu.config;
    // The operand is a mask: bit 0 is the 512 ms flag, bit 1 the 2 ms flag, bit 3 break, bit 6
    // reset and bit 7 X. With a mask of 0x08 and the break key held the result is 8, so zero is
    // cleared.
    logical_and(fetch(), cpu.flag_512ms | cpu.flag_2ms << 1 | sense(config.brk) << 3 | sense(config.reset) << 6 |
                             sense(config.x) << 7);
}

/// Counts at P while the X input keeps its level.
template <bool level> void poll_x() {
    cpu.zero = level;
    if (!cpu.config->x) return;
    // Zero holds the last level seen and starts as the wanted one, so at least one pass is made.
    // The byte at P counts in seven bits, from 0x7F to 0.
    for (int done = 0; done <= cpu.ram[I] && cpu.zero == level; ++done) {
        AtP::set((AtP::get() + 1) & 0x7F);
        cpu.zero = cpu.config->x();
        spend(4);
    }
}

// The opcode map

void illegal() { logerror("sc61860 illegal opcode at %.4x %.2x\n", cpu.previous_pc, cpu.opcode); }

/// An opcode that is no instruction costs 2 cycles, as the shortest do: free, memory full of them would keep one
/// slice running for ever.
struct Instruction {
    void (*run)() = illegal;
    int cycles = 2; ///< without those that depend on a count or a condition
};

using Map = OpcodeMap<Instruction>;

constexpr void define_moves(Map& map) {
    using P = Address<&Context::p>;
    using Q = Address<&Context::q>;
    using R = Address<&Context::r>;
    map[0x00] = {move<Register<I>, Immediate>, 4};
    map[0x01] = {move<Register<J>, Immediate>, 4};
    map[0x02] = {move<Accumulator, Immediate>, 4};
    map[0x03] = {move<Register<B>, Immediate>, 4};
    map[0x04] = {step_index<XL, UP>, 6};
    map[0x05] = {step_index<XL, DOWN>, 6};
    map[0x06] = {step_index<YL, UP>, 6};
    map[0x07] = {step_index<YL, DOWN>, 6};
    map[0x10] = {[] { cpu.dp = fetch_word(); }, 8};
    map[0x11] = {[] { set_low_byte(cpu.dp, fetch()); }, 5};
    map[0x12] = {move<P, Immediate>, 4};
    map[0x13] = {move<Q, Immediate>, 4};
    map[0x20] = {move<Accumulator, P>, 2};
    map[0x21] = {move<Accumulator, Q>, 2};
    map[0x22] = {move<Accumulator, R>, 2};
    map[0x24] = {step_and_move<XL, UP, Accumulator, AtDp>, 7};
    map[0x25] = {step_and_move<XL, DOWN, Accumulator, AtDp>, 7};
    map[0x26] = {step_and_move<YL, UP, AtDp, Accumulator>, 7};
    map[0x27] = {step_and_move<YL, DOWN, AtDp, Accumulator>, 7};
    map[0x30] = {move<P, Accumulator>, 2};
    map[0x31] = {move<Q, Accumulator>, 2};
    map[0x32] = {move<R, Accumulator>, 2};
    map[0x34] = {[] { push(cpu.ram[A]); }, 3};
    map[0x50] = {[] { cpu.p.step(UP); }, 2};
    map[0x51] = {[] { cpu.p.step(DOWN); }, 2};
    map[0x52] = {move<AtDp, Accumulator>, 2};
    map[0x53] = {move<AtDp, AtP>, 2};
    map[0x54] = map[0x56] = {move<AtP, Immediate>, 3};
    map[0x55] = {move<AtP, AtDp>, 3};
    map[0x57] = {move<Accumulator, AtDp>, 3};
    map[0x58] = {[] { cpu.ram[A] = std::rotl(cpu.ram[A], 4); }, 2};
    map[0x59] = {move<Accumulator, AtP>, 2};
    map[0x5B] = {[] { cpu.ram[A] = pop(); }, 2};
    // The low six bits of the opcode are the new P: 0x9C sets it to 0x1C. The routine reads them
    // from `cpu.opcode`, as a plain function pointer cannot carry a value.
    for (int opcode = 0x80; opcode <= 0xBF; ++opcode) map[opcode] = {[] { cpu.p = cpu.opcode & 0x3F; }, 2};
    map[0xD8] = {[] { cpu.ram[cpu.r] = 0; }, 2};
    map[0xDA] = {exchange<Accumulator, Register<B>>, 3};
    map[0xDB] = {exchange<Accumulator, AtP>, 3};
}

template <Place place> constexpr void define_counts(Map& map, int opcode) {
    map[opcode] = {count<place, UP>, 4};
    map[opcode + 1] = {count<place, DOWN>, 4};
}

template <class Operand> constexpr void define_logic(Map& map, int opcode, int cycles) {
    map[opcode] = {modify<logical_and, Operand, Immediate>, cycles};
    map[opcode + 1] = {modify<logical_or, Operand, Immediate>, cycles};
    map[opcode + 2] = {test<logical_and, Operand, Immediate>, cycles};
}

constexpr void define_arithmetic(Map& map) {
    define_counts<I>(map, 0x40);
    define_counts<A>(map, 0x42);
    define_counts<K>(map, 0x48);
    define_counts<V>(map, 0x4A);
    define_counts<J>(map, 0xC0);
    define_counts<B>(map, 0xC2);
    define_counts<L>(map, 0xC8);
    define_counts<W>(map, 0xCA);
    define_logic<AtP>(map, 0x60, 4);
    define_logic<Accumulator>(map, 0x64, 4);
    define_logic<AtDp>(map, 0xD4, 6);
    map[0x14] = {with_ba<add_with_carry>, 5};
    map[0x15] = {with_ba<subtract_with_carry>, 5};
    map[0x44] = {modify<add, AtP, Accumulator>, 3};
    map[0x45] = {modify<subtract, AtP, Accumulator>, 3};
    map[0x46] = {modify<logical_and, AtP, Accumulator>, 3};
    map[0x47] = {modify<logical_or, AtP, Accumulator>, 3};
    map[0x5A] = {rotate<true>, 2};
    map[0x63] = {test<subtract, AtP, Immediate>, 4};
    map[0x67] = {test<subtract, Accumulator, Immediate>, 4};
    map[0x70] = {modify<add, AtP, Immediate>, 4};
    map[0x71] = {modify<subtract, AtP, Immediate>, 4};
    map[0x74] = {modify<add, Accumulator, Immediate>, 4};
    map[0x75] = {modify<subtract, Accumulator, Immediate>, 4};
    map[0xC4] = {modify<add_with_carry, AtP, Accumulator>, 3};
    map[0xC5] = {modify<subtract_with_carry, AtP, Accumulator>, 3};
    map[0xC7] = {test<subtract, AtP, Accumulator>, 3};
    map[0xD0] = {set_carry<true>, 2};
    map[0xD1] = {set_carry<false>, 4};
    map[0xD2] = {rotate<false>, 2};
}

constexpr void define_blocks(Map& map) {
    map[0x08] = {move_block<I, AtQ, 2>, 0};
    map[0x09] = {exchange_block<I, AtQ, 3>, 0};
    map[0x0A] = {move_block<J, AtQ, 2>, 0};
    map[0x0B] = {exchange_block<J, AtQ, 3>, 0};
    map[0x0C] = {decimal_with_a<+1>, 7};
    map[0x0D] = {decimal_with_a<-1>, 7};
    map[0x0E] = {decimal_with_block<+1>, 7};
    map[0x0F] = {decimal_with_block<-1>, 7};
    map[0x18] = {move_block<I, AtDp, 4>, 0};
    map[0x19] = {exchange_block<I, AtDp, 6>, 0};
    map[0x1A] = {move_block<J, AtDp, 4>, 0};
    map[0x1B] = {exchange_block<J, AtDp, 6>, 0};
    map[0x1C] = {shift_digits_right, 5};
    map[0x1D] = {shift_digits_left, 5};
    map[0x1E] = {fill_ram, 5};
    map[0x1F] = {fill_memory, 4};
    map[0x35] = {move_block<I, AtBa, 4>, 0};
}

template <auto holds> constexpr void define_condition(Map& map, int relative, int absolute) {
    map[relative] = {branch_if<holds, UP>, 4};
    map[relative + 1] = {branch_if<holds, DOWN>, 4};
    map[absolute] = {jump_if<holds>, 6};
}

constexpr void define_control(Map& map) {
    define_condition<always>(map, 0x2C, 0x79);
    define_condition<zero_is<false>>(map, 0x28, 0x7C);
    define_condition<carry_is<false>>(map, 0x2A, 0x7D);
    define_condition<zero_is<true>>(map, 0x38, 0x7E);
    define_condition<carry_is<true>>(map, 0x3A, 0x7F);
    map[0x2F] = {loop, 7};
    map[0x37] = {return_from_call, 4};
    map[0x69] = {table_jump, 3};
    map[0x78] = {[] { call(fetch_word()); }, 8};
    map[0x7A] = {prepare_table_jump, 9};
    // The low five bits of the opcode are the high byte of the target: 0xE3 0x45 calls 0x0345.
    for (int opcode = 0xE0; opcode <= 0xFF; ++opcode)
        map[opcode] = {[] { call(make_word(cpu.opcode & 0x1F, fetch())); }, 7};

    map[0x4C] = {input<&Sc61860Config::ina>, 2};
    map[0xCC] = {input<&Sc61860Config::inb>, 2};
    map[0x5D] = {output<PORT_A, &Sc61860Config::outa>, 3};
    map[0xDD] = {output<PORT_B, &Sc61860Config::outb>, 2};
    map[0xDF] = {output<PORT_C, &Sc61860Config::outc>, 2};
    map[0x5F] = {[] { cpu.q = PORT_F; }, 3};
    map[0x6B] = {test_inputs, 4};
    map[0x4F] = {poll_x<false>, 1};
    map[0x6F] = {poll_x<true>, 1};
    // A pure delay: an operand of 5 costs 9 + 10 cycles.
    map[0x4E] = {[] { spend(2 * fetch()); }, 9};
    map[0x4D] = {[] {}, 2};
    map[0xCE] = {[] {}, 3};
}

constexpr Map opcode_map = [] {
    Map map{};
    define_moves(map);
    define_arithmetic(map);
    define_blocks(map);
    define_control(map);
    return map;
}();

} // namespace

int sc61860_execute(int cycles) {
    sc61860_icount = cycles;
    // `sc61860_set_reg` can change PC between slices without telling the core, so it is told here.
    cpu_change_pc(cpu.pc);
    do {
        cpu.previous_pc = cpu.pc;
        cpu.opcode = cpu_fetch_op(cpu.pc++);
        const Instruction& instruction = opcode_map[cpu.opcode];
        instruction.run();
        spend(instruction.cycles);
    } while (sc61860_icount > 0);
    // The last instruction may overrun the slice. If 10 cycles were asked for and the counter ends
    // at -2, 12 are reported.
    return cycles - sc61860_icount;
}

} // namespace sc61860
