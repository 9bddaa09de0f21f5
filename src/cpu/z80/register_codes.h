// The registers that the Z80 and the Z180 have in common, as seen from outside: by code, as text and in save states.
#pragma once

#include "core/cpu.h"
#include "core/state.h"
#include "cpu/z80/interrupts.h"

#include <optional>
#include <string>

namespace z80 {

inline constexpr RegisterText pair_texts[] = {
    {Z80_PC, "PC:%04X"},  {Z80_SP, "SP:%04X"},  {Z80_AF, "AF:%04X"},  {Z80_BC, "BC:%04X"},
    {Z80_DE, "DE:%04X"},  {Z80_HL, "HL:%04X"},  {Z80_IX, "IX:%04X"},  {Z80_IY, "IY:%04X"},
    {Z80_AF2, "AF'%04X"}, {Z80_BC2, "BC'%04X"}, {Z80_DE2, "DE'%04X"}, {Z80_HL2, "HL'%04X"},
};

// `dc0_code` is where the states of the daisy chain begin among the member's register codes.
u32 get_register(Registers& cpu, int code, int dc0_code);
void set_register(Registers& cpu, int code, u32 value, int dc0_code);

/// Empty but for the state of a device that is on the chain.
std::string device_text(const Registers& cpu, int code, int dc0_code);
std::string flags_text(Registers& cpu);

void register_state(const StateSection& section, Registers& cpu);

/// Sets the registers as a reset leaves them, and attaches the daisy chain that `parameter` may point to.
void reset_registers(Registers& cpu, RecordRef parameter);

// The same as `get_register` and `set_register`, with the codes that need the member's bus.

u32 get_reg(auto& cpu, int code, int dc0_code) {
    const std::optional<u16> entry = stack_word_address(cpu.sp, code);
    return entry ? read_word(cpu, *entry) : get_register(cpu, code, dc0_code);
}

void set_reg(auto& cpu, int code, u32 value, int dc0_code) {
    if (const std::optional<u16> entry = stack_word_address(cpu.sp, code)) {
        write_word(cpu, *entry, static_cast<u16>(value));
    } else if (code == REG_PC) {
        cpu.jump(static_cast<u16>(value));
    } else {
        set_register(cpu, code, value, dc0_code);
    }
}

} // namespace z80
