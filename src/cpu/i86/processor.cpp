// Setting a processor up, and reaching its registers from outside.
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/i86/instructions.h"

int i86_ICount = 0;

namespace i86 {

constinit Processor cpu;

namespace {

enum FlagBit { CF = 0, PF = 2, AF = 4, ZF = 6, SF = 7, TF = 8, IF = 9, DF = 10, OF = 11, MF = 15 };

/// Where the stack entry lies that a register code names.
std::optional<Offset> stack_entry(int code) {
    if (code > REG_SP_CONTENTS) return std::nullopt;
    const u64 address = ((cpu.base[SS] + cpu.regs[SP]) & cpu.address_mask) + 2 * (s64{REG_SP_CONTENTS} - code);
    if (address >= cpu.address_mask && !is_nec()) return std::nullopt;
    return static_cast<Offset>(address);
}

/// Moves the segment only if the address lies outside it.
void point_at(u32 address, Segment segment, u16& offset) {
    if (protected_mode()) return;
    if (address - cpu.base[segment] > 0xFFFF) set_real_segment(segment, address >> 4);
    offset = address - cpu.base[segment];
}

} // namespace

u16 pack_flags() {
    const Flags& flags = cpu.flags;
    return (flags.carry != 0) << CF | flags.parity() << PF | (flags.auxiliary != 0) << AF | flags.zero() << ZF |
           flags.sign() << SF | flags.trap << TF | flags.interrupt << IF | flags.down << DF |
           (flags.overflow != 0) << OF | flags.native_mode << MF;
}

void unpack_flags(u16 word) {
    cpu.flags = {.carry = bit(word, CF),
                 .auxiliary = bit(word, AF),
                 .overflow = bit(word, OF),
                 .sign_source = -bit(word, SF),
                 .zero_source = !bit(word, ZF),
                 .parity_source = !bit(word, PF),
                 .trap = bit(word, TF),
                 .interrupt = bit(word, IF),
                 .down = bit(word, DF),
                 .native_mode = is_nec() && bit(word, MF)};
    cpu.attention = true;
}

void init(const Traits& traits) {
    cpu = {};
    cpu.traits = traits;
    cpu.cycles = cycles_of(traits.chip);
    cpu.address_mask = low_mask(traits.address_bits);

    cpu.opcodes.fill([](u8) { undefined_opcode(); });
    for (const auto add : {add_arithmetic, add_decimal, add_shifts, add_moves, add_strings, add_flow, add_prefixes})
        add(cpu.opcodes);
    if (is_80286()) add_protected_mode(cpu.opcodes);
    if (is_nec()) add_nec_extensions(cpu.opcodes);
}

void reset(u16 code_segment, u16 ip) {
    static_cast<Registers&>(cpu) = {};
    set_real_segment(CS, code_segment);
    jump(ip);
}

/// The flags' code, and the "F:" text that shows it, give the flags as the program has them. The documented core
/// answers with a stored word that no instruction updates, written only by a reset, a write of the code and a request
/// for the flags' letters, so that the debugger, and a machine that read the flags, would see whatever was last stored
/// there rather than the flags.
u32 get_reg(int code) {
    if (code >= I86_AX && code <= I86_DI) return cpu.regs[code - I86_AX];
    if (code >= I86_ES && code <= I86_DS) return cpu.sregs[code - I86_ES];
    if (const auto address = stack_entry(code)) return read<u16>(*address, 0);
    switch (code) {
    case REG_PREVIOUSPC: return is_nec() ? 0 : cpu.previous_pc;
    case REG_PC: return linear_pc();
    case REG_SP: return cpu.base[SS] + cpu.regs[SP];
    case I86_IP: return cpu.ip;
    case I86_FLAGS: return pack_flags();
    case I86_VECTOR: return cpu.int_vector;
    case I86_PENDING: return is_nec() ? cpu.requests : cpu.irq_state;
    case I86_NMI_STATE: return cpu.nmi_state;
    case I86_IRQ_STATE: return cpu.irq_state;
    default: return 0;
    }
}

void set_reg(int code, u32 value) {
    if (code >= I86_AX && code <= I86_DI) cpu.regs[code - I86_AX] = value;
    if (code >= I86_ES && code <= I86_DS) load_segment(code - I86_ES, value);
    if (const auto address = stack_entry(code)) write<u16>(*address, 0, value);
    switch (code) {
    case REG_PC: point_at(value, CS, cpu.ip); break;
    case REG_SP: point_at(value, SS, cpu.regs[SP]); break;
    case I86_IP: cpu.ip = value; break;
    case I86_FLAGS: unpack_flags(value); break;
    case I86_VECTOR: cpu.int_vector = is_nec() ? value : low_byte(value); break;
    case I86_PENDING:
        if (is_nec()) cpu.requests = value;
        cpu.attention = true;
        break;
    case I86_NMI_STATE: i86_set_irq_line(IRQ_LINE_NMI, value); break;
    case I86_IRQ_STATE: i86_set_irq_line(0, value); break;
    }
}

/// The documented items are REGS, a linear PC, PREVPC, BASE, SREGS, a stored flag word, the flags' values, MF,
/// INT_VECTOR, the two line states and EXTRA_CYCLES, in that order. Here IP stands for the PC, as the processor keeps
/// it; there is no stored flag word, the values being the flags; MF is the V series' alone; and BASE and PREVPC come
/// after the rest, with what the whole family keeps of the instruction boundary, without which a state saved during a
/// HLT would load running on after it, and one saved between STI or a segment load and the next instruction, or
/// within a row of prefixes, would let an interrupt in where none may come or lose the prefixes.
void register_intel_state(const char* module) {
    StateSection(module, activecpu)
        .add("REGS", cpu.regs)
        .add("IP", cpu.ip)
        .add("SREGS", cpu.sregs)
        .add("AUXVAL", cpu.flags.auxiliary)
        .add("OVERVAL", cpu.flags.overflow)
        .add("SIGNVAL", cpu.flags.sign_source)
        .add("ZEROVAL", cpu.flags.zero_source)
        .add("CARRYVAL", cpu.flags.carry)
        .add("DIRVAL", cpu.flags.down)
        .add("PARITYVAL", cpu.flags.parity_source)
        .add("TF", cpu.flags.trap)
        .add("IF", cpu.flags.interrupt)
        .add("INT_VECTOR", cpu.int_vector)
        .add("NMI_STATE", cpu.nmi_state)
        .add("IRQ_STATE", cpu.irq_state)
        .add("EXTRA_CYCLES", cpu.extra_cycles);
    register_boundary_state(module);
}

void register_boundary_state(const char* module) {
    StateSection(module, activecpu)
        .add("BASE", cpu.base)
        .add("PREVPC", cpu.previous_pc)
        .add("PI", cpu.requests)
        .add("OVERRIDE", cpu.override_segment)
        .add("REPEAT", cpu.repeat)
        .add("AMONG_PREFIXES", cpu.among_prefixes)
        .add("SHADOW", cpu.shadow)
        .add("TRAP_ARMED", cpu.trap_armed)
        .add("HALTED", cpu.halted);
}

} // namespace i86
