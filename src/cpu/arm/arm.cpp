// The ARM's reset, its interrupts and its entry in the table of processors.
#include "base/text.h"
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/arm/processor.h"

#include <algorithm>

// Keeps the registers in two forms and moves them between the two wherever the mode can change.
// The current mode works on live copies, while an array of slots holds the banks of all modes and
// a packed R15. Exceptions, register writes from outside and loaded states all end in the same
// reload from the slots.
int arm_ICount;

namespace arm {

// The slots of the current mode may be out of date until `store_live_registers` has run.
ArmContext cpu;

// Must run while `control` still holds the mode that the live values belong to, since `slot_of`
// picks the bank by it.
void store_live_registers() {
    for (u32 number = 0; number < 15; ++number) cpu.slots[slot_of(number)] = cpu.r[number];
    cpu.slots[15] = r15();
}

static void load_live_registers() {
    // R15 is unpacked first, because the new mode decides which slots the loop reads.
    cpu.pc = cpu.slots[15] & PC_FIELD;
    cpu.flags = cpu.slots[15] >> 28;
    cpu.control = cpu.slots[15] & ~(PC_FIELD | CONDITION_FLAGS);
    for (u32 number = 0; number < 15; ++number) cpu.r[number] = cpu.slots[slot_of(number)];
    // The interrupt masks may have changed, so a waiting line has to be looked at again.
    cpu.may_interrupt = true;
}

// Changes only the bits set in `mask`. Storing under the old mode and loading under the new one is
// what swaps the banks.
void write_r15(u32 mask, u32 value) {
    store_live_registers();
    combine_data(cpu.slots[15], value, ~mask);
    load_live_registers();
}

void enter_exception(u32 entry, u32 return_address) {
    // As `entry` is also part of the mask, its disable bits are set and the others kept: an IRQ
    // leaves FIQ_DISABLED as it was.
    write_r15(PC_FIELD | MODE_FIELD | entry, entry);
    // Written after the switch, so that it lands in the new mode's R14.
    cpu.r[14] = return_address;
}

/// A line that stays asserted is taken as soon as its mask is cleared, whenever that is: checked only when a line
/// changes, it would wait, perhaps for ever, for another change. A line that changes while this processor runs is
/// taken between its instructions.
void check_interrupts() {
    if (cpu.fiq_pending && !(cpu.control & FIQ_DISABLED))
        enter_exception(0x1C | FIQ_MODE | IRQ_DISABLED | FIQ_DISABLED, r15(4));
    else if (cpu.irq_pending && !(cpu.control & IRQ_DISABLED))
        enter_exception(0x18 | IRQ_MODE | IRQ_DISABLED, r15(4));
    // Comes last, as entering an exception sets it again. Nothing is left to take: an FIQ masks
    // both lines, and an IRQ is entered only when no FIQ can be.
    cpu.may_interrupt = false;
}

namespace {

void init() {
    cpu = {};
    const StateSection state("arm", activecpu);
    for (int slot = 0; slot < ARM_SR14; ++slot) state.add(strprintf("R%d", slot), cpu.slots[slot]);
    state.add("IRQ", cpu.irq_pending).add("FIQ", cpu.fiq_pending);
    // The program counter, flags and masks are saved only as part of slot 15, so both conversions
    // are needed.
    state_save_register_func_presave(store_live_registers);
    state_save_register_func_postload(load_live_registers);
}

void reset(RecordRef) {
    cpu = {};
    cpu.control = SUPERVISOR_MODE | IRQ_DISABLED | FIQ_DISABLED;
}

void set_irq_line(int line, bool asserted) {
    if (line == ARM_IRQ_LINE) cpu.irq_pending = asserted;
    if (line == ARM_FIQ_LINE) cpu.fiq_pending = asserted;
    cpu.may_interrupt = true;
    // Outside its own slice the exception is entered at once, so an unmasked line that is raised
    // and dropped between slices still counts.
    if (executingcpu != activecpu) check_interrupts();
}

bool is_slot(int code) { return code >= ARM_R0 && code <= ARM_SR14; }

u32 get_reg(int code) {
    if (code == REG_PC) return cpu.pc;
    store_live_registers();
    return is_slot(code) ? cpu.slots[code - ARM_R0] : 0;
}

void set_reg(int code, u32 value) {
    if (!is_slot(code)) return;
    // Without this the reload would bring back old values for the other registers. Writing R15 may
    // also change the mode.
    store_live_registers();
    cpu.slots[code - ARM_R0] = value;
    load_live_registers();
}

std::string register_text(int code) {
    if (!is_slot(code)) return "";
    // Tested from the highest bank down: ARM_FR8 + 2 gives "FR10".
    const std::string name = code >= ARM_SR13   ? strprintf("SR%d", code - ARM_SR13 + 13)
                             : code >= ARM_IR13 ? strprintf("IR%d", code - ARM_IR13 + 13)
                             : code >= ARM_FR8  ? strprintf("FR%d", code - ARM_FR8 + 8)
                                                : strprintf("R%d", code - ARM_R0);
    return strprintf("%-4s:%08x", name.c_str(), get_reg(code));
}

std::string flags_text() {
    constexpr const char* modes[] = {" USER", " FIRQ", " IRQ ", " SVC "};
    // The shift leaves the four condition flags and the two interrupt masks.
    std::string text = flag_letters(r15() >> 26, "NZCVIF");
    std::replace(text.begin(), text.end(), '.', '-');
    return text + modes[mode()];
}

int dasm(std::string& text, Offset pc) {
    text = strprintf("$%08x", read_word(pc));
    return 4;
}

// Not a slot, so `register_text` gives an empty text for it.
constexpr u8 BLANK = 0xFE;
// clang-format off
constexpr u8 register_layout[] = {
    ARM_R0,  BLANK,    LAYOUT_NEW_LINE, ARM_R1,  BLANK,    LAYOUT_NEW_LINE,
    ARM_R2,  ARM_IR13, LAYOUT_NEW_LINE, ARM_R3,  ARM_IR14, LAYOUT_NEW_LINE,
    ARM_R4,  BLANK,    LAYOUT_NEW_LINE, ARM_R5,  ARM_SR13, LAYOUT_NEW_LINE,
    ARM_R6,  ARM_SR14, LAYOUT_NEW_LINE, ARM_R7,  BLANK,    LAYOUT_NEW_LINE,
    ARM_R8,  ARM_FR8,  LAYOUT_NEW_LINE, ARM_R9,  ARM_FR9,  LAYOUT_NEW_LINE,
    ARM_R10, ARM_FR10, LAYOUT_NEW_LINE, ARM_R11, ARM_FR11, LAYOUT_NEW_LINE,
    ARM_R12, ARM_FR12, LAYOUT_NEW_LINE, ARM_R13, ARM_FR13, LAYOUT_NEW_LINE,
    ARM_R14, ARM_FR14, LAYOUT_NEW_LINE, ARM_R15,
};
// clang-format on
constexpr u8 window_layout[] = {0, 0, 29, 17, 30, 0, 50, 17, 0, 18, 48, 4, 49, 18, 31, 4, 0, 23, 80, 1};

} // namespace
} // namespace arm

constinit const CpuCoreInterface arm_interface = {
    .type = CPU_ARM,
    .name = "ARM",
    .family = "Acorn Risc Machine",
    .version = "1.2",
    .source_file = "src/cpu/arm/arm",
    .context = CpuContext(&arm::cpu),
    .icount = &arm_ICount,
    .init = arm::init,
    .reset = arm::reset,
    .execute = arm::execute,
    .get_reg = arm::get_reg,
    .set_reg = arm::set_reg,
    .set_irq_line = arm::set_irq_line,
    .irq_line_count = 2,
    .bus = cpu_bus<Bus32le>(26),
    .align_unit = 4,
    .max_inst_len = 4,
    .register_text = arm::register_text,
    .flags_text = arm::flags_text,
    .reg_layout = arm::register_layout,
    .win_layout = arm::window_layout,
    .dasm = arm::dasm,
};
