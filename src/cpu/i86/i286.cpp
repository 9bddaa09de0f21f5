// The 80286 in the table of processors.
#include "cpu/i86/i286.h"

#include "base/text.h"
#include "core/cpu.h"
#include "core/state.h"
#include "cpu/i86/processor.h"

#include <algorithm>

namespace i86 {
namespace {

// The 24 address bits reach 16 MB. As a mask for shift counts, 0x1F keeps the low five bits, so a
// count of 33 becomes 1 and one of 32 becomes 0.
constexpr Traits traits_80286 = {.chip = Chip::i80286, .address_bits = 24, .shift_count_mask = 0x1F};

// Another name for the part of `cpu` that holds the protection state, not a copy: what is written
// through it changes the processor itself.
constexpr Protection& protection = cpu.protection;

// The name of each entry is built from the prefix, as GDTR_BASE and GDTR_LIMIT. GDTR and IDTR pass
// `is_table`, as they are loaded with a base and a limit and have no selector or rights to save.
void register_descriptor(const StateSection& section, const std::string& name, Descriptor& descriptor, bool is_table) {
    section.add(name + "_BASE", descriptor.base).add(name + "_LIMIT", descriptor.limit);
    if (!is_table) section.add(name + "_SEL", descriptor.selector).add(name + "_RIGHTS", descriptor.rights);
}

void i286_init() {
    init(traits_80286);
    register_intel_state("I286");
    const StateSection section("I286", activecpu);
    // The mask belongs to the state because it can change while the machine runs, through
    // i286_set_address_mask(), and a later reset does not restore it.
    section.add("AMASK", cpu.address_mask)
        .add("MSW", protection.msw)
        .add("LIMIT", protection.limit)
        .add("RIGHTS", protection.rights)
        .add("SHUT_DOWN", cpu.shut_down);
    register_descriptor(section, "GDTR", protection.gdtr, true);
    register_descriptor(section, "IDTR", protection.idtr, true);
    register_descriptor(section, "LDTR", protection.ldtr, false);
    register_descriptor(section, "TR", protection.tr, false);
}

/// Programs use a reset to return to real mode, so it keeps the general registers and the lines. Only the first reset
/// takes the address mask from its parameter; without one the mask stays that of all 24 lines, rather than one of 16
/// bits, with which the processor could not reach its own reset address.
void i286_reset(RecordRef parameter) {
    if (const u32* mask = parameter.as<u32>(); mask && !cpu.was_reset) cpu.address_mask = *mask;
    cpu.was_reset = true;

    // The copy must be taken ahead of reset(), since the lines after it put single fields back
    // from here.
    const Registers before = cpu;
    reset(0xF000, 0xFFF0);
    std::ranges::copy(before.regs, cpu.regs);
    cpu.previous_pc = before.previous_pc;
    cpu.int_vector = before.int_vector;
    // i86_set_irq_line() requests an NMI only when the line goes from clear to asserted. Were a
    // held line forgotten here, asserting it again would count as a new edge.
    cpu.nmi_state = before.nmi_state;
    cpu.irq_state = before.irq_state;
    // Cycles still owed, such as those for an interrupt entered between slices, are paid by the
    // next execute().
    cpu.extra_cycles = before.extra_cycles;

    // The low four bits are clear, among them bit 0, which enables protection, so the processor
    // starts in real mode.
    protection.msw = 0xFFF0;
    // Room for 256 real-mode vectors of 4 bytes: 1024 bytes, the last at 0x3FF. The fields not
    // named become zero, which puts the table at address 0.
    protection.idtr = {.limit = 0x3FF};
    std::ranges::fill(protection.limit, 0xFFFF);
}

/// The 8086's code for the same register, or 0.
int common_code(int code) {
    // This relies on both lists of codes agreeing up to I286_DS. The second range only needs the
    // same order: I286_VECTOR + 1 becomes I86_VECTOR + 1.
    if (code <= I286_DS) return code;
    return code >= I286_VECTOR && code <= I286_IRQ_STATE ? code - I286_VECTOR + I86_VECTOR : 0;
}

// Builds the texts that show two values at once or read the protection state. A code it does not
// know gives an empty text.
std::string register_text(int code) {
    constexpr const char* segment_names[] = {"ES", "CS", "SS", "DS"};
    const auto extent = [](u32 base, u16 limit) { return strprintf("%06X %04X", base, limit); };
    // The subtraction is unsigned, so a code below I286_ES wraps to a huge number and one
    // comparison checks both ends. The four codes must follow each other in the order ES, CS, SS,
    // DS, as the result also indexes the arrays.
    if (const unsigned segment = code - I286_ES; segment <= DS)
        return strprintf("%s:  %04X %02X", segment_names[segment], cpu.sregs[segment], protection.rights[segment]);
    // Shows the base and limit in use, which in protected mode cannot be worked out from the
    // selector alone.
    if (const unsigned segment = code - I286_ES_CACHE; segment <= DS)
        return extent(cpu.base[segment], protection.limit[segment]);
    switch (code) {
    case I286_MSW: return strprintf("MSW:%04X", protection.msw);
    case I286_GDTR: return strprintf("GDTR: %06X", protection.gdtr.base);
    case I286_IDTR: return strprintf("IDTR: %06X", protection.idtr.base);
    case I286_LDTR: return strprintf("LDTR:%04X %02X", protection.ldtr.selector, protection.ldtr.rights);
    case I286_TR: return strprintf("TR:  %04X %02X", protection.tr.selector, protection.tr.rights);
    case I286_GDTR_LIMIT: return strprintf("%04X", protection.gdtr.limit);
    case I286_IDTR_LIMIT: return strprintf("%04X", protection.idtr.limit);
    case I286_LDTR_CACHE: return extent(protection.ldtr.base, protection.ldtr.limit);
    case I286_TR_CACHE: return extent(protection.tr.base, protection.tr.limit);
    // Fills the first column of the row that shows DI, which has no register of its own there.
    case I286_BLANK: return " ";
    default: return "";
    }
}

// Registers for which one number in a fixed format is enough.
constexpr RegisterText register_texts[] = {
    {I286_IP, "IP:%04X"},       {I286_AX, "AX:%04X"},       {I286_CX, "CX:%04X"},    {I286_DX, "DX:%04X"},
    {I286_BX, "BX:%04X"},       {I286_SP, "SP:%04X"},       {I286_BP, "BP:%04X"},    {I286_SI, "SI:%04X"},
    {I286_DI, "DI:%04X"},       {I286_FLAGS, "F:%04X"},     {I286_VECTOR, "V:%02X"}, {I286_PENDING, "P:%X"},
    {I286_NMI_STATE, "NMI:%X"}, {I286_IRQ_STATE, "IRQ:%X"},
};

// clang-format off
constexpr u8 register_layout[] = {
    I286_FLAGS, I286_MSW, I286_TR, I286_TR_CACHE, I286_GDTR, I286_GDTR_LIMIT, LAYOUT_NEW_LINE,
    I286_AX, I286_BP, I286_LDTR, I286_LDTR_CACHE, I286_IDTR, I286_IDTR_LIMIT, LAYOUT_NEW_LINE,
    I286_BX, I286_SP, I286_SS, I286_SS_CACHE, I286_IRQ_STATE, I286_VECTOR, LAYOUT_NEW_LINE,
    I286_CX, I286_IP, I286_CS, I286_CS_CACHE, I286_NMI_STATE, LAYOUT_NEW_LINE,
    I286_DX, I286_SI, I286_DS, I286_DS_CACHE, LAYOUT_NEW_LINE,
    I286_BLANK, I286_DI, I286_ES, I286_ES_CACHE, LAYOUT_NEW_LINE,
};
// clang-format on

constexpr u8 taller_window_layout[] = {0, 0, 80, 6, 0, 7, 40, 15, 41, 7, 39, 7, 41, 15, 39, 7, 0, 23, 80, 1};

} // namespace
} // namespace i86

using namespace i86;

// A handler may call this in the middle of a slice, while execute() drops the code view only at
// the start of one, so it is dropped here as well. With a mask of 0xEFFFFF, for example, address
// 0x100000 turns into 0.
void i286_set_address_mask(u32 mask) {
    cpu.address_mask = mask;
    forget_code_view();
}

// Register codes pass through common_code() on their way to the 8086's accessors, so the codes of
// this processor must not be handed to those directly.
constinit const CpuCoreInterface i286_interface = family_interface<traits_80286>({
    .type = CPU_I286,
    .name = "I80286",
    .family = "Intel 80286",
    .version = "1.4",
    .source_file = "src/cpu/i86/i286",
    .init = i286_init,
    .reset = i286_reset,
    .get_reg = [](int code) { return get_reg(common_code(code)); },
    .set_reg = [](int code, u32 value) { set_reg(common_code(code), value); },
    .registers = register_texts,
    .register_text = register_text,
    // Bits 15 to 12, with the I/O privilege level, are not kept.
    .flags_text = [] { return ".. 0" + flag_letters(pack_flags(), "ODITSZ?A?PNC"); },
    .reg_layout = register_layout,
    .win_layout = taller_window_layout,
});
