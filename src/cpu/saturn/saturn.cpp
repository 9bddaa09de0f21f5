// The Saturn's entry in the table of processors.
#include "cpu/opcode_text.h"
#include "cpu/saturn/context.h"

// Connects the shared `cpu` record to the core, which calls through `saturn_interface` to reset
// and run the processor, to read and write its registers as numbers and to print them.
// `find_address` settles which registers are whole addresses, so that getting and setting agree on
// them; the others go through a switch. The two interrupt lines differ: one leaves a request
// pending, the other enters the interrupt on the spot.
int saturn_icount = 0;

using namespace saturn;

namespace {

// A parameter without a SaturnConfig leaves the former routines in place. The working registers,
// the pointers and the line states keep their values.
void saturn_reset(RecordRef parameter) {
    if (const auto* config = parameter.as<SaturnConfig>()) cpu.config = config;
    cpu.depth = 0;
    cpu.pc = 0;
}

// The request is ORed in, so releasing the line does not withdraw it. The line's number is
// ignored.
void saturn_set_irq_line(int, bool asserted) {
    cpu.irq_state = asserted;
    cpu.interrupt_pending |= asserted;
}

// Null means that the register is not one of the 20-bit addresses, and its value is left to the
// callers' own switch.
u32* find_address(int code) {
    if (code >= SATURN_RSTK0 && code <= SATURN_RSTK7) return &cpu.return_stack[code - SATURN_RSTK0];
    if (code == SATURN_D0 || code == SATURN_D1) return &cpu.pointers[code - SATURN_D0];
    return code == REG_PC || code == SATURN_PC ? &cpu.pc : nullptr;
}

u32 saturn_get_reg(int code) {
    if (const u32* address = find_address(code)) return *address & ADDRESS_MASK;
    switch (code) {
    case REG_PREVIOUSPC: return cpu.previous_pc & ADDRESS_MASK;
    case REG_SP: return cpu.depth;
    case SATURN_P: return cpu.p;
    case SATURN_IN: return cpu.in;
    case SATURN_OUT: return cpu.out;
    case SATURN_CARRY: return cpu.carry;
    case SATURN_ST: return cpu.st;
    case SATURN_HST: return cpu.hst;
    case SATURN_NMI_STATE: return cpu.nmi_state;
    case SATURN_IRQ_STATE: return cpu.irq_state;
    default: return 0;
    }
}

// Narrow registers are cut to their width: 0x1F written to P leaves 15. A code that found an
// address matches no case of the switch.
void saturn_set_reg(int code, u32 value) {
    if (u32* address = find_address(code)) *address = value & ADDRESS_MASK;
    switch (code) {
    case REG_SP: cpu.depth = value; break;
    case SATURN_P: cpu.p = value & 15; break;
    case SATURN_IN: cpu.in = value; break;
    case SATURN_OUT: cpu.out = value & 0xFFF; break;
    case SATURN_CARRY: cpu.carry = value; break;
    case SATURN_ST: cpu.st = value; break;
    case SATURN_HST: cpu.hst = value & 15; break;
    case SATURN_NMI_STATE: cpu.nmi_state = value; break;
    case SATURN_IRQ_STATE: cpu.irq_state = value; break;
    }
}

constexpr RegisterText register_texts[] = {
    {SATURN_PC, "PC:   %.5x"}, {SATURN_D0, "D0:   %.5x"},    {SATURN_D1, "D1:   %.5x"},    {SATURN_P, "P:%x"},
    {SATURN_IN, "IN:%.4x"},    {SATURN_OUT, "OUT:%.3x"},     {SATURN_CARRY, "Carry: %d"},  {SATURN_ST, "ST:%.4x"},
    {SATURN_HST, "HST:%x"},    {SATURN_NMI_STATE, "NMI:%d"}, {SATURN_IRQ_STATE, "IRQ:%d"},
};

std::string halves(u64 value) { return strprintf("%.8x %.8x", static_cast<u32>(value >> 32), static_cast<u32>(value)); }

// Relies on the order of SaturnRegister, where A to D, R0 to R4 and RSTK0 to RSTK7 follow each
// other without a gap. Code 6 is past SATURN_D, so it prints as R1 from scratch[1].
std::string numbered_register_text(int code) {
    if (code < SATURN_A || code > SATURN_RSTK7) return "";
    if (code <= SATURN_D) return strprintf("%c: ", 'A' + code - SATURN_A) + halves(cpu.working[code - SATURN_A]);
    if (code <= SATURN_R4) return strprintf("R%d:", code - SATURN_R0) + halves(cpu.scratch[code - SATURN_R0]);
    return strprintf("RSTK%d:%.5x", code - SATURN_RSTK0, saturn_get_reg(code));
}

// clang-format off
constexpr u8 register_layout[] = {
    SATURN_A,  SATURN_RSTK0, SATURN_PC,  LAYOUT_NEW_LINE,
    SATURN_B,  SATURN_RSTK1, SATURN_D0,  LAYOUT_NEW_LINE,
    SATURN_C,  SATURN_RSTK2, SATURN_D1,  LAYOUT_NEW_LINE,
    SATURN_D,  SATURN_RSTK3, SATURN_P,   LAYOUT_NEW_LINE,
    SATURN_R0, SATURN_RSTK4, SATURN_HST, LAYOUT_NEW_LINE,
    SATURN_R1, SATURN_RSTK5, SATURN_ST,  LAYOUT_NEW_LINE,
    SATURN_R2, SATURN_RSTK6, SATURN_OUT, LAYOUT_NEW_LINE,
    SATURN_R3, SATURN_RSTK7, SATURN_IN,  LAYOUT_NEW_LINE,
    SATURN_R4, SATURN_IRQ_STATE,
};
// clang-format on

constexpr u8 window_layout[] = {0, 0, 80, 9, 0, 10, 35, 12, 36, 10, 44, 6, 36, 17, 44, 5, 0, 23, 80, 1};

} // namespace

u32 saturn_get_pc() { return cpu.pc & ADDRESS_MASK; }

// Setting REG_PC through `saturn_set_reg` stores the address alone; this also reports it to the
// core.
void saturn_set_pc(u32 pc) {
    cpu.pc = pc & ADDRESS_MASK;
    cpu_change_pc(cpu.pc);
}

u32 saturn_get_sp() { return cpu.depth; }
void saturn_set_sp(u32 depth) { cpu.depth = depth; }

// Acts on a change of level: asserting an asserted line returns early, and a release is merely
// recorded. `cpu_change_pc` comes after `enter_interrupt`, so that it reports the PC the interrupt
// leaves.
void saturn_set_nmi_line(bool asserted) {
    if (asserted == cpu.nmi_state) return;
    cpu.nmi_state = asserted;
    if (asserted) {
        enter_interrupt();
        cpu_change_pc(cpu.pc);
    }
}

void saturn_state_save() {}
void saturn_state_load() {}

constinit const CpuCoreInterface saturn_interface = {
    .type = CPU_SATURN,
    .name = "Saturn",
    .family = "Saturn",
    .version = "1.0alpha",
    .source_file = "dorv/cpu/saturn/saturn",
    .context = CpuContext(&cpu),
    .icount = &saturn_icount,
    .init = [] { cpu = {}; },
    .reset = saturn_reset,
    .execute = saturn_execute,
    .get_reg = saturn_get_reg,
    .set_reg = saturn_set_reg,
    .set_irq_line = saturn_set_irq_line,
    .bus = cpu_bus<Bus8>(20),
    .max_inst_len = 21,
    .registers = register_texts,
    .register_text = numbered_register_text,
    .flags_text = [] { return flag_letters(cpu.decimal << 1 | cpu.carry, "DC"); },
    .reg_layout = register_layout,
    .win_layout = window_layout,
    .dasm = unpadded_opcode_text,
};
