// The state of the PDP-1, and what its files share. Words have 18 bits and are in one's complement.
#pragma once

#include "cpu/pdp1/pdp1.h"

namespace pdp1 {

constexpr u32 WORD = 0777777, SIGN = 0400000;
constexpr u32 INDIRECT = 010000, WITHIN_FIELD = 07777;
constexpr u32 ALL_SIX = 077; ///< program flags or sense switches

/// The high five bits of an instruction.
// clang-format off
enum Operation : u32 {
    AND = 001, IOR, XOR, XCT, CAL = 007,
    LAC = 010, LIO, DAC, DAP, DIP, DIO, DZM,
    ADD = 020, SUB, IDX, ISP, SAD, SAS, MUL, DIV,
    JMP = 030, JSP, SKP, SFT, LAW, IOT, OPR = 037,
};
// clang-format on

struct Pdp1Context {
    u32 pc = 0, ir = 0, mb = 0, ma = 0, ac = 0, io = 0;
    u32 flags = 0;
    bool ov = false;

    // The console
    u32 ta = 0, tw = 0, ss = 0;
    bool single_step = false, single_instruction = false, extend_switch = false;

    bool run = false;
    bool cyc = false;   ///< the instruction needs a further cycle
    bool defer = false; ///< and that one follows an indirect address
    bool rim = false;   ///< read-in mode
    int rim_step = 0;

    bool exd = false;         ///< extend mode
    bool ext_address = false; ///< MB holds a whole address, not one within the field
    u32 field_mask = 0;

    bool ioc = false; ///< an IOT that waits may call its device
    bool ioh = false; ///< it is waiting
    bool ios = false; ///< a device has finished

    // The sequence break system, with a bit for each channel
    bool sbm = false;
    u16 lines = 0, enabled = 0, requested = 0, in_progress = 0;
    u16 due = 0;
    int break_cycle = 0;
    bool break_hold = false;      ///< none may start in this cycle
    bool restore_pending = false; ///< the jump under way returns from one

    bool attention = false; ///< something may have happened that calls for more than a plain cycle

    Pdp1ResetParam options;

    u32 address_mask() const { return field_mask | WITHIN_FIELD; }
};

inline constinit Pdp1Context cpu;

inline u32 read(u32 address) { return Bus32be::read<u32>(4 * address) & WORD; }

/// Reads the word at MA into MB.
inline u32 load() { return cpu.mb = read(cpu.ma); }

/// An address wraps around within its field.
inline u32 stepped(u32 address, int step) { return (address & cpu.field_mask) | ((address + step) & WITHIN_FIELD); }
inline void skip() { cpu.pc = stepped(cpu.pc, 1); }

/// The bit of program flag or sense switch 1 to 6.
constexpr u32 numbered_bit(int number) { return 0100 >> number; }

constexpr u32 complement(u32 word) { return word ^ WORD; }
constexpr bool is_negative(u32 word) { return word & SIGN; }

constexpr u32 MINUS_ZERO = WORD;

/// A carry out of the sign comes back in at the lowest bit.
constexpr u32 end_around(u32 sum) { return (sum + (sum >> 18)) & WORD; }
constexpr u32 normalised(u32 word) { return word == MINUS_ZERO ? 0 : word; }

inline u32 sum_with_overflow(u32 left, u32 right) {
    const u32 sum = end_around(left + right);
    cpu.ov |= is_negative((left ^ sum) & (right ^ sum));
    return sum;
}

// Sums are here rather than in arithmetic.cpp, so that the execute cycle has them inline.
inline void add() { cpu.ac = normalised(sum_with_overflow(cpu.ac, load())); }
inline void subtract() { cpu.ac = complement(sum_with_overflow(complement(cpu.ac), load())); }

// arithmetic.cpp
void multiply();
void divide();
void shift();

// cycles.cpp
void update_breaks();
int pdp1_execute(int cycles);

} // namespace pdp1
