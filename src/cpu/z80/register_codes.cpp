// The registers that the Z80 and the Z180 have in common, as seen from outside.
#include "cpu/z80/register_codes.h"

#include "base/text.h"

namespace z80 {
namespace {

u16* word_register(Registers& cpu, int code) {
    switch (code) {
    case REG_PC:
    case Z80_PC: return &cpu.pc;
    case REG_SP:
    case Z80_SP: return &cpu.sp;
    case Z80_AF: return &cpu.af;
    case Z80_BC: return &cpu.bc;
    case Z80_DE: return &cpu.de;
    case Z80_HL: return &cpu.hl;
    case Z80_IX: return &cpu.ix;
    case Z80_IY: return &cpu.iy;
    case Z80_AF2: return &cpu.af2;
    case Z80_BC2: return &cpu.bc2;
    case Z80_DE2: return &cpu.de2;
    case Z80_HL2: return &cpu.hl2;
    default: return nullptr;
    }
}

u8* byte_register(Registers& cpu, int code, int dc0_code) {
    if (code >= dc0_code && code < dc0_code + DaisyChain::MAX_DEVICES) return &cpu.daisy.int_state[code - dc0_code];
    switch (code) {
    case Z80_I: return &cpu.i;
    case Z80_IM: return &cpu.im;
    case Z80_IFF1: return &cpu.iff1;
    case Z80_IFF2: return &cpu.iff2;
    case Z80_HALT: return &cpu.halt;
    default: return nullptr;
    }
}

} // namespace

u32 get_register(Registers& cpu, int code, int dc0_code) {
    if (const u16* word = word_register(cpu, code)) return *word;
    if (const u8* byte = byte_register(cpu, code, dc0_code)) return *byte;
    switch (code) {
    case REG_PREVIOUSPC: return cpu.prev_pc;
    case Z80_R: return cpu.refresh();
    case Z80_NMI_STATE: return cpu.nmi_state;
    default: return 0;
    }
}

void set_register(Registers& cpu, int code, u32 value, int dc0_code) {
    if (u16* word = word_register(cpu, code)) *word = static_cast<u16>(value);
    if (u8* byte = byte_register(cpu, code, dc0_code)) *byte = low_byte(value);
    if (code == Z80_R) cpu.set_refresh(low_byte(value));
}

std::string device_text(const Registers& cpu, int code, int dc0_code) {
    const int device = code - dc0_code;
    return cpu.daisy.holds(device) ? strprintf("DC%d:%X", device, cpu.daisy.int_state[device]) : "";
}

std::string flags_text(Registers& cpu) { return flag_letters(cpu.f(), "SZ5H3PNC"); }

void register_state(const StateSection& section, Registers& cpu) {
    section.add("AF", cpu.af).add("BC", cpu.bc).add("DE", cpu.de).add("HL", cpu.hl);
    section.add("IX", cpu.ix).add("IY", cpu.iy).add("PC", cpu.pc).add("SP", cpu.sp);
    section.add("AF2", cpu.af2).add("BC2", cpu.bc2).add("DE2", cpu.de2).add("HL2", cpu.hl2);
    section.add("R", cpu.r).add("R2", cpu.r2).add("IFF1", cpu.iff1).add("IFF2", cpu.iff2);
    section.add("HALT", cpu.halt).add("IM", cpu.im).add("I", cpu.i).add("nmi_state", cpu.nmi_state);
    // Not among the documented items, which leave the shadow of EI out of the state: a slice may end between an EI
    // and the instruction that it shields, and a state saved there would, when loaded, run that instruction as any
    // other and leave the interrupt that waits behind it unanswered until its line is asserted again or the next EI
    // or RETN, where the chip takes it right after the instruction. The two items keep the shadow and that interrupt.
    section.add("after_ei", cpu.after_ei).add("delayed_interrupt", cpu.delayed_interrupt);
    section.add("irq_max", cpu.daisy.irq_max).add("int_state", cpu.daisy.int_state);
    section.add("request_irq", cpu.daisy.request_irq).add("service_irq", cpu.daisy.service_irq);
}

void reset_registers(Registers& cpu, RecordRef parameter) {
    cpu = {};
    cpu.f() = FLAG_Z;
    if (const auto* chain = parameter.as<Z80DaisyChain>()) cpu.daisy.attach(*chain);
}

} // namespace z80
