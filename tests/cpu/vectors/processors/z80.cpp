// The Z80 against its vectors.
#include "cpu/z80/z80.h"
#include "core/cpu.h"
#include "cpu/vectors/processor.h"

namespace {

/// A halted core keeps PC on the HALT, and steps past it when it leaves.
u32 next_instruction() { return static_cast<u16>(activecpu_get_reg(Z80_PC) + activecpu_get_reg(Z80_HALT)); }

constexpr VectorRegister registers[] = {
    {.name = "pc", .code = REG_PC, .get = next_instruction},
    {"sp", Z80_SP},
    {"a", Z80_AF, 0xFF00},
    {"f", Z80_AF, 0x00FF},
    {"b", Z80_BC, 0xFF00},
    {"c", Z80_BC, 0x00FF},
    {"d", Z80_DE, 0xFF00},
    {"e", Z80_DE, 0x00FF},
    {"h", Z80_HL, 0xFF00},
    {"l", Z80_HL, 0x00FF},
    {"ix", Z80_IX},
    {"iy", Z80_IY},
    {"af_", Z80_AF2},
    {"bc_", Z80_BC2},
    {"de_", Z80_DE2},
    {"hl_", Z80_HL2},
    {"i", Z80_I},
    {"r", Z80_R},
    {"im", Z80_IM},
    {"iff1", Z80_IFF1},
    {"iff2", Z80_IFF2},
};

const AddProcessor processor({.name = "z80", .type = CPU_Z80, .registers = registers});

} // namespace
