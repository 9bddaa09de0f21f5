// The SH-2's instructions and the loop that runs them. Codes that mean nothing do nothing.
#include "cpu/sh2/processor.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace sh2 {
namespace {

// Runs SH-2 code for a slice of cycles on the shared `cpu` record. `execute` takes a word from
// `fetch`, picks a handler by its top four bits, and looks for interrupts between instructions
// when something has asked for it. The handlers decode the remaining bits and rest on small
// helpers for memory, flags and branches. A delayed branch puts its target in PC and the address
// of the next instruction in `slot`, which `fetch` serves first. Certain loops that merely wait
// are recognised and their cycles taken off at once.
constexpr u16 NOP = 0x0009, BF_TO_PREVIOUS = 0x8BFD;

constexpr u32& r0 = cpu.r[0];
// Bits 8 to 11 number one register and bits 4 to 7 the other: 0x312C reaches `group_3` with n as
// r1 and m as r2, and adds r2 to r1.
u32& rn(u32 opcode) { return cpu.r[bits(opcode, 8, 4)]; }
u32& rm(u32 opcode) { return cpu.r[bits(opcode, 4, 4)]; }

bool t() { return cpu.sr & SR_T; }
// The bool can be ORed in as it is because T is bit 0 of SR.
void set_t(bool value) { cpu.sr = (cpu.sr & ~SR_T) | value; }

/// The loop charges the first cycle of each instruction.
void takes(int cycles) { sh2_icount -= cycles - 1; }

[[gnu::always_inline]] inline u16 program_word(u32 address) {
    return cpu_fetch_op16(Bus32be::host_offset<u16>(address & EXTERNAL_ADDRESS_MASK & ~1u));
}

// Moves. Loads extend the sign.

template <class T> u32 read_signed(u32 address) { return static_cast<std::make_signed_t<T>>(read<T>(address)); }

// A byte of 0x80 arrives as 0xFFFFFF80.
template <class T> void load(u32& target, u32 address) { target = read_signed<T>(cpu.ea = address); }
template <class T> void store(u32 address, u32 value) { write<T>(cpu.ea = address, value); }

// The pointer moves on before the read takes place, at the address it had before.
template <class T> u32 pop(u32& pointer) { return read_signed<T>(std::exchange(pointer, pointer + sizeof(T))); }
template <class T> void push(u32& pointer, u32 value) { write<T>(pointer -= sizeof(T), value); }

u32 pop_special(u32& pointer) {
    cpu.ea = pointer;
    return pop<u32>(pointer);
}

// PC is already two beyond the instruction. From 0x1002 with a displacement of 3, 0x1006 is
// rounded down to 0x1004, and 12 more give 0x1010. The u8 parameter also cuts a whole opcode down
// to its displacement.
u32 literal_address(u8 displacement) { return ((cpu.pc + 2) & ~3u) + 4 * displacement; }

// Bits 5 and 4 choose among the control registers and among the system registers.
constexpr u32* control_registers[] = {&cpu.sr, &cpu.gbr, &cpu.vbr};
constexpr u32* system_registers[] = {&cpu.mach, &cpu.macl, &cpu.pr};
// The tables have three entries, so the field must not be 3; the case labels that lead here admit
// 0 to 2.
u32& control_register(u32 opcode) { return *control_registers[bits(opcode, 4, 2)]; }
u32& system_register(u32 opcode) { return *system_registers[bits(opcode, 4, 2)]; }

void load_sr(u32 value) {
    // Bits that SR does not have are dropped. The interrupt mask may have been lowered, so the
    // loop is asked to look again at what is waiting.
    cpu.sr = value & SR_ALL;
    cpu.check_interrupts = true;
}

// Arithmetic

/// T takes the carry or borrow.
template <class Operation> u32 with_carry(u32 a, u32 b) {
    // In 64 bits, bit 32 shows a carry out of a sum and a borrow in a difference: 0 - 1 sets all
    // the upper bits. T is added after the widening, so b of 0xFFFFFFFF plus 1 does not wrap.
    const u64 result = Operation{}(u64{a}, u64{b} + t());
    set_t(bit(result, 32));
    return result;
}

template <class Operation> u32 with_overflow(s32 a, s32 b) {
    // The exact result is compared with the range of 32 bits: 0x7FFFFFFF + 1 sets T and returns
    // 0x80000000.
    const s64 result = Operation{}(s64{a}, s64{b});
    set_t(!std::in_range<s32>(result));
    return result;
}

void shift_left(u32& value, bool incoming) {
    // T is replaced here, but a rotation through T still works, because `incoming` was copied
    // before the call.
    set_t(bit(value, 31));
    value = value << 1 | incoming;
}

void shift_right(u32& value, bool incoming) {
    set_t(bit(value, 0));
    value = value >> 1 | u32{incoming} << 31;
}

// Subtracting 1 turns a zero byte into 0xFF, and `~value` rules out bytes whose top bit was
// already set. 0x12003456 leaves 0x00800000. CMP/STR passes the XOR of two registers, in which a
// zero byte means equal bytes.
bool has_zero_byte(u32 value) { return (value - 0x01010101) & ~value & 0x80808080; }

void set_division_bits(bool q, bool m, bool new_t) {
    set_bits(cpu.sr, SR_Q, q);
    set_bits(cpu.sr, SR_M, m);
    set_t(new_t);
}

void divide_step(u32& dividend, const u32& divisor) {
    // One step of a non-restoring division, which yields one quotient bit in T. These bits are
    // saved first because the shift and `set_division_bits` overwrite them.
    const bool m = cpu.sr & SR_M, old_q = cpu.sr & SR_Q, shifted_out = bit(dividend, 31);
    dividend = dividend << 1 | t();
    // Q differing from M means that the last step went too far, so this one adds. With Q, M and T
    // clear, 3 against 5 becomes 6 - 5 = 1 and T is 1; 1 becomes 2 - 5, whose borrow sets Q and
    // clears T.
    const u64 result = old_q == m ? u64{dividend} - divisor : u64{dividend} + divisor;
    dividend = result;
    const bool q = shifted_out ^ bit(result, 32) ^ m;
    set_division_bits(q, m, q == m);
}

u64 mac() { return u64{cpu.mach} << 32 | cpu.macl; }

void set_mac(u64 value) {
    cpu.mach = value >> 32;
    cpu.macl = value;
}

/// With S set, the sum of words saturates at 32 bits and that of longs at 48.
template <class T> void multiply_and_accumulate(u32 opcode) {
    constexpr s64 limit = s64{1} << 47;
    // Separate statements keep the order of the reads. If both operands name one register, the
    // second value comes from the next place in memory.
    s64 product = static_cast<s32>(pop<T>(rn(opcode)));
    product *= static_cast<s32>(pop<T>(rm(opcode)));
    // With S set, words change MACL alone. For longs the shifts by 16 extend the sign of the
    // 48-bit sum before the product is added.
    if (!(cpu.sr & SR_S))
        set_mac(mac() + product);
    else if (sizeof(T) == 2)
        cpu.macl = std::clamp<s64>(static_cast<s32>(cpu.macl) + product, INT32_MIN, INT32_MAX);
    else
        set_mac(std::clamp((static_cast<s64>(mac() << 16) >> 16) + product, -limit, limit - 1));
    takes(3);
}

/// A loop that does nothing but count is run here in one go, as far as the slice reaches.
void decrement_and_test(u32& counter) {
    // One cycle for the decrement and three for the taken branch back.
    constexpr int cycles_per_pass = 4;
    set_t(--counter == 0);
    // `previous_pc` is already the next instruction here, so this asks whether it is the branch
    // back to this one.
    if (counter <= 1 || program_word(cpu.previous_pc) != BF_TO_PREVIOUS || sh2_icount <= cycles_per_pass) return;
    // The last pass is left to run normally, so that it sets T and ends the loop, and at least one
    // cycle stays in the slice. With 100 to go and 41 cycles left, 10 passes are skipped, which
    // leaves 90 and 1.
    const int passes = std::min<u32>(counter - 1, (sh2_icount - 1) / cycles_per_pass);
    counter -= passes;
    sh2_icount -= passes * cycles_per_pass;
}

void test_and_set(u32 address) {
    const u8 value = read<u8>(address);
    set_t(value == 0);
    store<u8>(address, value | 0x80);
    takes(4);
}

u8 read_global_byte() {
    // Pays for the whole read, change and write, so `write_global_byte` charges nothing.
    takes(3);
    return read<u8>(cpu.ea = cpu.gbr + r0);
}

void write_global_byte(u8 value) { write<u8>(cpu.gbr + r0, value); }

// Branches

u32 relative(u32 displacement) { return cpu.pc + 2 + displacement; }
// Displacements count words of two bytes from four beyond the instruction, so -2 is a branch to
// itself.
u32 displaced(u32 opcode, int width) { return cpu.ea = relative(2 * sign_extend(opcode, width)); }

void branch_delayed(u32 target) {
    // The old PC is the instruction after the branch. It waits in `slot` and runs before the
    // target does; a `slot` of 0 means that none is waiting.
    cpu.slot = std::exchange(cpu.pc, target);
    takes(2);
}

void call(u32 target) {
    // The return address skips the slot: a call at 0x1000 runs 0x1002 and comes back to 0x1004. It
    // must be taken before the branch replaces PC.
    cpu.pr = cpu.pc + 2;
    branch_delayed(target);
}

void branch_if(bool taken, u32 opcode) {
    if (!taken) return;
    // No slot here: the jump is immediate. An untaken branch costs one cycle.
    jump(displaced(opcode, 8));
    takes(3);
}

void branch_delayed_if(bool taken, u32 opcode) {
    if (taken) branch_delayed(displaced(opcode, 8));
}

/// A branch to itself with an empty slot gives up the slice.
void branch_always(u32 opcode) {
    // One round of this loop takes three cycles, two for the branch and one for the NOP, so whole
    // rounds are dropped and the remainder is kept: 100 left becomes 1.
    if (sign_extend(opcode, 12) == -2 && program_word(cpu.previous_pc) == NOP) sh2_icount %= 3;
    branch_delayed(displaced(opcode, 12));
}

void trap(u8 vector) {
    cpu.ea = cpu.vbr + 4 * vector;
    enter_exception(vector);
    takes(8);
}

void return_from_exception() {
    // PC lies below SR on the stack, so it is popped first. The instruction after this one still
    // runs, and the interrupt check that `load_sr` asks for waits until it has.
    cpu.slot = std::exchange(cpu.pc, pop_special(cpu.r[15]));
    load_sr(pop_special(cpu.r[15]));
    takes(4);
}

void sleep() {
    // The check lets a waiting interrupt end the sleep right after this instruction; otherwise the
    // loop gives up the rest of the slice.
    cpu.sleeping = cpu.check_interrupts = true;
    takes(3);
}

// The opcode map, by the top four bits

// clang-format off
void group_0(u32 opcode) {
    u32& n = rn(opcode);
    switch (opcode & 0xF) {
    case 0x4: return store<u8>(r0 + n, rm(opcode));
    case 0x5: return store<u16>(r0 + n, rm(opcode));
    case 0x6: return store<u32>(r0 + n, rm(opcode));
    case 0x7: cpu.macl = n * rm(opcode); return takes(2); // MUL.L
    case 0xC: return load<u8>(n, r0 + rm(opcode));
    case 0xD: return load<u16>(n, r0 + rm(opcode));
    case 0xE: return load<u32>(n, r0 + rm(opcode));
    case 0xF: return multiply_and_accumulate<u32>(opcode);
    }
    // The codes above use bits 4 to 7 as a register number. In the rest bits 4 and 5 choose the
    // operation, hence the wider mask. A code in neither switch does nothing.
    switch (opcode & 0x3F) {
    case 0x02: case 0x12: case 0x22: n = control_register(opcode); return; // STC
    case 0x0A: case 0x1A: case 0x2A: n = system_register(opcode); return;  // STS
    case 0x03: return call(relative(n));                                   // BSRF
    case 0x23: return branch_delayed(relative(n));                         // BRAF
    case 0x08: return set_t(false);
    case 0x18: return set_t(true);
    case 0x28: return set_mac(0);
    case 0x19: return set_division_bits(false, false, false);              // DIV0U
    case 0x29: n = t(); return;
    case 0x0B: return branch_delayed(cpu.ea = cpu.pr);                     // RTS
    case 0x1B: return sleep();
    case 0x2B: return return_from_exception();
    }
}

void group_2(u32 opcode) {
    u32& n = rn(opcode);
    // A copy, because a push moves n first: when both are the same register, the value from before
    // the move is stored.
    const u32 m = rm(opcode);
    switch (opcode & 0xF) {
    case 0x0: return store<u8>(n, m);
    case 0x1: return store<u16>(n, m);
    case 0x2: return store<u32>(n, m);
    case 0x4: return push<u8>(n, m);
    case 0x5: return push<u16>(n, m);
    case 0x6: return push<u32>(n, m);
    case 0x7: return set_division_bits(bit(n, 31), bit(m, 31), bit(n ^ m, 31)); // DIV0S
    case 0x8: return set_t((n & m) == 0);
    case 0x9: n &= m; return;
    case 0xA: n ^= m; return;
    case 0xB: n |= m; return;
    case 0xC: return set_t(has_zero_byte(n ^ m));         // CMP/STR
    // Takes the middle of the pair m:n. With n at 0x12345678 and m at 0x9ABCDEF0 the result is
    // 0xDEF01234.
    case 0xD: n = m << 16 | n >> 16; return;              // XTRCT
    // Without the u32 both factors would become int, and 0xFFFF * 0xFFFF would overflow it.
    case 0xE: cpu.macl = u32{u16(n)} * u16(m); return;    // MULU.W
    case 0xF: cpu.macl = s16(n) * s16(m); return;         // MULS.W
    }
}

void group_3(u32 opcode) {
    u32& n = rn(opcode);
    const u32& m = rm(opcode);
    switch (opcode & 0xF) {
    case 0x0: return set_t(n == m);
    case 0x2: return set_t(n >= m);
    case 0x3: return set_t(s32(n) >= s32(m));
    case 0x4: return divide_step(n, m);
    case 0x5: set_mac(u64{n} * m); return takes(2);           // DMULU.L
    case 0x6: return set_t(n > m);
    case 0x7: return set_t(s32(n) > s32(m));
    case 0x8: n -= m; return;
    case 0xA: n = with_carry<std::minus<>>(n, m); return;
    case 0xB: n = with_overflow<std::minus<>>(n, m); return;
    case 0xC: n += m; return;
    case 0xD: set_mac(s64{s32(n)} * s32(m)); return takes(2); // DMULS.L
    case 0xE: n = with_carry<std::plus<>>(n, m); return;
    case 0xF: n = with_overflow<std::plus<>>(n, m); return;
    }
}

void group_4(u32 opcode) {
    u32& n = rn(opcode);
    switch (opcode & 0x3F) {
    case 0x00: case 0x20: return shift_left(n, false); // SHLL, SHAL
    case 0x04: return shift_left(n, bit(n, 31));       // ROTL
    case 0x24: return shift_left(n, t());              // ROTCL
    case 0x01: return shift_right(n, false);           // SHLR
    case 0x21: return shift_right(n, bit(n, 31));      // SHAR
    case 0x05: return shift_right(n, bit(n, 0));       // ROTR
    case 0x25: return shift_right(n, t());             // ROTCR
    case 0x08: n <<= 2; return;
    case 0x18: n <<= 8; return;
    case 0x28: n <<= 16; return;
    case 0x09: n >>= 2; return;
    case 0x19: n >>= 8; return;
    case 0x29: n >>= 16; return;
    case 0x02: case 0x12: case 0x22: return store<u32>(n -= 4, system_register(opcode));           // STS.L
    case 0x03: case 0x13: case 0x23: store<u32>(n -= 4, control_register(opcode)); return takes(2); // STC.L
    case 0x06: case 0x16: case 0x26: system_register(opcode) = pop_special(n); return;             // LDS.L
    case 0x0A: case 0x1A: case 0x2A: system_register(opcode) = n; return;                          // LDS
    // SR has to go through `load_sr`; GBR and VBR are stored as they are.
    case 0x07: load_sr(pop_special(n)); return takes(3);                                           // LDC.L
    case 0x17: case 0x27: control_register(opcode) = pop_special(n); return takes(3);
    case 0x0E: return load_sr(n);                                                                  // LDC
    case 0x1E: case 0x2E: control_register(opcode) = n; return;
    case 0x0B: return call(cpu.ea = n);           // JSR
    case 0x2B: return branch_delayed(cpu.ea = n); // JMP
    case 0x10: return decrement_and_test(n);
    case 0x11: return set_t(s32(n) >= 0);
    case 0x15: return set_t(s32(n) > 0);
    case 0x1B: return test_and_set(n);
    // Bits 4 and 5 belong to the number of m here, so all four values are listed.
    case 0x0F: case 0x1F: case 0x2F: case 0x3F: return multiply_and_accumulate<u16>(opcode);
    }
}

void group_6(u32 opcode) {
    u32& n = rn(opcode);
    u32& m = rm(opcode);
    switch (opcode & 0xF) {
    case 0x0: return load<u8>(n, m);
    case 0x1: return load<u16>(n, m);
    case 0x2: return load<u32>(n, m);
    case 0x3: n = m; return;
    // The assignment comes last, so when n and m are one register the loaded value wins over the
    // increment.
    case 0x4: n = pop<u8>(m); return;
    case 0x5: n = pop<u16>(m); return;
    case 0x6: n = pop<u32>(m); return;
    case 0x7: n = ~m; return;
    // Swaps the two low bytes and keeps the upper half: 0x12345678 becomes 0x12347856.
    case 0x8: n = (m & 0xFFFF0000) | swap_bytes(u16(m)); return;
    case 0x9: n = std::rotl(m, 16); return;
    case 0xA: n = with_carry<std::minus<>>(0, m); return; // NEGC
    case 0xB: n = -m; return;
    case 0xC: n = u8(m); return;
    case 0xD: n = u16(m); return;
    case 0xE: n = s8(m); return;
    case 0xF: n = s16(m); return;
    }
}

void group_8(u32 opcode) {
    const u32 displacement = opcode & 0xF;
    switch (bits(opcode, 8, 4)) {
    case 0x0: return store<u8>(rm(opcode) + displacement, r0);
    case 0x1: return store<u16>(rm(opcode) + 2 * displacement, r0);
    case 0x4: return load<u8>(r0, rm(opcode) + displacement);
    case 0x5: return load<u16>(r0, rm(opcode) + 2 * displacement);
    // The immediate is signed, so 0xFF matches an r0 of 0xFFFFFFFF.
    case 0x8: return set_t(s32(r0) == s8(opcode));
    case 0x9: return branch_if(t(), opcode);
    case 0xB: return branch_if(!t(), opcode);
    case 0xD: return branch_delayed_if(t(), opcode);
    case 0xF: return branch_delayed_if(!t(), opcode);
    }
}

void group_c(u32 opcode) {
    const u8 value = opcode;
    switch (bits(opcode, 8, 4)) {
    case 0x0: return store<u8>(cpu.gbr + value, r0);
    case 0x1: return store<u16>(cpu.gbr + 2 * value, r0);
    case 0x2: return store<u32>(cpu.gbr + 4 * value, r0);
    case 0x3: return trap(value);
    case 0x4: return load<u8>(r0, cpu.gbr + value);
    case 0x5: return load<u16>(r0, cpu.gbr + 2 * value);
    case 0x6: return load<u32>(r0, cpu.gbr + 4 * value);
    case 0x7: r0 = cpu.ea = literal_address(value); return; // MOVA
    case 0x8: return set_t((r0 & value) == 0);
    // The value is extended with zeros, so this also clears bits 8 to 31 of r0, while XOR and OR
    // leave them alone.
    case 0x9: r0 &= value; return;
    case 0xA: r0 ^= value; return;
    case 0xB: r0 |= value; return;
    case 0xC: return set_t((read_global_byte() & value) == 0);
    case 0xD: return write_global_byte(read_global_byte() & value);
    case 0xE: return write_global_byte(read_global_byte() ^ value);
    case 0xF: return write_global_byte(read_global_byte() | value);
    }
}

using Group = void (*)(u32 opcode);
// The index is the top four bits, so the order of the entries is the encoding. 0xE1FF takes the
// entry before the last and sets r1 to -1.
constexpr Group groups[16] = {
    group_0,
    [](u32 opcode) { store<u32>(rn(opcode) + 4 * (opcode & 0xF), rm(opcode)); },
    group_2,
    group_3,
    group_4,
    [](u32 opcode) { load<u32>(rn(opcode), rm(opcode) + 4 * (opcode & 0xF)); },
    group_6,
    [](u32 opcode) { rn(opcode) += s8(opcode); },
    group_8,
    [](u32 opcode) { load<u16>(rn(opcode), relative(2 * u8(opcode))); },
    branch_always,
    [](u32 opcode) { call(displaced(opcode, 12)); },
    group_c,
    [](u32 opcode) { load<u32>(rn(opcode), literal_address(opcode)); },
    [](u32 opcode) { rn(opcode) = s8(opcode); },
    [](u32) {},
};
// clang-format on

/// While an instruction runs PC is two beyond it, or at the target of the branch whose slot it fills.
u16 fetch() {
    if (!cpu.slot) [[likely]] {
        cpu.previous_pc = cpu.pc += 2;
        return program_word(cpu.pc - 2);
    }
    // The slot is emptied before its instruction runs, so that the next fetch goes on at the
    // target, which PC has held since the branch.
    const u16 opcode = program_word(std::exchange(cpu.slot, 0));
    jump(cpu.pc);
    cpu.previous_pc = cpu.pc;
    return opcode;
}

/// Nothing can wake the processor within a slice.
void sleep_through_slice() {
    // Sleep passes in steps of three cycles, rounded up: 10 left takes off 12 and leaves -2.
    if (sh2_icount > 0) sh2_icount -= (sh2_icount + 2) / 3 * 3;
}

} // namespace

int execute(int cycles) {
    sh2_icount = cycles;
    // An interrupt that came between slices can end the sleep before any time is given up.
    if (cpu.sleeping) accept_interrupt();
    if (cpu.sleeping) sleep_through_slice();
    while (sh2_icount > 0) {
        const u32 opcode = fetch();
        groups[opcode >> 12](opcode);
        --sh2_icount;
        // No interrupt is taken between a branch and its slot, where PC is already the target and
        // the slot's instruction would still be owed.
        if (cpu.check_interrupts && !cpu.slot) [[unlikely]] {
            accept_interrupt();
            if (cpu.sleeping) sleep_through_slice();
        }
    }
    // Includes the cycles by which the last instruction overran the slice.
    return cycles - sh2_icount;
}

} // namespace sh2
