// The registers that the 6809 and the HD6309 have in common, as seen from outside: by code, as text and in save states.
#pragma once

#include "core/state.h"
#include "cpu/m6809/registers.h"

namespace m6809 {

inline constexpr RegisterText register_texts[] = {
    {M6809_PC, "PC:%04X"}, {M6809_S, "S:%04X"},         {M6809_CC, "CC:%02X"},       {M6809_A, "A:%02X"},
    {M6809_B, "B:%02X"},   {M6809_U, "U:%04X"},         {M6809_X, "X:%04X"},         {M6809_Y, "Y:%04X"},
    {M6809_DP, "DP:%02X"}, {M6809_NMI_STATE, "NMI:%X"}, {M6809_IRQ_STATE, "IRQ:%X"}, {M6809_FIRQ_STATE, "FIRQ:%X"},
};

u32 get_reg(int code);
void set_reg(int code, u32 value);

std::string flags_text();

/// Clears the live registers and enters them into `section`.
void init(const StateSection& section);

} // namespace m6809
