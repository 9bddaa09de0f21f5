// The one set of registers that the 6502, the 65C02, the 6510, the N2A03 and their twins share, and their three loops.
#pragma once

#include "base/log.h"
#include "cpu/m6502/interrupts.h"
#include "cpu/m6502/m6502.h"

namespace m6502 {

enum Variant : u8 { VARIANT_6502, VARIANT_65C02, VARIANT_6510, VARIANT_N2A03, VARIANT_65SC02 };

struct M6502Context : RegistersWithLines {
    Variant variant_number = VARIANT_6502;

    static constexpr int& icount = m6502_ICount;

    Traits traits() const {
        return {.cmos = variant_number == VARIANT_65C02 || variant_number == VARIANT_65SC02,
                .has_decimal_mode = variant_number != VARIANT_N2A03};
    }
};

extern InWindow<M6502Context> live;

/// Skips only the opcode: any operand bytes are run as instructions.
void illegal(auto& cpu) {
    if (logging()) [[unlikely]]
        on_shared(cpu, [](auto& shared) {
            const u16 address = shared.pc - 1;
            logerror("M6502 illegal opcode %04x: %02x\n", address, cpu_fetch_op(address));
        });
}

int execute_6502(int cycles);
int execute_6510(int cycles);
int execute_65c02(int cycles);

} // namespace m6502
