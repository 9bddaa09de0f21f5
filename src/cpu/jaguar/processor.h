// The registers of the Jaguar's GPU and DSP.
#pragma once

#include "cpu/jaguar/jaguar.h"

namespace jaguar {

constexpr u32 Z = 1 << 0, C = 1 << 1, N = 1 << 2, IN_INTERRUPT = 1 << 3, REGISTER_PAGE = 1 << 14;
constexpr u32 CTRL_GO = 1 << 0;

using RegisterBank = std::array<u32, 32>;

struct JaguarContext {
    RegisterBank r{};         ///< the live bank
    RegisterBank alternate{}; ///< the other
    bool live_bank = false;
    std::array<u32, JAGUAR_CONTROL_WORDS> control{};
    u32 previous_pc = 0;
    u64 accumulator = 0;
    int after_bank_switch = 0; ///< what the cycle counter holds during the instruction that follows one
    u16 jump_in_slot = 0;      ///< one that the last slice had no time for
    bool is_dsp = false;
    u32 own_control_words = 0; ///< the address of the first on the unit's own bus
    JaguarConfig config;
};

extern JaguarContext cpu;

inline constexpr u32& flags = cpu.control[JAGUAR_CONTROL_FLAGS];
inline constexpr u32& pc = cpu.control[JAGUAR_CONTROL_PC];

inline RegisterBank& bank(bool number) { return number == cpu.live_bank ? cpu.r : cpu.alternate; }

inline u16 program_word(u32 address) { return cpu_fetch_op16(Bus32be::host_offset<u16>(address & ~1u)); }

int execute(int cycles);

} // namespace jaguar
