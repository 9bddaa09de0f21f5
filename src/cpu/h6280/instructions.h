// The instructions that the HuC6280 adds to those of the 65C02, and those that it runs differently.
#pragma once

#include "base/log.h"
#include "cpu/h6280/context.h"
#include "cpu/m6502/opcodes.h"

namespace h6280 {

using namespace m6502;

constexpr u16 VECTOR_IRQ2 = 0xFFF6; ///< also of BRK
constexpr u16 VECTOR_IRQ1 = 0xFFF8;
constexpr u16 VECTOR_TIMER = 0xFFFA;
constexpr u16 VECTOR_NMI = 0xFFFC;
constexpr u16 VECTOR_RESET = 0xFFFE;

inline void undefined(H6280Context& cpu) { logerror("%04x: WARNING - h6280 illegal opcode\n", cpu.pc); }

template <auto first, auto second> void exchange(H6280Context& cpu) { std::swap(cpu.*first, cpu.*second); }
template <auto target> void zero(H6280Context& cpu) { cpu.*target = 0; }
template <H6280Port port> void store_to_port(H6280Context& cpu) { cpu_writeport16(port, fetch_byte(cpu)); }

inline void tam(H6280Context& cpu) {
    const u8 pages = fetch_byte(cpu);
    for (int page = 0; page < PAGE_COUNT; ++page) {
        if (bit(pages, page)) cpu.set_page_register(page, cpu.a);
    }
}

/// Of several pages the highest is read.
inline void tma(H6280Context& cpu) {
    if (const u8 pages = fetch_byte(cpu)) cpu.a = cpu.page_registers[std::bit_width(pages) - 1];
}

/// N and V come from the byte tested, as BIT's do, and not from the mask: that is the chip's TST.
template <class Mode> void tst(H6280Context& cpu) {
    const u8 mask = fetch_byte(cpu);
    test_and_copy_bits(cpu, operand<Mode>(cpu), mask);
}

/// TSB and TRB set N and V as BIT does.
template <auto operation, class Mode> void test_and_modify(H6280Context& cpu) {
    const u16 address = Mode::address(cpu);
    const u8 value = read(cpu, address);
    bit_test(cpu, value);
    write(cpu, address, operation(cpu, value));
}

inline void set_t(H6280Context& cpu) {
    cpu.p |= FLAG_T;
    cpu.needs_attention = true;
    logerror("%04x: WARNING H6280 SET\n", cpu.pc);
}

// Control

inline void pull_status(H6280Context& cpu) {
    cpu.restore_status(pull(cpu));
    cpu.interrupts_enabled();
}

inline void call(H6280Context& cpu) {
    const u16 target = fetch_word(cpu);
    push_word(cpu, cpu.pc - 1);
    jump_to(cpu, target);
}

inline void bsr(H6280Context& cpu) {
    push_word(cpu, cpu.pc);
    const auto distance = static_cast<s8>(fetch_byte(cpu));
    jump_to(cpu, cpu.pc + distance);
}

inline void break_to_irq2(H6280Context& cpu) {
    logerror("BRK %04x\n", cpu.pc);
    ++cpu.pc;
    call_handler(cpu, VECTOR_IRQ2, FLAG_B);
    follow_pc(cpu);
}

// Block transfers

enum class Stride { up, down, fixed, alternating };

constexpr u16 stride_offset(Stride stride, int index) {
    switch (stride) {
    case Stride::up: return index;
    case Stride::down: return -index;
    case Stride::alternating: return index & 1;
    default: return 0;
    }
}

/// Nothing interrupts it, however long it is. A length of 0 moves 65536 bytes, as on the chip, and not none.
[[gnu::noinline]] inline void move_block(H6280Context& cpu, Stride reading, Stride writing) {
    constexpr int CYCLES_PER_BYTE = 6;
    const u16 source = read_word(cpu, cpu.pc);
    const u16 destination = read_word(cpu, cpu.pc + 2);
    const u16 length = read_word(cpu, cpu.pc + 4);
    cpu.pc += 6;

    const int count = length ? length : 0x10000;
    for (int index = 0; index < count; ++index) {
        const u8 value = read(cpu, source + stride_offset(reading, index));
        write(cpu, destination + stride_offset(writing, index), value);
    }
    cpu.icount -= CYCLES_PER_BYTE * count;
}

template <Stride reading, Stride writing> void block(H6280Context& cpu) { move_block(cpu, reading, writing); }

inline constexpr auto instructions = [] {
    // PLX and PLY are the 65C02's, and set N and Z as PLA does, as the chip's do.
    auto map = cmos_map<H6280Context>(undefined);
    // clang-format off
    amend<H6280Context>(map, {
        {0x02, exchange<X, Y>},                {0x22, exchange<A, X>},                {0x42, exchange<A, Y>},
        {0x62, zero<A>},                       {0x82, zero<X>},                       {0xC2, zero<Y>},
        {0x43, tma},                           {0x53, tam},                           {0xF4, set_t},
        {0x20, call},                          {0x44, bsr},
        {0x00, break_to_irq2},                 {0x28, pull_status},
        {0x83, tst<Zp>},                       {0xA3, tst<ZpX>},
        {0x93, tst<Abs>},                      {0xB3, tst<AbsX>},
        {0x04, test_and_modify<tsb, Zp>},      {0x0C, test_and_modify<tsb, Abs>},
        {0x14, test_and_modify<trb, Zp>},      {0x1C, test_and_modify<trb, Abs>},
        {0x03, store_to_port<H6280_PORT_ST0>}, {0x13, store_to_port<H6280_PORT_ST1>},
        {0x23, store_to_port<H6280_PORT_ST2>},
        {0x54, nop},                           {0xD4, nop}, // CSL and CSH: the clock is the machine's in any case
        {0x73, block<Stride::up, Stride::up>},              // TII
        {0xC3, block<Stride::down, Stride::down>},          // TDD
        {0xD3, block<Stride::up, Stride::fixed>},           // TIN
        {0xE3, block<Stride::up, Stride::alternating>},     // TIA
        {0xF3, block<Stride::alternating, Stride::up>},     // TAI
    });
    // clang-format on
    return map;
}();

} // namespace h6280
