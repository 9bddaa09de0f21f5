// The Fairchild F8. Its program and data counters are really in the memory chips, so whatever moves a byte of them
// takes a cycle on the bus; an instruction costs its bus cycles and the fetch of the next opcode.
#include "cpu/f8/f8.h"

#include "base/log.h"
#include "base/text.h"
#include "core/page_cache.h"
#include "cpu/opcode_map.h"
#include "cpu/register_helpers.h"

#include <algorithm>

int f8_icount = 0;

namespace {

constexpr u8 POSITIVE = 0x01, CARRY = 0x02, ZERO = 0x04, OVERFLOW = 0x08, INTERRUPTS_ALLOWED = 0x10;
constexpr int SHORT_CYCLE = 4, LONG_CYCLE = 6, FETCH_CYCLES = 10;

// Places in the scratchpad. The pairs have their high byte first.
constexpr int J = 9, H = 10, K = 12, Q = 14;

struct F8Context {
    u16 pc0 = 0; ///< between instructions, one past `opcode`
    u16 pc1 = 0;
    u16 dc0 = 0, dc1 = 0;
    u8 a = 0, w = 0;
    u8 is = 0;     ///< two octal digits that point into the scratchpad
    u8 opcode = 0; ///< fetched as the last step of the instruction before
    std::array<u8, 64> scratchpad{};
    bool irq_request = false;
};

constinit F8Context cpu;

void spend(int cycles) { f8_icount -= cycles; }

void fetch_opcode() { cpu.opcode = cpu_fetch_op(cpu.pc0++); }

// Operands

u8 immediate(u8) {
    spend(FETCH_CYCLES);
    return cpu_fetch_arg(cpu.pc0++);
}

u8 at_data_counter(u8) {
    spend(LONG_CYCLE);
    return cached_read(cpu.dc0++);
}

void set_low_digit(int digit) { cpu.is = (cpu.is & 070) | (digit & 7); }

/// The low four bits of the opcode name one of the first twelve bytes, or the one that IS points at.
u8& scratchpad(u8 opcode) {
    constexpr int INDIRECT = 12, THEN_UP = 13, THEN_DOWN = 14;
    const int field = opcode & 15;
    if (field < INDIRECT) return cpu.scratchpad[field];
    u8& byte = cpu.scratchpad[cpu.is];
    if (field == THEN_UP) set_low_digit(cpu.is + 1);
    if (field == THEN_DOWN) set_low_digit(cpu.is - 1);
    return byte;
}

// Operations

u8 with_flags(u8 result, u8 carry_and_overflow = 0) {
    cpu.w = (cpu.w & 0xF0) | carry_and_overflow | flag_if(result == 0, ZERO) | flag_if(!bit(result, 7), POSITIVE);
    return result;
}

/// The adder. `right` may be 0x100, the complement of zero that CI makes.
u8 sum(int left, int right) {
    const int result = left + right;
    const bool carry = result > 0xFF, overflow = carry != ((left & 0x7F) + (right & 0x7F) > 0x7F);
    return with_flags(result, flag_if(carry, CARRY) | flag_if(overflow, OVERFLOW));
}

void load(u8 value) { cpu.a = value; }
void load_with_flags(u8 value) { cpu.a = with_flags(value); }
void logical_and(u8 value) { load_with_flags(cpu.a & value); }
void logical_or(u8 value) { load_with_flags(cpu.a | value); }
void exclusive_or(u8 value) { load_with_flags(cpu.a ^ value); }
void add(u8 value) { cpu.a = sum(cpu.a, value); }
/// Adds the operand to minus A and keeps only the flags. CI negates A in nine bits, CM in eight, so with A zero CI
/// always carries and overflows, and CM never.
void compare_immediate(u8 value) { sum(value, (~cpu.a & 0xFF) + 1); }
void compare_memory(u8 value) { sum(value, (~cpu.a + 1) & 0xFF); }

/// The program has added 0x66 to A. That comes off again, and the sum is corrected digit by digit.
void add_decimal(u8 value) {
    const int augend = (cpu.a + 0x9A) & 0xFF;
    int correction = (augend & 0x0F) + (value & 0x0F) > 9 ? 0x06 : 0;
    if (augend + value + correction > 0x99) correction += 0x60;
    cpu.a = sum((augend + correction) & 0xFF, value);
}

// Instructions

template <auto operation, auto operand> void apply(u8 opcode) { operation(operand(opcode)); }

template <int cycles, auto instruction> void after(u8 opcode) {
    spend(cycles);
    instruction(opcode);
}

template <auto counter, int pair> void load_counter(u8) {
    spend(2 * LONG_CYCLE);
    cpu.*counter = make_word(cpu.scratchpad[pair], cpu.scratchpad[pair + 1]);
}

template <auto counter, int pair> void store_counter(u8) {
    spend(2 * LONG_CYCLE);
    cpu.scratchpad[pair] = high_byte(cpu.*counter);
    cpu.scratchpad[pair + 1] = low_byte(cpu.*counter);
}

void store_at_data_counter(u8) { cached_write(cpu.dc0++, cpu.a); }
void add_to_data_counter(u8) { cpu.dc0 += static_cast<s8>(cpu.a); }
void exchange_data_counters(u8) { std::swap(cpu.dc0, cpu.dc1); }
void allow_interrupts(u8 opcode) { set_bits(cpu.w, INTERRUPTS_ALLOWED, bit(opcode, 0)); }
void load_status(u8) { cpu.w = cpu.scratchpad[J]; }
void return_from_call(u8) { cpu.pc0 = cpu.pc1; }

void decrement(u8 opcode) {
    u8& byte = scratchpad(opcode);
    byte = sum(byte, 0xFF);
}

void load_data_counter(u8) {
    spend(2 * (LONG_CYCLE + FETCH_CYCLES));
    const u8 high = cached_read(cpu.pc0++);
    cpu.dc0 = make_word(high, cached_read(cpu.pc0++));
}

/// The high byte of the target passes through A, and stays there.
void jump(u8 opcode) {
    cpu.a = immediate(opcode);
    spend(2 * LONG_CYCLE);
    cpu.pc0 = make_word(cpu.a, cached_read(cpu.pc0));
}

void call(u8 opcode) {
    spend(SHORT_CYCLE);
    cpu.pc1 = cpu.pc0 + 2;
    jump(opcode);
}

void call_through_k(u8 opcode) {
    cpu.pc1 = cpu.pc0;
    load_counter<&F8Context::pc0, K>(opcode);
}

void branch_if(bool taken) {
    spend(taken ? LONG_CYCLE : FETCH_CYCLES);
    cpu.pc0 += taken ? static_cast<s8>(cpu_fetch_arg(cpu.pc0)) : 1;
}

template <bool wanted> void branch_on_flags(u8 opcode) {
    spend(LONG_CYCLE);
    branch_if(static_cast<bool>(cpu.w & opcode & 15) == wanted);
}

/// Ports 0 and 1 are on the processor itself; the number of any other has to go over the bus first.
u8 short_port(u8 opcode) {
    const u8 port = opcode & 15;
    if (port > 1) spend(LONG_CYCLE);
    return port;
}

template <auto port_of> void input(u8 opcode) {
    const u8 port = port_of(opcode);
    spend(LONG_CYCLE);
    load_with_flags(cpu_readport16(port));
}

template <auto port_of> void output(u8 opcode) {
    const u8 port = port_of(opcode);
    spend(LONG_CYCLE);
    cpu_writeport16(port, cpu.a);
}

void illegal(u8 opcode) { logerror("f8 illegal opcode at 0x%04x: %02x\n", static_cast<u16>(cpu.pc0 - 1), opcode); }

using Instruction = void (*)(u8 opcode);

constexpr OpcodeMap<Instruction> opcode_map = [] {
    OpcodeMap<Instruction> map{};
    const auto define = [&map](int first, int last, Instruction instruction) {
        std::fill(map.begin() + first, map.begin() + last + 1, instruction);
    };
    map.fill(illegal);

    define(0x00, 0x03, [](u8 opcode) { cpu.a = cpu.scratchpad[K + (opcode & 3)]; });
    define(0x04, 0x07, [](u8 opcode) { cpu.scratchpad[K + (opcode & 3)] = cpu.a; });
    map[0x08] = store_counter<&F8Context::pc1, K>;
    map[0x09] = load_counter<&F8Context::pc1, K>;
    map[0x0A] = [](u8) { cpu.a = cpu.is; };
    map[0x0B] = [](u8) { cpu.is = cpu.a & 077; };
    map[0x0C] = call_through_k;
    map[0x0D] = load_counter<&F8Context::pc0, Q>;
    map[0x0E] = store_counter<&F8Context::dc0, Q>;
    map[0x0F] = load_counter<&F8Context::dc0, Q>;
    map[0x10] = load_counter<&F8Context::dc0, H>;
    map[0x11] = store_counter<&F8Context::dc0, H>;
    map[0x12] = [](u8) { load_with_flags(cpu.a >> 1); };
    map[0x13] = [](u8) { load_with_flags(cpu.a << 1); };
    map[0x14] = [](u8) { load_with_flags(cpu.a >> 4); };
    map[0x15] = [](u8) { load_with_flags(cpu.a << 4); };
    map[0x16] = apply<load, at_data_counter>;
    map[0x17] = after<LONG_CYCLE, store_at_data_counter>;
    map[0x18] = [](u8) { exclusive_or(0xFF); };
    map[0x19] = [](u8) { add(flag_if(cpu.w & CARRY, 1)); };
    define(0x1A, 0x1B, after<LONG_CYCLE, allow_interrupts>);
    map[0x1C] = after<SHORT_CYCLE, return_from_call>;
    map[0x1D] = after<LONG_CYCLE, load_status>;
    map[0x1E] = [](u8) { cpu.scratchpad[J] = cpu.w; };
    map[0x1F] = [](u8) { add(1); };

    map[0x20] = apply<load, immediate>;
    map[0x21] = apply<logical_and, immediate>;
    map[0x22] = apply<logical_or, immediate>;
    map[0x23] = apply<exclusive_or, immediate>;
    map[0x24] = apply<add, immediate>;
    map[0x25] = apply<compare_immediate, immediate>;
    map[0x26] = input<immediate>;
    map[0x27] = output<immediate>;
    map[0x28] = call;
    map[0x29] = jump;
    map[0x2A] = load_data_counter;
    map[0x2B] = [](u8) {};
    map[0x2C] = after<SHORT_CYCLE, exchange_data_counters>;

    define(0x30, 0x3E, decrement);
    define(0x40, 0x4E, apply<load, scratchpad>);
    define(0x50, 0x5E, [](u8 opcode) { scratchpad(opcode) = cpu.a; });
    define(0x60, 0x67, [](u8 opcode) { cpu.is = (opcode & 7) << 3 | (cpu.is & 7); });
    define(0x68, 0x6F, [](u8 opcode) { set_low_digit(opcode); });
    define(0x70, 0x7F, [](u8 opcode) { cpu.a = opcode & 15; });

    define(0x80, 0x87, branch_on_flags<true>);
    map[0x88] = apply<add, at_data_counter>;
    map[0x89] = apply<add_decimal, at_data_counter>;
    map[0x8A] = apply<logical_and, at_data_counter>;
    map[0x8B] = apply<logical_or, at_data_counter>;
    map[0x8C] = apply<exclusive_or, at_data_counter>;
    map[0x8D] = apply<compare_memory, at_data_counter>;
    map[0x8E] = after<LONG_CYCLE, add_to_data_counter>;
    map[0x8F] = [](u8) { branch_if((cpu.is & 7) != 7); };
    define(0x90, 0x9F, branch_on_flags<false>);

    define(0xA0, 0xA1, input<short_port>);
    define(0xA4, 0xAF, input<short_port>);
    define(0xB0, 0xB1, output<short_port>);
    define(0xB4, 0xBF, output<short_port>);
    define(0xC0, 0xCE, apply<add, scratchpad>);
    define(0xD0, 0xDE, after<LONG_CYCLE, apply<add_decimal, scratchpad>>);
    define(0xE0, 0xEE, apply<exclusive_or, scratchpad>);
    define(0xF0, 0xFE, apply<logical_and, scratchpad>);
    return map;
}();

// The entry in the table of processors

/// No interrupt follows these, which gives a program the time to save PC1. PK is one of them, as on the chip: an
/// interrupt after it would put its own return address over the one that the call has just left in PC1.
bool is_privileged(u8 opcode) {
    constexpr u8 singles[] = {0x0C, 0x0D, 0x1B, 0x1C, 0x1D, 0x27, 0x28, 0x29};
    return std::ranges::count(singles, opcode) || (opcode >= 0xB4 && opcode <= 0xBF);
}

void take_interrupt() {
    spend(3 * LONG_CYCLE);
    cpu.pc1 = cpu.pc0;
    cpu.pc0 = static_cast<u16>(activecpu_acknowledge_irq(F8_VECTOR_LINE));
    cpu.w &= ~INTERRUPTS_ALLOWED;
}

int f8_execute(int cycles) {
    f8_icount = cycles;
    do {
        const u8 opcode = cpu.opcode;
        opcode_map[opcode](opcode);
        if (cpu.irq_request && (cpu.w & INTERRUPTS_ALLOWED) && !is_privileged(opcode)) [[unlikely]]
            take_interrupt();
        fetch_opcode();
        spend(FETCH_CYCLES);
    } while (f8_icount > 0);
    return cycles - f8_icount;
}

void f8_reset(RecordRef) {
    cpu = {};
    fetch_opcode();
}

void f8_set_irq_line(int line, bool asserted) {
    if (line == F8_INT_INTR) cpu.irq_request = asserted;
}

bool is_in_scratchpad(int code) { return code >= F8_J && code <= F8_R63; }
int scratchpad_index(int code) {
    return code < F8_R0 ? code - F8_J + J : code < F8_R16 ? code - F8_R0 : code - F8_R16 + 16;
}

u32 f8_get_reg(int code) {
    switch (code) {
    case REG_PC:
    case F8_PC0: return static_cast<u16>(cpu.pc0 - 1);
    case REG_SP:
    case F8_PC1: return cpu.pc1;
    case F8_DC0: return cpu.dc0;
    case F8_DC1: return cpu.dc1;
    case F8_W: return cpu.w;
    case F8_A: return cpu.a;
    case F8_IS: return cpu.is;
    default: return is_in_scratchpad(code) ? cpu.scratchpad[scratchpad_index(code)] : 0;
    }
}

void f8_set_reg(int code, u32 value) {
    switch (code) {
    case REG_PC:
    case F8_PC0:
        cpu.pc0 = value;
        fetch_opcode();
        break;
    case REG_SP:
    case F8_PC1: cpu.pc1 = value; break;
    case F8_DC0: cpu.dc0 = value; break;
    case F8_DC1: cpu.dc1 = value; break;
    case F8_W: cpu.w = value; break;
    case F8_A: cpu.a = value; break;
    case F8_IS: cpu.is = value & 077; break;
    default:
        if (is_in_scratchpad(code)) cpu.scratchpad[scratchpad_index(code)] = value;
    }
}

constexpr RegisterText register_texts[] = {
    {F8_PC0, "PC0:%04X"}, {F8_PC1, "PC1:%04X"}, {F8_DC0, "DC0:%04X"}, {F8_DC1, "DC1:%04X"}, {F8_W, "W  :%02X"},
    {F8_A, "A  :%02X"},   {F8_IS, "IS :%02X"},  {F8_J, "J  :%02X"},   {F8_HU, "HU :%02X"},  {F8_HL, "HL :%02X"},
    {F8_KU, "KU :%02X"},  {F8_KL, "KL :%02X"},  {F8_QU, "QU :%02X"},  {F8_QL, "QL :%02X"},
};

std::string scratchpad_text(int code) {
    return is_in_scratchpad(code) ? strprintf("R%d :%02X", scratchpad_index(code), f8_get_reg(code)) : "";
}

/// All codes in their order. Lines begin at J, at R0 and at every eighth register from R16.
constexpr auto register_layout = [] {
    std::array<u8, F8_R63 + 8> layout{};
    auto next = layout.begin();
    for (int code = F8_PC0; code <= F8_R63; ++code) {
        if (code == F8_J || code == F8_R0 || (code >= F8_R16 && (code - F8_R16) % 8 == 0)) *next++ = LAYOUT_NEW_LINE;
        *next++ = static_cast<u8>(code);
    }
    return layout;
}();

constexpr u8 window_layout[] = {0, 0, 80, 2, 0, 3, 24, 19, 25, 3, 55, 9, 25, 13, 55, 9, 0, 23, 80, 1};

} // namespace

constinit const CpuCoreInterface f8_interface = {
    .type = CPU_F8,
    .name = "F8",
    .family = "Fairchild F8",
    .source_file = "cpu/f8/f8",
    .context = CpuContext(&cpu),
    .icount = &f8_icount,
    .init = [] { cpu = {}; },
    .reset = f8_reset,
    .execute = f8_execute,
    .get_reg = f8_get_reg,
    .set_reg = f8_set_reg,
    .set_irq_line = f8_set_irq_line,
    .max_inst_len = 3,
    .internal_read = [](Offset address) -> u32 { return cpu.scratchpad[address & 077]; },
    .internal_write = [](Offset address, u32 data) { cpu.scratchpad[address & 077] = low_byte(data); },
    .registers = register_texts,
    .register_text = scratchpad_text,
    .flags_text = [] { return flag_letters(cpu.w, "IOZCS"); },
    .reg_layout = register_layout,
    .win_layout = window_layout,
};
