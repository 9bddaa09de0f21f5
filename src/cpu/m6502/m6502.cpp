// The 6502 and its close relatives: their lines, their registers and their entries in the table of processors.
#include "cpu/m6502/m6502.h"

#include "core/cpu.h"
#include "core/state.h"
#include "cpu/m6502/n2a03.h"
#include "cpu/m6502/register_codes.h"
#include "cpu/m6502/variants.h"

// Describes eight processors to the rest of the program as constant table entries that share one
// set of registers, `live`, and one cycle counter. An entry's init clears `live` and registers its
// fields for saved states; reset then drops the interrupt lines and restarts the processor, after
// which its execute function runs instructions on the same registers. Register and line requests
// act on whichever processor is loaded in `live`. The entries differ in type, name, variant,
// execute function, register layout and descriptive texts.
int m6502_ICount = 0;

namespace m6502 {

// Every entry hands out this object's address as its context, so state that belongs to one
// processor goes in here rather than in a global of its own.
InWindow<M6502Context> live;

namespace {

// The variant is a template argument because the table takes a plain function without parameters.
// It also indexes `modules`, whose order must therefore follow the values of `Variant`.
template <Variant variant> void m6502_init() {
    constexpr const char* modules[] = {"m6502", "m65c02", "m6510", "n2a03", "m65sc02"};
    live = {};
    // Must follow the clearing above, which would wipe it.
    live.variant_number = variant;

    const StateSection section(modules[variant], activecpu);
    section.add("PC", live.pc).add("SP", live.s).add("P", live.p).add("A", live.a).add("X", live.x).add("Y", live.y);
    section.add("pending", live.pending).add("after_cli", live.after_cli);
    section.add("nmi_state", live.nmi_state).add("irq_state", live.irq_state).add("so_state", live.so_state);
    // The flags in use are reached through `status` and `set_status`, so P is gathered into
    // `live.p` just before a save and spread out again after a load. Without this pair a saved P
    // could disagree with the flags.
    state_save_register_func_presave([] { live.p = live.status(); });
    state_save_register_func_postload([] { live.set_status(live.p); });
}

void m6502_set_irq_line(int line, bool asserted) {
    switch (line) {
    case IRQ_LINE_NMI: set_nmi(live, asserted); break;
    case M6502_SET_OVERFLOW: live.set_overflow_line(asserted); break;
    // IRQ has no case of its own: 0, which is M6502_IRQ_LINE, and any other number not listed
    // above end up here.
    default: live.set_irq(asserted);
    }
}

u32 m6502_get_reg(int code) {
    switch (code) {
    case M6502_EA: return live.ea;
    case M6502_ZP: return live.zp;
    case M6502_NMI_STATE: return live.nmi_state;
    case M6502_IRQ_STATE: return live.irq_state;
    case M6502_SO_STATE: return live.so_state;
    case M6502_VARIANT: return live.variant_number;
    default: return get_register(live, code);
    }
}

// The three line states go through the same functions as real line changes, so setting one has the
// effects of moving the line instead of just storing a value.
void m6502_set_reg(int code, u32 value) {
    switch (code) {
    case M6502_EA: live.ea = value; break;
    case M6502_ZP: live.zp = value; break;
    case M6502_NMI_STATE: set_nmi(live, value); break;
    case M6502_IRQ_STATE: live.set_irq(value); break;
    case M6502_SO_STATE: live.set_overflow_line(value); break;
    default: set_register(live, code, value);
    }
}

constexpr RegisterText register_texts[] = {
    {M6502_PC, "PC:%04X"},       {M6502_S, "S:%02X"},         {M6502_P, "P:%02X"},       {M6502_A, "A:%02X"},
    {M6502_X, "X:%02X"},         {M6502_Y, "Y:%02X"},         {M6502_EA, "EA:%04X"},     {M6502_ZP, "ZP:%03X"},
    {M6502_NMI_STATE, "NMI:%X"}, {M6502_IRQ_STATE, "IRQ:%X"}, {M6502_SO_STATE, "SO:%X"},
};

// clang-format off
constexpr u8 layout_of_6502[] = {
    M6502_PC, M6502_S, M6502_P, M6502_A, M6502_X, M6502_Y, LAYOUT_NEW_LINE,
    M6502_EA, M6502_ZP, M6502_NMI_STATE, M6502_IRQ_STATE, M6502_SO_STATE,
};
// Serves every variant but VARIANT_6502, the 2A03 included. It leaves out the SO state, which
// `m6502_get_reg` still reports.
constexpr u8 layout_of_relatives[] = {
    M6502_A, M6502_X, M6502_Y, M6502_S, M6502_PC, M6502_P, LAYOUT_NEW_LINE,
    M6502_EA, M6502_ZP, M6502_NMI_STATE, M6502_IRQ_STATE,
};
// clang-format on

template <Variant variant>
constexpr CpuCoreInterface describe(CpuType type, const char* name, int (*execute)(int), const char* version = "1.2",
                                    const char* family = "Motorola 6502") {
    // The layouts are arrays of 12 and 11 bytes, so one arm of the choice below is made a span to
    // give both a common type.
    return {
        .type = type,
        .name = name,
        .family = family,
        .version = version,
        .source_file = "src/cpu/m6502/m6502",
        .context = CpuContext(&live),
        .icount = &m6502_ICount,
        .init = m6502_init<variant>,
        .reset = m6502_reset,
        .execute = execute,
        .get_reg = m6502_get_reg,
        .set_reg = m6502_set_reg,
        .set_irq_line = m6502_set_irq_line,
        .max_inst_len = 3,
        .registers = register_texts,
        .flags_text = [] { return flags_text(live); },
        .reg_layout = variant == VARIANT_6502 ? std::span<const u8>(layout_of_6502) : layout_of_relatives,
        .win_layout = window_layout,
    };
}

} // namespace
} // namespace m6502

using namespace m6502;

void m6502_reset(RecordRef) {
    // Stored directly, so neither line function runs; `so_state` is not touched here.
    live.irq_state = live.nmi_state = false;
    restart(live);
}

void n2a03_irq() { live.request_irq(); }

constinit const CpuCoreInterface m6502_interface = describe<VARIANT_6502>(CPU_M6502, "M6502", execute_6502);
constinit const CpuCoreInterface n2a03_interface = describe<VARIANT_N2A03>(CPU_N2A03, "N2A03", execute_6502, "1.0");
// The 6510, 6510T, 7501 and 8502 are documented to execute as the plain 6502 does, which logs an undefined opcode
// and steps over it. They run the undocumented opcodes as the NMOS chips do instead, since the chips do and the
// software of the machines built on them (loaders, games and demos of the C64, the C16 family and the C128) relies on
// them.
constinit const CpuCoreInterface m6510_interface = describe<VARIANT_6510>(CPU_M6510, "M6510", execute_6510);
// The 6510T, 7501 and 8502 share the 6510's variant, and with it the init function and the section
// name "m6510" in saved states.
constinit const CpuCoreInterface m6510t_interface = describe<VARIANT_6510>(CPU_M6510T, "M6510T", execute_6510);
constinit const CpuCoreInterface m7501_interface = describe<VARIANT_6510>(CPU_M7501, "M7501", execute_6510);
constinit const CpuCoreInterface m8502_interface = describe<VARIANT_6510>(CPU_M8502, "M8502", execute_6510);
constinit const CpuCoreInterface m65c02_interface = describe<VARIANT_65C02>(CPU_M65C02, "M65C02", execute_65c02);
constinit const CpuCoreInterface m65sc02_interface =
    describe<VARIANT_65SC02>(CPU_M65SC02, "M65SC02", execute_65c02, "1.0beta", "Metal Oxid Semiconductor MOS 6502");
