// The 8086, 8088 and 80186 in the table of processors. The 8088's narrow bus costs nothing here.
#include "cpu/i86/processor.h"

namespace i86 {
namespace {

// Builds the interface records of three chips from two sets of traits. Each set passes as a
// template argument through intel_interface to i86_init, which hands it to the core the whole
// family shares. The 8086 and 8088 use the same set, under which an IDIV whose quotient is exactly
// the lowest value, such as FF80h / 1 = -128, ends in a divide error.
constexpr Traits traits_8086 = {.chip = Chip::i8086,
                                .has_80186_instructions = false,
                                .words_wrap = true,
                                .lowest_quotient_fits = false,
                                .pushed_flag_bits = 0xF000};
// The 80186 uses only the low five bits of a shift count, so a count of 21h shifts by 1.
constexpr Traits traits_80186 = {.chip = Chip::i80186, .shift_count_mask = 0x1F, .pushed_flag_bits = 0xF000};

constexpr RegisterText register_texts[] = {
    {I86_IP, "IP: %04X"},      {I86_AX, "AX:%04X"},       {I86_CX, "CX:%04X"},    {I86_DX, "DX:%04X"},
    {I86_BX, "BX:%04X"},       {I86_SP, "SP: %04X"},      {I86_BP, "BP:%04X"},    {I86_SI, "SI: %04X"},
    {I86_DI, "DI: %04X"},      {I86_FLAGS, "F:%04X"},     {I86_ES, "ES:%04X"},    {I86_CS, "CS:%04X"},
    {I86_SS, "SS:%04X"},       {I86_DS, "DS:%04X"},       {I86_VECTOR, "V:%02X"}, {I86_PENDING, "P:%X"},
    {I86_NMI_STATE, "NMI:%X"}, {I86_IRQ_STATE, "IRQ:%X"},
};

// clang-format off
constexpr u8 register_layout[] = {
    I86_AX, I86_BX, I86_DS, I86_ES, I86_SS, I86_FLAGS, I86_CS, I86_VECTOR, LAYOUT_NEW_LINE,
    I86_CX, I86_DX, I86_SI, I86_DI, I86_SP, I86_BP, I86_IP, I86_IRQ_STATE, I86_NMI_STATE,
};
// clang-format on

template <const Traits& traits> void i86_init() {
    init(traits);
    register_intel_state("I86");
}

// Reset starts at F000:FFF0, which is linear FFFF0, 16 bytes below the end of the first megabyte.
// The flag letters run from bit 15 down to bit 0, so O stands at bit 11 and C at bit 0.
template <const Traits& traits> constexpr CpuCoreInterface intel_interface(CpuType type, const char* name) {
    return family_interface<traits>({
        .type = type,
        .name = name,
        .family = "Intel 80x86",
        .version = "1.4",
        .source_file = "src/cpu/i86/i86",
        .init = i86_init<traits>,
        .reset = [](RecordRef) { reset(0xF000, 0xFFF0); },
        .get_reg = get_reg,
        .set_reg = set_reg,
        .registers = register_texts,
        .flags_text = [] { return flag_letters(pack_flags(), "????ODITSZ?A?PNC"); },
        .reg_layout = register_layout,
        .win_layout = window_layout,
    });
}

} // namespace
} // namespace i86

using namespace i86;

// constinit makes the compiler refuse an initializer that needs run time, so static initializers
// elsewhere can already read these records.
constinit const CpuCoreInterface i86_interface = intel_interface<traits_8086>(CPU_I86, "I8086");
constinit const CpuCoreInterface i88_interface = intel_interface<traits_8086>(CPU_I88, "I8088");
constinit const CpuCoreInterface i186_interface = intel_interface<traits_80186>(CPU_I186, "I80186");
