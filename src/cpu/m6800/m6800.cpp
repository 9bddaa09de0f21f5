// The 6800 family as seen from outside: reset, registers by code, and the five entries in the table of processors.
#include "cpu/m6800/m6800.h"

#include "base/text.h"
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/m6800/on_chip.h"
#include "cpu/m6800/opcodes.h"

// Presents five processors to the rest of the program through one table entry each, all built by
// `family_member` over the same registers and the same cycle counter. The entries differ in type,
// name, `init`, the loop that executes, and whether they have a disassembler. Reset and access to
// registers are common to them all, and changes to the interrupt lines go on to
// `m6800_set_irq_line`.
int m6800_ICount = 0;

namespace m6800 {
namespace {

// Another name for `live`, so what is set here is what the interrupt code works on.
constexpr Cpu& cpu = live;

void init(const char* module) {
    // Everything goes back to its initial value before the fields are registered for saving, each
    // under a name within the section of `module`.
    cpu = {};
    const StateSection section(module, activecpu);
    section.add("A", A::of(cpu)).add("B", B::of(cpu)).add("PC", cpu.pc).add("S", cpu.s).add("X", cpu.x);
    section.add("CC", cpu.cc).add("NMI_STATE", cpu.nmi_state).add("IRQ_STATE", cpu.irq_state);
    section.add("TIN_STATE", cpu.tin_state).add("WAIT_STATE", cpu.wait_state);
    register_on_chip_state(section);
}

void m6800_reset(RecordRef) {
    cpu.cc |= FLAG_I;
    jump_through(cpu, VECTOR_RESET);
    cpu.wait_state = cpu.nmi_state = cpu.irq_state = cpu.tin_state = 0;
    reset_on_chip();
}

u32 m6800_get_reg(int code) {
    // Words on the stack are tried before the named registers, and a code that is neither reads as
    // 0.
    if (const auto entry = stack_word_address(cpu.s, code)) return read<u16>(cpu, *entry);
    switch (code) {
    case REG_PREVIOUSPC: return cpu.ppc;
    case REG_PC:
    case M6800_PC: return cpu.pc;
    case REG_SP:
    case M6800_S: return cpu.s;
    case M6800_A: return A::of(cpu);
    case M6800_B: return B::of(cpu);
    case M6800_X: return cpu.x;
    case M6800_CC: return cpu.cc;
    case M6800_NMI_STATE: return cpu.nmi_state;
    case M6800_IRQ_STATE: return cpu.irq_state;
    default: return 0;
    }
}

void m6800_set_reg(int code, u32 value) {
    const auto word = static_cast<u16>(value);
    switch (code) {
    // REG_PC goes through `jump`, while M6800_PC below only stores the address.
    case REG_PC: cpu.jump(word); break;
    case M6800_PC: cpu.pc = word; break;
    case REG_SP:
    case M6800_S: cpu.s = word; break;
    case M6800_A: A::of(cpu) = low_byte(value); break;
    case M6800_B: B::of(cpu) = low_byte(value); break;
    case M6800_X: cpu.x = word; break;
    case M6800_CC: cpu.cc = low_byte(value); break;
    // The two line states take the way of a real line change, so setting one from 0 to 1 may enter
    // an interrupt at once. Storing the field directly would skip that.
    case M6800_NMI_STATE: m6800_set_irq_line(IRQ_LINE_NMI, value); break;
    case M6800_IRQ_STATE: m6800_set_irq_line(M6800_IRQ_LINE, value); break;
    default:
        if (const auto entry = stack_word_address(cpu.s, code)) write(cpu, *entry, word);
    }
}

// Shows one byte as a number, so 0x3F becomes "$3F", and reports a length of 1 whatever the
// instruction.
int dasm_through_bus(std::string& text, Offset pc) {
    text = strprintf("$%02X", cpu_readmem16(pc));
    return 1;
}

constexpr RegisterText register_texts[] = {
    {M6800_PC, "PC:%04X"}, {M6800_S, "S:%04X"},   {M6800_A, "A:%02X"},         {M6800_B, "B:%02X"},
    {M6800_X, "X:%04X"},   {M6800_CC, "CC:%02X"}, {M6800_NMI_STATE, "NMI:%X"}, {M6800_IRQ_STATE, "IRQ:%X"},
};

constexpr u8 UNUSED_CODE = 7;
constexpr u8 register_layout[] = {
    M6800_PC, M6800_S,         M6800_CC,    M6800_A,         M6800_B,
    M6800_X,  LAYOUT_NEW_LINE, UNUSED_CODE, M6800_NMI_STATE, M6800_IRQ_STATE,
};

constexpr CpuCoreInterface family_member(CpuType type, const char* name, void (*init_type)(), int (*execute)(int)) {
    return {
        .type = type,
        .name = name,
        .family = "Motorola 6800",
        .version = "1.1",
        .source_file = "src/cpu/m6800/m6800",
        .context = CpuContext(&cpu),
        .icount = &m6800_ICount,
        .init = init_type,
        .reset = m6800_reset,
        .execute = execute,
        .get_reg = m6800_get_reg,
        .set_reg = m6800_set_reg,
        .set_irq_line = m6800_set_irq_line,
        .bus = big_endian_byte_bus(16),
        .max_inst_len = 4,
        .registers = register_texts,
        .flags_text = [] { return flag_letters(cpu.cc, "??HINZVC"); },
        .reg_layout = register_layout,
        .win_layout = usual_window_layout,
        .dasm = type == CPU_M6800 ? nullptr : dasm_through_bus,
    };
}

// The table's `init` takes no argument, so each member has a function of its own to pass its name
// on.
void m6800_init() { init("m6800"); }
void m6803_init() { init("m6803"); }
void m6808_init() { init("m6808"); }
void hd63701_init() { init("hd63701"); }
void nsc8105_init() { init("nsc8105"); }

} // namespace
} // namespace m6800

using namespace m6800;

constinit const CpuCoreInterface m6800_interface = family_member(CPU_M6800, "M6800", m6800_init, m6800_execute);
constinit const CpuCoreInterface m6803_interface = family_member(CPU_M6803, "M6803", m6803_init, m6803_execute);
// The M6808 runs the M6800's loop and differs from it here in type, name, state section and
// disassembler.
constinit const CpuCoreInterface m6808_interface = family_member(CPU_M6808, "M6808", m6808_init, m6800_execute);
constinit const CpuCoreInterface hd63701_interface =
    family_member(CPU_HD63701, "HD63701", hd63701_init, hd63701_execute);
constinit const CpuCoreInterface nsc8105_interface =
    family_member(CPU_NSC8105, "NSC8105", nsc8105_init, nsc8105_execute);
