// The registers as seen from outside: by their codes, as text and in save states.
#pragma once

#include "cpu/m68000/processor.h"

namespace m68000 {

/// These know the codes of the 68020. Writing one has no effect but on that register, and on the stack in use for SR.
u32 get_register(int code);
void set_register(int code, u32 value);

void register_state(std::string_view module);

inline constexpr u8 window_layout[] = {48, 0, 32, 13, 0, 0, 47, 13, 0, 14, 47, 8, 48, 14, 32, 8, 0, 23, 80, 1};

// clang-format off
inline constexpr u8 data_and_address_layout[] = {
    M68K_D0, M68K_A0, LAYOUT_NEW_LINE,
    M68K_D1, M68K_A1, LAYOUT_NEW_LINE,
    M68K_D2, M68K_A2, LAYOUT_NEW_LINE,
    M68K_D3, M68K_A3, LAYOUT_NEW_LINE,
    M68K_D4, M68K_A4, LAYOUT_NEW_LINE,
    M68K_D5, M68K_A5, LAYOUT_NEW_LINE,
    M68K_D6, M68K_A6, LAYOUT_NEW_LINE,
    M68K_D7, M68K_A7,
};
// clang-format on

/// What the entries of all four types in the table of processors have in common.
constexpr CpuCoreInterface family_interface(CpuType type, const char* name, CpuBus bus) {
    return {
        .type = type,
        .name = name,
        .family = "Motorola 68K",
        .context = CpuContext(&cpu),
        .icount = &m68k_ICount,
        .irq_line_count = 8,
        .default_irq_vector = M68K_INT_ACK_AUTOVECTOR,
        .bus = bus,
        .align_unit = bus.databus_width / 8,
        .max_inst_len = 10,
        .win_layout = window_layout,
    };
}

} // namespace m68000
