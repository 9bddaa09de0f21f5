// The Game Boy's processor against its vectors.
#include "cpu/vectors/processor.h"
#include "cpu/z80gb/z80gb.h"

namespace {

Z80GBContext& context() { return *static_cast<Z80GBContext*>(z80gb_interface.context.data); }

/// A halted core keeps PC on the HALT, and steps past it when it leaves.
u32 next_instruction() { return static_cast<u16>(context().pc + context().halted); }

constexpr VectorRegister registers[] = {
    {.name = "pc", .code = REG_PC, .get = next_instruction},
    {"sp", Z80GB_SP},
    {"a", Z80GB_AF, 0xFF00},
    {"f", Z80GB_AF, 0x00FF},
    {"b", Z80GB_BC, 0xFF00},
    {"c", Z80GB_BC, 0x00FF},
    {"d", Z80GB_DE, 0xFF00},
    {"e", Z80GB_DE, 0x00FF},
    {"h", Z80GB_HL, 0xFF00},
    {"l", Z80GB_HL, 0x00FF},
    {.name = "ime", .get = [] { return u32{context().ime}; }, .set = [](u32 value) { context().ime = value; }},
};

const AddProcessor processor({.name = "sm83", .type = CPU_Z80GB, .registers = registers});

} // namespace
