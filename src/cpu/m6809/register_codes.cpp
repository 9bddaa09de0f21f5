// The registers that the 6809 and the HD6309 have in common, as seen from outside.
#include "cpu/m6809/register_codes.h"

#include "cpu/m6809/interrupts.h"

namespace m6809 {
namespace {

constexpr Cpu& cpu = live;

u16* word_register(int code) {
    switch (code) {
    case REG_PC:
    case M6809_PC: return &cpu.pc;
    case REG_SP:
    case M6809_S: return &S::of(cpu);
    case M6809_U: return &U::of(cpu);
    case M6809_X: return &X::of(cpu);
    case M6809_Y: return &Y::of(cpu);
    default: return nullptr;
    }
}

u8* byte_register(int code) {
    switch (code) {
    case M6809_CC: return &cpu.cc;
    case M6809_A: return &A::of(cpu);
    case M6809_B: return &B::of(cpu);
    case M6809_DP: return &cpu.dp;
    case M6809_NMI_STATE: return &cpu.nmi_state;
    case M6809_IRQ_STATE: return &cpu.irq_state[M6809_IRQ_LINE];
    case M6809_FIRQ_STATE: return &cpu.irq_state[M6809_FIRQ_LINE];
    default: return nullptr;
    }
}

} // namespace

u32 get_reg(int code) {
    if (const u16* word = word_register(code)) return *word;
    if (const u8* byte = byte_register(code)) return *byte;
    if (const auto entry = stack_word_address(cpu.s(), code)) return read<u16>(cpu, *entry);
    return code == REG_PREVIOUSPC ? cpu.ppc : 0;
}

void set_reg(int code, u32 value) {
    if (u16* word = word_register(code)) *word = static_cast<u16>(value);
    if (u8* byte = byte_register(code)) *byte = low_byte(value);
    if (const auto entry = stack_word_address(cpu.s(), code)) write<u16>(cpu, *entry, value);
    if (code == REG_PC || code == M6809_PC) cpu.jump(cpu.pc);
    if (code == M6809_CC) check_irq_lines(cpu);
}

std::string flags_text() { return flag_letters(cpu.cc, "EFHINZVC"); }

/// D is saved with the rest: a state loaded without A and B would go on with the accumulators of the moment.
void init(const StateSection& section) {
    cpu = {};
    section.add("PC", cpu.pc).add("U", U::of(cpu)).add("S", S::of(cpu)).add("X", X::of(cpu)).add("Y", Y::of(cpu));
    section.add("D", cpu.d).add("DP", cpu.dp).add("CC", cpu.cc).add("INT", cpu.int_state).add("NMI", cpu.nmi_state);
    section.add("IRQ", cpu.irq_state[M6809_IRQ_LINE]).add("FIRQ", cpu.irq_state[M6809_FIRQ_LINE]);
}

} // namespace m6809
