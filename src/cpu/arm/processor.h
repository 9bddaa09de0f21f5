// The ARM's banked registers, the fields of R15, and its exceptions.
#pragma once

#include "base/tables.h"
#include "cpu/arm/arm.h"

namespace arm {

enum Mode : u32 { USER_MODE, FIQ_MODE, IRQ_MODE, SUPERVISOR_MODE };

constexpr u32 N = 1u << 31, Z = 1 << 30, C = 1 << 29, V = 1 << 28, IRQ_DISABLED = 1 << 27, FIQ_DISABLED = 1 << 26;
constexpr u32 CONDITION_FLAGS = N | Z | C | V, PC_FIELD = 0x03FFFFFC, MODE_FIELD = 3;

struct ArmContext {
    std::array<u32, ARM_SR14> slots{}; ///< in the order of the register codes
    bool irq_pending = false, fiq_pending = false;
};

extern ArmContext cpu;

/// Its PC field is that of the next instruction, also while one runs.
constexpr u32& r15 = cpu.slots[15];

/// By 16 * mode + register.
inline constexpr auto slot_numbers = tabulate<u8, 64>([](int index) {
    constexpr int first_banked[] = {15, 8, 13, 13};
    constexpr int code_of_r14[] = {ARM_R14, ARM_FR14, ARM_IR14, ARM_SR14};
    const int mode = index / 16, number = index % 16;
    return number >= first_banked[mode] && number < 15 ? code_of_r14[mode] - ARM_R14 + number : number;
});

inline u32& reg(u32 number, u32 mode = r15 & MODE_FIELD) { return cpu.slots[slot_numbers[16 * mode + number]]; }

/// R15 with its PC field moved on, which never carries into the flags.
inline u32 r15_plus(u32 distance) { return (r15 & ~PC_FIELD) | ((r15 + distance) & PC_FIELD); }

/// `entry` is the new PC and mode, with the interrupts to disable.
inline void enter_exception(u32 entry, u32 return_address) {
    r15 = (r15 & ~(PC_FIELD | MODE_FIELD)) | entry;
    reg(14) = return_address;
}

inline u32 read_word(u32 address) { return std::rotr(Bus32le::read<u32>(address), 8 * (address % 4)); }

void check_interrupts();
int execute(int cycles);

} // namespace arm
