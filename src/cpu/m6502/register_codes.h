// The registers that all members of the 6502 family have, as seen from outside.
#pragma once

#include "cpu/m6502/m6502.h"
#include "cpu/m6502/operands.h"

#include <optional>

namespace m6502 {

// Gives code outside the processor numbered access to its registers, through `get_register` and
// `set_register`. Both try `byte_register` for S, A, X and Y and `stack_entry_address` for words
// in the stack page. A code that neither knows reads as 0 and writes nothing.
inline constexpr u8 window_layout[] = {25, 0, 55, 2, 0, 0, 24, 22, 25, 3, 55, 9, 25, 13, 55, 9, 0, 23, 80, 1};

inline std::string flags_text(const Registers& cpu) { return flag_letters(cpu.status(), "NVRBDIZC"); }

inline u8* byte_register(Registers& cpu, int code) {
    switch (code) {
    case REG_SP:
    case M6502_S: return &cpu.s;
    case M6502_A: return &cpu.a;
    case M6502_X: return &cpu.x;
    case M6502_Y: return &cpu.y;
    default: return nullptr;
    }
}

/// Nothing for a code that names no entry inside the stack page.
std::optional<u16> stack_entry_address(const auto& cpu, int code) {
    const s64 offset = cpu.s + 2 * (s64{REG_SP_CONTENTS} - code);
    if (code > REG_SP_CONTENTS || offset > 0xFE) return std::nullopt;
    return cpu.stack_page() + offset;
}

u32 get_register(auto& cpu, int code) {
    if (code == REG_PC || code == M6502_PC) return cpu.pc;
    if (code == REG_PREVIOUSPC) return cpu.prev_pc;
    if (code == M6502_P) return cpu.status();
    if (const u8* byte = byte_register(cpu, code)) return *byte;
    if (const auto address = stack_entry_address(cpu, code)) return read_word(cpu, *address);
    return 0;
}

// REG_PC also moves the code window, while M6502_PC only stores.
void set_register(auto& cpu, int code, u32 value) {
    if (code == REG_PC) resume_at(cpu, value);
    if (code == M6502_PC) cpu.pc = value;
    if (code == M6502_P) cpu.set_status(value);
    if (u8* byte = byte_register(cpu, code)) *byte = value;
    if (const auto address = stack_entry_address(cpu, code)) write_word(cpu, *address, value);
}

} // namespace m6502
