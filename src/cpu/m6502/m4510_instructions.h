// The registers and instructions that the 4510 adds to those of the 65C02.
#pragma once

#include "cpu/m6502/cycles.h"
#include "cpu/m6502/interrupts.h"
#include "cpu/m6502/m4510.h"
#include "cpu/m6502/opcodes.h"

namespace m6502::csg {

constexpr u8 FLAG_E = FLAG_R; ///< keeps the stack within its page
constexpr u8 OPCODE_TYS = 0x2B;
constexpr u8 OPCODE_MAP = 0x5C;

struct M4510Context : RegistersWithLines {
    u8 z = 0;
    u8 b = 0;   ///< the page that serves as zero page
    u8 sph = 0; ///< the high byte of the stack pointer
    bool between_maps = false;
    u16 map_low = 0, map_high = 0;
    std::array<Offset, 8> block_offset{}; ///< added to the addresses of each 8 KB

    static constexpr int& icount = m4510_ICount;
    static constexpr Penalties penalties = {.taken_branch = 0, .branch_to_other_page = 0, .index_into_other_page = 1};
    static constexpr Traits traits() { return {.cmos = true}; }
    static constexpr bool zero_page_sets_ea = true;

    static Offset translation(u16 address);
    u16 zero_page() const { return b << 8; }
    u16 stack_page() const { return sph << 8; }
    u16 sp() const { return make_word(sph, s); }

    /// The address so many bytes from `address` in the stack.
    u16 along_stack(u16 address, int step) const {
        const u16 sum = address + step;
        return p & FLAG_E ? make_word(high_byte(address), low_byte(sum)) : sum;
    }

    void set_sp(u16 value) {
        s = low_byte(value);
        sph = high_byte(value);
    }

    void move_stack(int step) {
        const int sum = s + step;
        if (sum != low_byte(sum) && !(p & FLAG_E)) [[unlikely]]
            sph += sum >> 8;
        s = sum;
    }

    void restore_status(u8 pulled) { set_status((pulled & ~FLAG_E) | (p & FLAG_E) | FLAG_B); }
    bool map_is_next() { return opcode_at(*this, pc) == OPCODE_MAP; }
    bool holds_off_irq() { return between_maps && map_is_next(); }

    /// Each word has an offset in pages in its low twelve bits, and above them a bit for each block that takes it.
    void set_mapping(u16 low, u16 high) {
        map_low = low;
        map_high = high;
        for (int block = 0; block < 8; ++block) {
            const u16 word = block < 4 ? low : high;
            block_offset[block] = bit(word, 12 + block % 4) ? bits(word, 0, 12) << 8 : 0;
        }
        forget_cached_pages();
    }
};

constexpr auto Z = &M4510Context::z;
constexpr auto B = &M4510Context::b;
constexpr auto SPH = &M4510Context::sph;

/// (d,SP),Y. With a stack of 16 bits (E clear) the offset is added to the whole of SP, as pushes and pulls step it, and
/// not to its low byte alone: what a caller stacked above a page boundary is found there, where a sum kept within SP's
/// page would read the page below. With E set both bytes of the pointer stay within the stack page.
struct StackY {
    static u16 address(M4510Context& cpu) {
        const u16 place = cpu.along_stack(cpu.sp(), fetch_byte(cpu));
        const u8 low = read(cpu, place);
        const u16 pointer = make_word(read(cpu, cpu.along_stack(place, 1)), low);
        return effective(cpu, index_pointer(cpu, pointer, cpu.y));
    }
};

inline constexpr auto neg = [](Registers& cpu, u8 value) { return set_nz(cpu, -value); };
inline constexpr auto cpz = [](M4510Context& cpu, u8 value) { difference(cpu, cpu.z, value); };
inline constexpr auto asr = [](Registers& cpu, u8 value) {
    return set_nzc(cpu, static_cast<s8>(value) >> 1, bit(value, 0));
};

// Words

inline constexpr auto inw = [](Registers&, u16 value) -> u16 { return value + 1; };
inline constexpr auto dew = [](Registers&, u16 value) -> u16 { return value - 1; };

inline constexpr auto asw = [](Registers& cpu, u16 value) -> u16 {
    cpu.set_flags(FLAG_C, flag_if(bit(value, 15), FLAG_C));
    return value << 1;
};

inline constexpr auto row = [](Registers& cpu, u16 value) -> u16 {
    const bool carry = cpu.carry();
    return asw(cpu, value) | carry;
};

template <auto operation, class Mode> void modify_word(M4510Context& cpu) {
    const u16 address = Mode::address(cpu);
    const u16 result = operation(cpu, read_word(cpu, address));
    cpu.nz = nz_result(bit(result, 15), result == 0);
    write_word(cpu, address, result);
}

// PHW pushes the low byte first, unlike a call.

inline void phw_immediate(M4510Context& cpu) { push_word(cpu, swap_bytes(fetch_word(cpu))); }

inline void phw_absolute(M4510Context& cpu) {
    cpu.ea = fetch_word(cpu);
    push_word(cpu, swap_bytes(read_word(cpu, cpu.ea)));
}

// Control

inline void bra_long(M4510Context& cpu) { jump_by(cpu, fetch_word(cpu)); }

template <u8 flag, bool value> void branch_long(M4510Context& cpu) {
    if (cpu.has<flag>() == value)
        bra_long(cpu);
    else
        cpu.pc += 2;
}

/// Unlike JMP's, the pointer of an indirect JSR does not leave its page: neither its second byte, nor the index.
inline void jsr_through(M4510Context& cpu, u16 pointer) {
    const u16 page = pointer & 0xFF00;
    cpu.ea = page | low_byte(pointer + 1);
    jump_to(cpu, read_word_in_page(cpu, page, low_byte(pointer)));
}

inline void jsr_indirect(M4510Context& cpu) { call<jsr_through>(cpu); }
inline void jsr_indexed(M4510Context& cpu) {
    call<[](M4510Context& called, u16 table) { jsr_through(called, (table & 0xFF00) | low_byte(table + called.x)); }>(
        cpu);
}

/// Returns, and releases the caller's arguments.
inline void rtn(M4510Context& cpu) {
    const u8 argument_bytes = fetch_byte(cpu);
    const u16 last_byte_of_call = pull_word(cpu);
    cpu.move_stack(argument_bytes);
    resume_at(cpu, last_byte_of_call + 1);
}

inline void tys(M4510Context& cpu) { cpu.sph = cpu.y; }

/// No interrupt may find half a stack pointer, so a TYS that follows is run at once. It is looked for where the program
/// is mapped, which is where the next instruction is: the byte at the same address unmapped is another's.
inline void txs_then_tys(M4510Context& cpu) {
    txs(cpu);
    if (opcode_at(cpu, cpu.pc) != OPCODE_TYS) return;
    ++cpu.pc;
    cpu.icount -= cycles_4510[OPCODE_TYS];
    tys(cpu);
}

void run_next_instruction();

/// MAP takes the next instruction with it, so that no interrupt finds a mapping half set up. If that is a MAP too,
/// only IRQ is held off: the slice must be able to end. The EOM that programs put after MAP is a NOP that ends the
/// hold on interrupts; it does not undo the mapping, which a rule that cleared every block at MAP, EOM would do to
/// each mapping set up in the usual way.
inline void map_memory(M4510Context& cpu) {
    cpu.set_mapping(make_word(cpu.x, cpu.a), make_word(cpu.z, cpu.y));
    follow_pc(cpu);
    cpu.between_maps = cpu.map_is_next();
    if (!cpu.between_maps) run_next_instruction();
}

inline constexpr auto instructions = [] {
    auto map = cmos_map<M4510Context>(nop); // no opcode is left undefined
    // clang-format off
    amend<M4510Context>(map, {
        {0x13, branch_long<FLAG_N, false>}, {0x33, branch_long<FLAG_N, true>},  {0x83, bra_long},
        {0x53, branch_long<FLAG_V, false>}, {0x73, branch_long<FLAG_V, true>},  {0x63, bsr_long},
        {0x93, branch_long<FLAG_C, false>}, {0xB3, branch_long<FLAG_C, true>},  {0x22, jsr_indirect},
        {0xD3, branch_long<FLAG_Z, false>}, {0xF3, branch_long<FLAG_Z, true>},  {0x23, jsr_indexed},
        {0x62, rtn},                        {0x5C, map_memory},                 {0x42, change<neg, A>},
        {0x02, clear<FLAG_E>},              {0x03, set<FLAG_E>},                {0x0B, transfer<SPH, Y>},
        {0x9A, txs_then_tys},               {0x2B, tys},                        {0x5B, transfer<A, B>},
        {0x4B, transfer<A, Z>},             {0x6B, transfer<Z, A>},             {0x7B, transfer<B, A>},
        {0x43, change<asr, A>},             {0x44, modify<asr, Zp>},            {0x54, modify<asr, ZpX>},
        {0xA3, load<Z, Imm>},               {0xAB, load<Z, Abs>},               {0xBB, load<Z, AbsX>},
        {0xC2, use<cpz, Imm>},              {0xD4, use<cpz, Zp>},               {0xDC, use<cpz, Abs>},
        {0x1B, change<inc, Z>},             {0x3B, change<dec, Z>},
        {0xDB, push_from<Z>},               {0xFB, pull_into<Z>},
        {0x82, store<A, StackY>},           {0xE2, load<A, StackY>},
        {0x8B, store<Y, AbsX>},             {0x9B, store<X, AbsY>},
        {0xC3, modify_word<dew, Zp>},       {0xE3, modify_word<inw, Zp>},
        {0xCB, modify_word<asw, Abs>},      {0xEB, modify_word<row, Abs>},
        {0xF4, phw_immediate},              {0xFC, phw_absolute},
    });
    // clang-format on
    return map;
}();

} // namespace m6502::csg
