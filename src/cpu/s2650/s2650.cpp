// The Signetics 2650: four pages of 8K, two banks of registers and a return stack on the chip.
#include "cpu/s2650/s2650.h"

#include "base/text.h"
#include "core/page_cache.h"
#include "cpu/opcode_map.h"
#include "cpu/register_helpers.h"

#include <algorithm>

// Runs 2650 programs through a table of functions indexed by opcode and built at compile time.
// `s2650_execute` fetches an opcode, charges its cycles and calls the entry with the low two bits;
// many entries are templates that join an addressing mode to an operation, or a condition to a
// jump or call. Operand bytes come from `fetch`, which moves PC, so the order of fetches and uses
// of PC matters throughout. The loop does not poll for interrupts: they are taken when the line is
// set or when an instruction may have cleared the inhibit bit.
int s2650_ICount = 0;

namespace {

constexpr u16 PAGE = 0x6000, WITHIN_PAGE = 0x1FFF;
constexpr u8 INDIRECT = 0x80; ///< in the first byte of an address
constexpr int INDIRECT_CYCLES = 2;

// The upper status byte
constexpr u8 SENSE = 0x80, FLAG = 0x40, INHIBIT = 0x20, STACK_POINTER = 0x07;
// Leaves out SENSE, which is an input, and bits 3 and 4, which SPSU therefore reads as 0.
constexpr u8 PSU_WRITABLE = FLAG | INHIBIT | STACK_POINTER;

// The lower status byte
constexpr u8 NEGATIVE = 0x80, POSITIVE = 0x40, CONDITION = NEGATIVE | POSITIVE;
constexpr u8 DIGIT_CARRY = 0x20, BANK = 0x10, WITH_CARRY = 0x08, OVERFLOW = 0x04, LOGICAL_COMPARE = 0x02, CARRY = 0x01;

struct S2650Context {
    u16 previous_pc = 0;
    // PC in two parts, so that stepping through a program cannot carry into the page bits.
    u16 page = 0, iar = 0;
    u8 psl = WITH_CARRY | LOGICAL_COMPARE, psu = 0;
    std::array<u8, 7> r{}; ///< R0, the selected bank, the other bank
    bool halted = false;
    bool irq_state = false;
    // The low three bits of PSU index the newest entry.
    std::array<u16, 8> return_stack{};
};

constinit S2650Context cpu;

// Addressing

u16 pc() { return cpu.page | cpu.iar; }
// Wraps within the page: after 0x3FFF comes 0x2000, not 0x4000. Negative counts wrap as well,
// which `halt` needs.
void advance(int bytes) { cpu.iar = (cpu.iar + bytes) & WITHIN_PAGE; }
u16 add_in_page(u16 address, int distance) { return (address & PAGE) | ((address + distance) & WITHIN_PAGE); }

// Drops address bits above bit 14. It does not tell the memory system about the new PC; `jump`
// does.
void load_pc(u32 address) {
    cpu.page = address & PAGE;
    cpu.iar = address & WITHIN_PAGE;
}

void jump(u32 address) {
    load_pc(address);
    cpu_change_pc(pc());
}

[[gnu::always_inline]] inline u8 fetch() {
    const u8 byte = cpu_fetch_arg(pc());
    advance(1);
    return byte;
}

// The pointer is stored high byte first, and its second byte wraps in the page: a pointer at
// 0x1FFF continues at 0x0000. Its top bit is masked off, so indirection goes one level deep.
// Charging the extra cycles here means that a branch not taken does not pay for them.
[[gnu::always_inline]] inline u16 follow_if_indirect(u8 first_byte, u16 address) {
    if (!(first_byte & INDIRECT)) return address;
    s2650_ICount -= INDIRECT_CYCLES;
    const u8 high = cached_read(address);
    return make_word(high, cached_read(add_in_page(address, 1))) & (PAGE | WITHIN_PAGE);
}

// The low seven bits are a signed distance from -64 to 63, since the top bit asks for indirection.
// From base 0, operand 0x7F is -1 and wraps to 0x1FFF, the end of page zero.
u16 relative_to(u16 base, u8 operand) {
    return follow_if_indirect(operand, add_in_page(base, sign_extend(operand, 7)));
}

// The distance counts from the byte after the operand. The fetch needs its own statement, because
// `pc()` and `fetch()` as arguments of one call could be evaluated in either order.
u16 relative() {
    const u8 operand = fetch();
    return relative_to(pc(), operand);
}

u16 page_zero() { return relative_to(0, fetch()); }

// Carries 15 address bits, so a branch can name another page directly, where `absolute` has 13 and
// fills in the current page.
u16 branch_address() {
    const u8 high = fetch();
    return follow_if_indirect(high, make_word(high & ~INDIRECT, fetch()));
}

/// When the address is indexed, register `r` is the index and R0 takes its place as the operand.
[[gnu::always_inline]] inline u16 absolute(int& r) {
    // By index mode: no index, increment first, decrement first, index unchanged.
    constexpr int index_steps[] = {0, 1, -1, 0};
    const u8 high = fetch();
    const u16 address = follow_if_indirect(high, cpu.page | (make_word(high, fetch()) & WITHIN_PAGE));
    const int index_mode = bits(high, 5, 2);
    if (index_mode == 0) return address;
    // Indexing follows indirection and wraps in the page of the address found. The step is stored
    // in the 8-bit register before use: in mode 1 with R2 at 0xFF, R2 becomes 0 and nothing is
    // added. Setting `r` to 0 makes the caller use R0 as the operand.
    return add_in_page(address, cpu.r[std::exchange(r, 0)] += index_steps[index_mode]);
}

// Operations on a register and an operand

void set_condition(u8 condition) { cpu.psl = (cpu.psl & ~CONDITION) | condition; }

// Arithmetic, logic, rotates and port reads end here too, which is how they set the condition:
// negative for 0x80 to 0xFF, neither bit for 0, positive for the rest.
void load(u8& reg, u8 value) {
    reg = value;
    set_condition(value & NEGATIVE ? NEGATIVE : flag_if(value, POSITIVE));
}

void exclusive_or(u8& reg, u8 operand) { load(reg, reg ^ operand); }
void logical_and(u8& reg, u8 operand) { load(reg, reg & operand); }
void inclusive_or(u8& reg, u8 operand) { load(reg, reg | operand); }

/// IDC and OVF are the carry out of bit 3 and the signed overflow, as they are on the chip. Read off the result
/// against the register instead, IDC would be lost when a carry meets an operand digit of 15, and OVF would be set
/// for -1 + 2.
void sum(u8& reg, u8 operand, bool usual_carry) {
    // With WC set the carry flag enters the sum; otherwise the caller's fixed carry does, 0 to add
    // and 1 to subtract.
    const int result = reg + operand + (cpu.psl & WITH_CARRY ? cpu.psl & CARRY : usual_carry);
    // Leaves in each bit the carry that entered it, so bit 8 is the carry out of bit 7. For 0x7F +
    // 0x01 = 0x80 it is 0xFE: bit 4 sets IDC, bit 8 leaves the carry clear, and bits 8 and 7
    // differ, which sets OVF.
    const int carries = reg ^ operand ^ result;
    cpu.psl &= ~(CARRY | DIGIT_CARRY | OVERFLOW);
    cpu.psl |= flag_if(bit(carries, 8), CARRY) | flag_if(bit(carries, 4), DIGIT_CARRY) |
               flag_if(bit(carries, 8) != bit(carries, 7), OVERFLOW);
    load(reg, result);
}

void add(u8& reg, u8 operand) { sum(reg, operand, false); }
// Adds the complement, so a set carry means no borrow: 5 - 3 is 0x05 + 0xFC + 1 = 0x102 with
// carry, and 3 - 5 is 0xFE without.
void subtract(u8& reg, u8 operand) { sum(reg, ~operand, true); }

// Changes the condition and nothing else. 0x80 against 0x01 is positive as a logical comparison,
// 128 to 1, but negative as a signed one, -128 to 1.
void compare(u8& reg, u8 operand) {
    const int difference = cpu.psl & LOGICAL_COMPARE ? reg - operand : static_cast<s8>(reg) - static_cast<s8>(operand);
    set_condition(difference < 0 ? NEGATIVE : flag_if(difference, POSITIVE));
}

// The condition becomes 0 if the value has all the bits of the mask, and negative if one is
// missing. A mask of 0 gives 0.
void test_mask(u8 value, u8 mask) { set_condition(flag_if(mask & ~value, NEGATIVE)); }

// With WC set the carry is a ninth bit of the circle; without it the leaving bit comes back in at
// the other end. Rotating 0x81 left gives 0x03 without WC, but 0x02 and a set carry with WC and a
// clear carry.
template <bool left> void rotate(u8& reg) {
    const bool leaving = bit(reg, left ? 7 : 0);
    const bool entering = cpu.psl & WITH_CARRY ? cpu.psl & CARRY : leaving;
    const u8 result = left ? reg << 1 | entering : reg >> 1 | entering << 7;
    if (cpu.psl & WITH_CARRY) {
        set_bits(cpu.psl, CARRY, leaving);
        set_bits(cpu.psl, DIGIT_CARRY, bit(result, 5));
    }
    set_bits(cpu.psl, OVERFLOW, bit(reg ^ result, 7));
    load(reg, result);
}

// Corrects a digit that produced no carry by adding 10, which modulo 16 takes away 6. For 42 - 15
// in decimal digits, subtraction leaves 0x2D with carry set and IDC clear, so the low digit
// becomes 7 and the result 0x27. The masks keep the low digit from carrying into the high one.
void decimal_adjust(u8& reg) {
    if (!(cpu.psl & CARRY)) reg += 0xA0;
    if (!(cpu.psl & DIGIT_CARRY)) reg = (reg & 0xF0) | ((reg + 0x0A) & 0x0F);
}

// Calls, interrupts and the status bytes

void step_stack_pointer(int step) { cpu.psu = (cpu.psu & ~STACK_POINTER) | ((cpu.psu + step) & STACK_POINTER); }

// PC must already be past the operand, as it is the return address. The pointer moves before the
// write and wraps at eight entries, so a ninth nested call overwrites the oldest.
void call(u32 address) {
    step_stack_pointer(1);
    cpu.return_stack[cpu.psu & STACK_POINTER] = pc();
    jump(address);
}

void return_from_call() {
    jump(cpu.return_stack[cpu.psu & STACK_POINTER]);
    step_stack_pointer(-1);
}

/// Takes the interrupt if one is waiting and allowed.
void s2650_take_interrupt() {
    if (!cpu.irq_state || (cpu.psu & INHIBIT)) return;
    // Set before the acknowledgement: should that change the line, the nested call finds II set
    // and returns.
    cpu.psu |= INHIBIT;
    // A halted processor stands on its HALT. Stepping over it first makes the routine return to
    // the instruction that follows.
    if (std::exchange(cpu.halted, false)) advance(1);
    // The device's byte works like the operand of a page zero branch, indirection included.
    call(relative_to(0, low_byte(activecpu_acknowledge_irq(S2650_IRQ_LINE))));
}

// S is high if either the stored pin or bit 7 of the sense port is.
u8 sensed_psu() { return cpu.psu | (cpu_readport16(S2650_SENSE_PORT) & SENSE); }

/// S follows its pin, whatever a program writes: no instruction drives an input. Whatever clears II lets a waiting
/// interrupt in at once, LPSU too: a request that stays asserted would otherwise wait for a CPSU, CPSL or RETE that a
/// program which opens its interrupts with LPSU may never run.
void load_psu(u8 value) {
    cpu.psu = (cpu.psu & SENSE) | (value & ~SENSE);
    s2650_take_interrupt();
}

void load_psl(u8 value) {
    // Swapping the contents when the bank bit changes lets the instructions index `r` by field
    // without looking at the bank.
    if ((cpu.psl ^ value) & BANK) std::swap_ranges(&cpu.r[1], &cpu.r[4], &cpu.r[4]);
    cpu.psl = value;
}

// PC goes back to the HALT, so the next run fetches it again and stops again until an interrupt
// clears `halted`. The minimum gives up the remaining cycles but keeps an overrun, which is a
// negative count.
void halt() {
    advance(-1);
    cpu.halted = true;
    s2650_ICount = std::min(s2650_ICount, 0);
}

// Instructions. The low two bits of an opcode are its field: a register or a condition.

constexpr int ALWAYS = 3;

// The top two bits of PSL compare directly with the field: 0 for zero, 1 for positive, 2 for
// negative.
bool condition_true(int field) { return field == ALWAYS || field == cpu.psl >> 6; }
// Field 3 does not mean a condition here; the map gives those four opcodes to the page zero and
// indexed branches.
bool condition_false(int field) { return field != cpu.psl >> 6; }
// The test itself steps the register, and does so whether or not the branch is taken. With a step
// of 1, 0xFF becomes 0 and the branch falls through.
template <int step> bool register_not_zero(int field) { return (cpu.r[field] += step) != 0; }

// R0 is the destination here and the field names the source; in the other modes the field names
// the destination.
template <auto operation> void with_register(int r) { operation(cpu.r[0], cpu.r[r]); }
template <auto operation> void with_immediate(int r) { operation(cpu.r[r], fetch()); }
template <auto operation> void with_relative(int r) { operation(cpu.r[r], cached_read(relative())); }
template <auto operation> void with_absolute(int r) {
    // Read in a statement of its own, because `absolute` may change `r`, which the next line uses
    // to choose the register.
    const u8 operand = cached_read(absolute(r));
    operation(cpu.r[r], operand);
}

void store_absolute(int r) {
    // The address comes first: `absolute` may step the index and redirect `r` to R0, and the value
    // stored must be picked after that.
    const u16 address = absolute(r);
    cached_write(address, cpu.r[r]);
}

// When the branch is not taken, its operand byte still has to be skipped, without following the
// pointer it may name.
template <auto holds, auto transfer> void branch_relative(int field) {
    if (holds(field))
        transfer(relative());
    else
        advance(1);
}

template <auto holds, auto transfer> void branch_absolute(int field) {
    if (holds(field))
        transfer(branch_address());
    else
        advance(2);
}

// R3 is added after indirection, as an unsigned byte. The sum may carry into the next page: 0x1FF0
// with R3 at 0x20 goes to 0x2010.
template <auto transfer> void branch_indexed(int) { transfer(branch_address() + cpu.r[3]); }
template <auto transfer> void branch_to_page_zero(int) { transfer(page_zero()); }

void return_if(int field) {
    if (condition_true(field)) return_from_call();
}

// Returns before clearing II. An interrupt that waits is taken inside `load_psu`, and it must push
// the address just returned to, on a stack pointer already lowered.
void return_and_enable_if(int field) {
    if (!condition_true(field)) return;
    return_from_call();
    load_psu(cpu.psu & ~INHIBIT);
}

// The interrupt check follows the fetch, so that the address pushed is that of the next
// instruction.
void clear_lower_status(int) {
    load_psl(cpu.psl & ~fetch());
    s2650_take_interrupt();
}

using Instruction = void (*)(int field);

struct Map : OpcodeMap<Instruction> {
    constexpr void for_all_fields(int opcode, Instruction instruction) {
        std::fill_n(begin() + opcode, 4, instruction);
    }

    // A row is 16 opcodes, four for each mode. Addition at 0x80 has registers at 0x80 to 0x83,
    // immediate operands from 0x84, relative ones from 0x88 and absolute ones from 0x8C.
    template <auto operation> constexpr void in_all_modes(int row) {
        for_all_fields(row + 0x0, with_register<operation>);
        for_all_fields(row + 0x4, with_immediate<operation>);
        for_all_fields(row + 0x8, with_relative<operation>);
        for_all_fields(row + 0xC, with_absolute<operation>);
    }

    template <auto holds, auto transfer> constexpr void branches(int opcode) {
        for_all_fields(opcode, branch_relative<holds, transfer>);
        for_all_fields(opcode + 4, branch_absolute<holds, transfer>);
    }
};

constexpr Map opcode_map = [] {
    Map map{};
    // Opcodes that get no entry below do nothing beyond their fetch and cycles. Later assignments
    // replace earlier ones, so the single opcodes have to follow the groups that contain them.
    map.fill([](int) {});

    map.in_all_modes<load>(0x00);
    map.in_all_modes<exclusive_or>(0x20);
    map.in_all_modes<logical_and>(0x40);
    map.in_all_modes<inclusive_or>(0x60);
    map.in_all_modes<add>(0x80);
    map.in_all_modes<subtract>(0xA0);
    map.in_all_modes<compare>(0xE0);
    // Storing into a register sets the condition, through `load`; the stores to memory below leave
    // it alone.
    map.for_all_fields(0xC0, [](int r) { load(cpu.r[r], cpu.r[0]); });
    map.for_all_fields(0xC8, [](int r) { cached_write(relative(), cpu.r[r]); });
    map.for_all_fields(0xCC, store_absolute);
    // Takes the place of R0 AND R0 from the row above.
    map[0x40] = [](int) { halt(); };
    map[0xC0] = [](int) {};

    map.for_all_fields(0x50, [](int r) { rotate<false>(cpu.r[r]); });
    map.for_all_fields(0xD0, [](int r) { rotate<true>(cpu.r[r]); });
    map.for_all_fields(0x94, [](int r) { decimal_adjust(cpu.r[r]); });
    map.for_all_fields(0xF4, [](int r) { test_mask(cpu.r[r], fetch()); });

    map.branches<condition_true, jump>(0x18);
    map.branches<condition_true, call>(0x38);
    map.branches<register_not_zero<0>, jump>(0x58);
    map.branches<register_not_zero<0>, call>(0x78);
    map.branches<condition_false, jump>(0x98);
    map.branches<condition_false, call>(0xB8);
    map.branches<register_not_zero<1>, jump>(0xD8);
    map.branches<register_not_zero<-1>, jump>(0xF8);
    map[0x9B] = branch_to_page_zero<jump>;
    map[0xBB] = branch_to_page_zero<call>;
    map[0x9F] = branch_indexed<jump>;
    map[0xBF] = branch_indexed<call>;
    map.for_all_fields(0x14, return_if);
    map.for_all_fields(0x34, return_and_enable_if);

    map.for_all_fields(0x30, [](int r) { load(cpu.r[r], cpu_readport16(S2650_CTRL_PORT)); });
    map.for_all_fields(0x70, [](int r) { load(cpu.r[r], cpu_readport16(S2650_DATA_PORT)); });
    map.for_all_fields(0x54, [](int r) { load(cpu.r[r], cpu_readport16(fetch())); });
    map.for_all_fields(0xB0, [](int r) { cpu_writeport16(S2650_CTRL_PORT, cpu.r[r]); });
    map.for_all_fields(0xF0, [](int r) { cpu_writeport16(S2650_DATA_PORT, cpu.r[r]); });
    map.for_all_fields(0xD4, [](int r) { cpu_writeport16(fetch(), cpu.r[r]); });

    map[0x12] = [](int) { load(cpu.r[0], sensed_psu() & (SENSE | PSU_WRITABLE)); }; // SPSU
    // PSL is passed by value, so R0 receives the condition from before `load` sets a new one.
    map[0x13] = [](int) { load(cpu.r[0], cpu.psl); };                               // SPSL
    map[0x92] = [](int) { load_psu(cpu.r[0] & PSU_WRITABLE); };                     // LPSU
    map[0x93] = [](int) { load_psl(cpu.r[0]); };                                    // LPSL
    map[0x74] = [](int) { load_psu(cpu.psu & ~fetch()); };                          // CPSU
    map[0x75] = clear_lower_status;                                                 // CPSL
    // Can set II but not clear it, so it needs no look for a waiting interrupt.
    map[0x76] = [](int) { cpu.psu |= fetch() & PSU_WRITABLE; };                     // PPSU
    map[0x77] = [](int) { load_psl(cpu.psl | fetch()); };                           // PPSL
    map[0xB4] = [](int) { test_mask(sensed_psu(), fetch()); };                      // TPSU
    map[0xB5] = [](int) { test_mask(cpu.psl, fetch()); };                           // TPSL
    return map;
}();

/// By the high six bits of the opcode.
// clang-format off
constexpr u8 cycle_table[64] = {
    2, 2, 3, 4,  2, 2, 3, 3,  2, 2, 3, 4,  2, 3, 3, 3,
    2, 2, 3, 4,  2, 3, 3, 3,  2, 2, 3, 4,  2, 2, 3, 3,
    2, 2, 3, 4,  2, 2, 3, 3,  2, 2, 3, 4,  2, 2, 3, 3,
    2, 2, 3, 4,  2, 3, 3, 3,  2, 2, 3, 4,  2, 3, 3, 3,
};
// clang-format on

// The entry in the table of processors

int s2650_execute(int cycles) {
    s2650_ICount = cycles;
    do {
        // Taken before the fetch moves PC, so it names the instruction under way.
        cpu.previous_pc = pc();
        const u8 opcode = cpu_fetch_op(pc());
        advance(1);
        // The field does not affect the time, hence the shift. Opcode 0x0C uses entry 3, which is
        // 4 cycles, and indirection later adds 2.
        s2650_ICount -= cycle_table[opcode >> 2];
        opcode_map[opcode](opcode & 3);
    } while (s2650_ICount > 0);
    // Includes the overrun: a call for 1 cycle that runs a 4-cycle instruction ends with the count
    // at -3 and returns 4.
    return cycles - s2650_ICount;
}

// An allowed interrupt is taken inside this call, so PC, PSU and the stack may have changed when
// it returns.
void s2650_set_irq_line(int line, bool asserted) {
    if (line == S2650_SENSE_LINE) return s2650_set_sense(asserted);
    cpu.irq_state = asserted;
    s2650_take_interrupt();
}

bool is_general_register(int code) { return code >= S2650_R0 && code <= S2650_R3A; }
// Codes count down from REG_SP_CONTENTS, which is entry 0 of the array itself, wherever the stack
// pointer stands.
bool is_stack_entry(int code) { return code <= REG_SP_CONTENTS && code > REG_SP_CONTENTS - 8; }

u32 s2650_get_reg(int code) {
    if (is_general_register(code)) return cpu.r[code - S2650_R0];
    if (is_stack_entry(code)) return cpu.return_stack[REG_SP_CONTENTS - code];
    switch (code) {
    case REG_PC:
    case S2650_PC: return pc();
    case REG_PREVIOUSPC: return cpu.previous_pc;
    case REG_SP: return cpu.psu & STACK_POINTER;
    case S2650_PS: return make_word(cpu.psu, cpu.psl);
    case S2650_HALT: return cpu.halted;
    case S2650_IRQ_STATE: return cpu.irq_state;
    case S2650_SI: return s2650_get_sense();
    case S2650_FO: return s2650_get_flag();
    default: return 0;
    }
}

void s2650_set_reg(int code, u32 value) {
    if (is_general_register(code)) cpu.r[code - S2650_R0] = low_byte(value);
    if (is_stack_entry(code)) cpu.return_stack[REG_SP_CONTENTS - code] = static_cast<u16>(value);
    switch (code) {
    // Goes through `jump` so that the memory system learns of the new PC; S2650_PC below changes
    // the registers alone.
    case REG_PC: jump(value); break;
    case S2650_PC: load_pc(value); break;
    case REG_SP: cpu.psu = (cpu.psu & ~STACK_POINTER) | (value & STACK_POINTER); break;
    case S2650_PS:
        cpu.psu = high_byte(value);
        cpu.psl = low_byte(value);
        break;
    case S2650_HALT: cpu.halted = value; break;
    // May take the interrupt at once, as a change of the real line would.
    case S2650_IRQ_STATE: s2650_set_irq_line(S2650_IRQ_LINE, value); break;
    case S2650_SI: s2650_set_sense(value); break;
    case S2650_FO: s2650_set_flag(value); break;
    }
}

constexpr RegisterText register_texts[] = {
    {S2650_PC, "PC:%04X"},  {S2650_PS, "PS:%04X"},   {S2650_R0, "R0:%02X"},  {S2650_R1, "R1:%02X"},
    {S2650_R2, "R2:%02X"},  {S2650_R3, "R3:%02X"},   {S2650_R1A, "R1'%02X"}, {S2650_R2A, "R2'%02X"},
    {S2650_R3A, "R3'%02X"}, {S2650_HALT, "HALT:%X"}, {S2650_FO, "FO:%X"},    {S2650_IRQ_STATE, "IRQ:%X"},
};

/// Showing S must not read the sense port.
std::string sense_text(int code) { return code == S2650_SI ? strprintf("SI:%X", bit(cpu.psu, 7)) : ""; }

// clang-format off
constexpr u8 register_layout[] = {
    S2650_PC, S2650_PS, S2650_R0, S2650_R1, S2650_R2, S2650_R3, LAYOUT_NEW_LINE,
    S2650_SI, S2650_FO, S2650_R1A, S2650_R2A, S2650_R3A, LAYOUT_NEW_LINE,
    S2650_HALT, S2650_IRQ_STATE,
};
// clang-format on

constexpr u8 window_layout[] = {32, 0, 48, 4, 0, 0, 31, 22, 32, 5, 48, 8, 32, 14, 48, 8, 0, 23, 80, 1};

} // namespace

bool s2650_get_flag() { return cpu.psu & FLAG; }
void s2650_set_flag(bool state) { set_bits(cpu.psu, FLAG, state); }
// Reads the sense port as well as the stored pin, so a port handler runs with this call.
bool s2650_get_sense() { return sensed_psu() & SENSE; }
void s2650_set_sense(bool state) { set_bits(cpu.psu, SENSE, state); }

// Init and reset both restore the initial context, which also forgets the levels of the interrupt
// and sense lines. The 15 address bits cover the four pages.
constinit const CpuCoreInterface s2650_interface = {
    .type = CPU_S2650,
    .name = "S2650",
    .family = "Signetics 2650",
    .version = "1.1",
    .source_file = "src/cpu/s2650/s2650",
    .context = CpuContext(&cpu),
    .icount = &s2650_ICount,
    .init = [] { cpu = {}; },
    .reset = [](RecordRef) { cpu = {}; },
    .execute = s2650_execute,
    .get_reg = s2650_get_reg,
    .set_reg = s2650_set_reg,
    .set_irq_line = s2650_set_irq_line,
    .irq_line_count = 2,
    .bus = cpu_bus<Bus8>(15),
    .max_inst_len = 3,
    .registers = register_texts,
    .register_text = sense_text,
    .flags_text = [] { return strprintf("PC:%04X", pc()); },
    .reg_layout = register_layout,
    .win_layout = window_layout,
};
