// The ARM's banked registers, the fields of R15, and its exceptions.
#pragma once

#include "base/tables.h"
#include "cpu/arm/arm.h"

namespace arm {

enum Mode : u32 { USER_MODE, FIQ_MODE, IRQ_MODE, SUPERVISOR_MODE };

// The fields of R15
constexpr u32 CONDITION_FLAGS = 0xF0000000, IRQ_DISABLED = 1 << 27, FIQ_DISABLED = 1 << 26;
constexpr u32 PC_FIELD = 0x03FFFFFC, MODE_FIELD = 3;

constexpr u32 N = 8, Z = 4, C = 2, V = 1;

struct ArmContext {
    std::array<u32, 15> r{}; ///< of the current mode

    // R15, taken apart
    u32 pc = 0; ///< of the next instruction, also while one runs
    u32 flags = 0;
    u32 control = 0; ///< mode and interrupt masks, in their places

    /// All registers in the order of their codes. Those above are up to date here only after `store_live_registers`.
    std::array<u32, ARM_SR14> slots{};
    bool irq_pending = false, fiq_pending = false;
    bool may_interrupt = false; ///< lines or masks have changed since the last check
};

extern ArmContext cpu;

/// By 16 * mode + register.
inline constexpr auto slot_numbers = tabulate<u8, 64>([](int index) {
    constexpr int first_banked[] = {15, 8, 13, 13};
    constexpr int code_of_r14[] = {ARM_R14, ARM_FR14, ARM_IR14, ARM_SR14};
    const int mode = index / 16, number = index % 16;
    return number >= first_banked[mode] && number < 15 ? code_of_r14[mode] - ARM_R14 + number : number;
});

inline u32 mode() { return cpu.control & MODE_FIELD; }
inline u32 slot_of(u32 number) { return slot_numbers[16 * mode() + number]; }

/// R15 with its PC field moved on, which never carries into the flags.
inline u32 r15(u32 lead = 0) { return cpu.flags << 28 | cpu.control | ((cpu.pc + lead) & PC_FIELD); }

void store_live_registers();

/// Replaces the bits of `mask`, and brings in the registers of the new mode.
void write_r15(u32 mask, u32 value);

/// `entry` is the new PC and mode, with the interrupts to disable.
void enter_exception(u32 entry, u32 return_address);

/// The aligned word, turned left by a byte for each byte that the address lies beyond it.
inline u32 read_word(u32 address) { return std::rotl(Bus32le::read<u32>(address), 8 * (address % 4)); }

void check_interrupts();
int execute(int cycles);

} // namespace arm
