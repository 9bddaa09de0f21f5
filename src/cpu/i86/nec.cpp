// The V20, V30 and V33 in the table of processors. They differ only in their timing.
#include "cpu/i86/nec.h"

#include "base/text.h"
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/i86/processor.h"

namespace i86 {
namespace {

static_assert(int{NEC_IRQ_STATE} == I86_IRQ_STATE, "NEC only has other names for the same registers");

/// A word at offset FFFF, and so a pop at SP = FFFF, takes its high byte from offset 0 of its segment, as on the 8086,
/// whose place the V20 and V30 take in its machines. The documented V series reads it at the linear address
/// one above, beyond the end of the segment.
template <Chip chip> constexpr Traits nec_traits = {.chip = chip, .words_wrap = true};

constexpr const char* name_of(Chip chip) { return chip == Chip::v20 ? "V20" : chip == Chip::v30 ? "V30" : "V33"; }

/// PI is saved after these, with what the whole family keeps of the instruction boundary (the shadow of a segment
/// load, a trap to come, a halt), which a loaded state needs as much.
void nec_register_state() {
    const char* module = name_of(cpu.traits.chip);
    const StateSection section(module, activecpu);
    for (int number = AX; number <= DI; ++number) section.add(strprintf("R%d", number), cpu.regs[number]);
    for (int number = ES; number <= DS; ++number) section.add(strprintf("SR%d", number), cpu.sregs[number]);
    section.add("IP", cpu.ip)
        .add("TF", cpu.flags.trap)
        .add("IF", cpu.flags.interrupt)
        .add("DF", cpu.flags.down)
        .add("MF", cpu.flags.native_mode)
        .add("SV", cpu.flags.sign_source)
        .add("IV", cpu.int_vector)
        .add("NS", cpu.nmi_state)
        .add("IS", cpu.irq_state)
        .add("AV", cpu.flags.auxiliary)
        .add("OV", cpu.flags.overflow)
        .add("ZV", cpu.flags.zero_source)
        .add("CV", cpu.flags.carry)
        .add("PV", cpu.flags.parity_source);
    register_boundary_state(module);
}

template <Chip chip> void nec_init() {
    init(nec_traits<chip>);
    nec_register_state();
}

void nec_reset(RecordRef) {
    reset(0xFFFF, 0);
    cpu.flags.native_mode = true;
}

constexpr RegisterText register_texts[] = {
    {NEC_IP, "IP:%04X"},       {NEC_AW, "AW:%04X"},       {NEC_CW, "CW:%04X"},    {NEC_DW, "DW:%04X"},
    {NEC_BW, "BW:%04X"},       {NEC_SP, "SP:%04X"},       {NEC_BP, "BP:%04X"},    {NEC_IX, "IX:%04X"},
    {NEC_IY, "IY:%04X"},       {NEC_FLAGS, "F:%04X"},     {NEC_ES, "ES:%04X"},    {NEC_CS, "CS:%04X"},
    {NEC_SS, "SS:%04X"},       {NEC_DS, "DS:%04X"},       {NEC_VECTOR, "V:%02X"}, {NEC_PENDING, "P:%X"},
    {NEC_NMI_STATE, "NMI:%X"}, {NEC_IRQ_STATE, "IRQ:%X"},
};

// clang-format off
constexpr u8 register_layout[] = {
    NEC_IP, NEC_SP, NEC_FLAGS, NEC_AW, NEC_CW, NEC_DW, NEC_BW, NEC_BP, NEC_IX, NEC_IY, LAYOUT_NEW_LINE,
    NEC_ES, NEC_CS, NEC_SS, NEC_DS, NEC_VECTOR, NEC_NMI_STATE, NEC_IRQ_STATE,
};
// clang-format on

template <Chip chip> constexpr CpuCoreInterface nec_interface(CpuType type) {
    return family_interface<nec_traits<chip>>({
        .type = type,
        .name = name_of(chip),
        .family = "NEC V-Series",
        .version = "1.5",
        .source_file = "src/cpu/nec/nec",
        .init = nec_init<chip>,
        .reset = nec_reset,
        .get_reg = get_reg,
        .set_reg = set_reg,
        .registers = register_texts,
        .flags_text = [] { return flag_letters(pack_flags(), "M???ODITSZ?A?PNC"); },
        .reg_layout = register_layout,
        .win_layout = window_layout,
    });
}

} // namespace
} // namespace i86

using namespace i86;

constinit const CpuCoreInterface v20_interface = nec_interface<Chip::v20>(CPU_V20);
constinit const CpuCoreInterface v30_interface = nec_interface<Chip::v30>(CPU_V30);
constinit const CpuCoreInterface v33_interface = nec_interface<Chip::v33>(CPU_V30);
