// The SH-2's reset, its interrupts and its entry in the table of processors.
#include "base/text.h"
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/sh2/processor.h"

#include <algorithm>
#include <utility>

// Keeps the processor's state in one global context and lets the emulator's core start, reset,
// interrupt and inspect it through a table of functions. A change on an interrupt line is recorded
// in the context; acceptance then weighs the lines against the request of the on-chip modules and
// the mask in SR, and enters the winner through the vector table. Requests that can't be entered
// at once stay flagged in `check_interrupts`. `init` must run before `reset`, which carries over
// the timers allocated there.
int sh2_icount;

namespace sh2 {

Sh2Context cpu;

namespace {

constexpr u32 NMI_VECTOR = 11, FIRST_AUTO_VECTOR = 64;

int interrupt_mask() { return bits(cpu.sr, 4, 4); }

// On a tie the on-chip request wins, and the external device isn't acknowledged. Automatic vectors
// are shared by pairs of levels: 6 and 7 both give 64 + 3 = 67.
u32 vector_of(int level) {
    if (level == cpu.on_chip.request_level) return cpu.on_chip.request_vector;
    const u32 supplied = activecpu_acknowledge_irq(level);
    return uses_external_vectors() ? supplied : FIRST_AUTO_VECTOR + level / 2;
}

void enter_interrupt(u32 vector, int level) {
    cpu.sleeping = false;
    // The exception must push SR before the mask is raised, so that the handler's return restores
    // the old mask.
    enter_exception(vector);
    cpu.sr = (cpu.sr & ~SR_MASK) | level << 4;
}

/// A request waits for the end of the running instruction, and of its delay slot.
void look_for_interrupt() {
    cpu.check_interrupts = true;
    // With a slot pending, PC already holds the branch's target, so an exception taken here would
    // save that and lose the slot.
    if (!cpu.slot && executingcpu != activecpu) accept_interrupt();
}

void set_irq_line(int line, bool asserted) {
    if (line == IRQ_LINE_NMI) {
        if (std::exchange(cpu.nmi_line, asserted) == asserted) return;
        // NMI is latched on the edge: releasing the line doesn't withdraw it, whereas the other
        // lines count only while they are asserted.
        cpu.nmi_pending |= asserted;
    } else {
        if (line < 0 || line > 15 || bit(cpu.asserted_lines, line) == asserted) return;
        set_bits(cpu.asserted_lines, 1 << line, asserted);
    }
    if (asserted) look_for_interrupt();
}

void init() {
    cpu = {};
    // Must follow the clearing above, which would wipe the timer handles.
    cpu.on_chip.events = allocate_on_chip_events();

    const StateSection state("sh2", activecpu);
    state.add("PC", cpu.pc).add("SP", cpu.r[15]).add("SR", cpu.sr).add("PR", cpu.pr).add("GBR", cpu.gbr);
    state.add("VBR", cpu.vbr).add("MACH", cpu.mach).add("MACL", cpu.macl).add("EA", cpu.ea);
    // R15 is left out because it is already registered as SP.
    for (int n = 0; n < 15; ++n) state.add(strprintf("R%d", n), cpu.r[n]);
    state.add("slot", cpu.slot).add("sleeping", cpu.sleeping);
    state.add("nmi_pending", cpu.nmi_pending).add("check_interrupts", cpu.check_interrupts);
}

void reset(RecordRef parameter) {
    const Sh2Config* config = parameter.as<Sh2Config>();
    // The new context is built in full before it is assigned, so the old timer handles can still
    // be read here. The mask starts at 15, which holds back everything but NMI.
    cpu = {.sr = SR_MASK, .on_chip = {.slave = config && config->slave, .events = cpu.on_chip.events}};
    cancel_on_chip_events();
    jump(read<u32>(0));
    cpu.r[15] = read<u32>(4);
}

/// Those that are read and written without ado.
u32* plain_register(int code) {
    switch (code) {
    case SH2_SR: return &cpu.sr;
    case SH2_PR: return &cpu.pr;
    case SH2_GBR: return &cpu.gbr;
    case SH2_VBR: return &cpu.vbr;
    case SH2_MACH: return &cpu.mach;
    case SH2_MACL: return &cpu.macl;
    case SH2_EA: return &cpu.ea;
    case REG_SP: return &cpu.r[15];
    default: return code >= SH2_R0 && code <= SH2_R15 ? &cpu.r[code - SH2_R0] : nullptr;
    }
}

u32 get_reg(int code) {
    // While a slot is pending it is the next instruction to run, so its address is reported
    // instead of the target.
    if (code == SH2_PC || code == REG_PC) return (cpu.slot ? cpu.slot : cpu.pc) & EXTERNAL_ADDRESS_MASK;
    if (code == REG_PREVIOUSPC) return cpu.previous_pc;
    const u32* plain = plain_register(code);
    return plain ? *plain : 0;
}

void set_reg(int code, u32 value) {
    if (u32* plain = plain_register(code)) *plain = value;
    // A lower mask may let in a request that was waiting.
    if (code == SH2_SR) look_for_interrupt();
    if (code == SH2_PC || code == REG_PC) {
        cpu.pc = value;
        // A slot left over from the old path would otherwise still run before the new PC.
        cpu.slot = 0;
        cpu.sleeping = false;
    }
}

std::string register_text(int code) {
    // Indexed by distance from `SH2_SR`, so the order must match that of the register codes.
    constexpr const char* control_names[] = {"SR", "PR", "GBR", "VBR", "MACH", "MACL"};
    if (code == SH2_PC) return strprintf("PC  :%08X", cpu.pc);
    if (code == SH2_EA) return strprintf("EA  :%08X", cpu.ea);
    if (code < SH2_SR || code > SH2_R15) return "";
    if (code >= SH2_R0) return strprintf("R%-3d:%08X", code - SH2_R0, get_reg(code));
    return strprintf("%-4s:%08X", control_names[code - SH2_SR], get_reg(code));
}

std::string flags_text() {
    return flag_letters(cpu.sr >> 8, "MQ") + std::to_string(interrupt_mask()) + flag_letters(cpu.sr, "ST");
}

int dasm(std::string& text, Offset pc) {
    text = strprintf("$%02X", cpu_fetch_op(Bus32be::host_offset<u8>(pc)));
    return 1;
}

// clang-format off
constexpr u8 register_layout[] = {
    SH2_PC,  SH2_R15, SH2_SR,   SH2_PR,   LAYOUT_NEW_LINE,
    SH2_GBR, SH2_VBR, SH2_MACH, SH2_MACL, LAYOUT_NEW_LINE,
    SH2_R0,  SH2_R1,  SH2_R2,   SH2_R3,   LAYOUT_NEW_LINE,
    SH2_R4,  SH2_R5,  SH2_R6,   SH2_R7,   LAYOUT_NEW_LINE,
    SH2_R8,  SH2_R9,  SH2_R10,  SH2_R11,  LAYOUT_NEW_LINE,
    SH2_R12, SH2_R13, SH2_R14,  SH2_EA,
};
// clang-format on
constexpr u8 window_layout[] = {0, 0, 80, 6, 0, 7, 39, 15, 40, 7, 39, 7, 40, 15, 39, 7, 0, 23, 80, 1};

} // namespace

// With R15 at 0x1000, SR goes to 0xFFC and PC to 0xFF8, where R15 stays. Vector 11 with VBR 0 is
// fetched from 0x2C.
void enter_exception(u32 vector) {
    write<u32>(cpu.r[15] -= 4, cpu.sr);
    write<u32>(cpu.r[15] -= 4, cpu.pc);
    jump(read<u32>(cpu.vbr + 4 * vector));
}

void accept_interrupt() {
    cpu.check_interrupts = false;
    if (std::exchange(cpu.nmi_pending, false)) return enter_interrupt(NMI_VECTOR, 15);
    // With no line asserted, `countl_zero` gives 16 and the level is -1. Neither that nor level 0
    // can exceed a mask, whose least value is 0.
    const int level = std::max(15 - std::countl_zero(cpu.asserted_lines), cpu.on_chip.request_level);
    if (level > interrupt_mask()) enter_interrupt(vector_of(level), level);
}

} // namespace sh2

constinit const CpuCoreInterface sh2_interface = {
    .type = CPU_SH2,
    .name = "SH-2",
    .family = "Hitachi SH7600",
    .version = "1.01",
    .source_file = "src/cpu/sh2/sh2",
    .context = CpuContext(&sh2::cpu),
    .icount = &sh2_icount,
    .init = sh2::init,
    .reset = sh2::reset,
    .execute = sh2::execute,
    .get_reg = sh2::get_reg,
    .set_reg = sh2::set_reg,
    .set_irq_line = sh2::set_irq_line,
    .irq_line_count = 16,
    .bus = cpu_bus<Bus32be>(32),
    .align_unit = 2,
    .max_inst_len = 2,
    .internal_read = [](Offset word) { return sh2_internal_r(word); },
    .internal_write = [](Offset word, u32 data) { sh2_internal_w(word, data, 0); },
    .register_text = sh2::register_text,
    .flags_text = sh2::flags_text,
    .reg_layout = sh2::register_layout,
    .win_layout = sh2::window_layout,
    .dasm = sh2::dasm,
};
