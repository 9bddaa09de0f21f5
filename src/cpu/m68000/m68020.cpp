// The generic core: its four models, its slices and reset, and the entries of the 68EC020 and 68020.
#include "base/tables.h"
#include "base/text.h"
#include "cpu/m68000/decoder.h"
#include "cpu/m68000/exceptions.h"
#include "cpu/m68000/register_codes.h"

#include <utility>

namespace m68000 {
namespace {

constexpr Traits traits_of_68020(M68kCpuType model, int address_bits) {
    return {
        .model = model,
        .column = GENERIC_68020,
        .sr_mask = 0xF71F,
        .address_mask = low_mask(address_bits),
        .untaken_byte_branch = -2,
        .dbcc_expires = 4,
        .movem_per_long = 4,
        .shift_per_constant_bit = 0,
        .shift_per_register_bit = 1,
    };
}

constexpr Traits models[] = {
    {.model = M68kCpuType::m68000,
     .column = GENERIC_68000,
     .untaken_byte_branch = -2,
     .untaken_word_branch = 2,
     .dbcc_loops = -2,
     .dbcc_expires = 2},
    {.model = M68kCpuType::m68010, .column = GENERIC_68010, .untaken_byte_branch = -4, .dbcc_expires = 6},
    traits_of_68020(M68kCpuType::m68ec020, 24),
    traits_of_68020(M68kCpuType::m68020, 32),
};

int slice_cycles = 0;

template <M68kCpuType model> void init() {
    cpu = {};
    m68k_set_cpu_type(model);
    register_state(model == M68kCpuType::m68020 ? "m68020" : "m68ec020");
}

/// Leaves the condition codes, the general registers and a requested interrupt as they are.
void reset(RecordRef) {
    cpu.stopped = cpu.halted = false;
    m68k_ICount = 0;
    set_system_bits(SR_SUPERVISOR | SR_MASK);
    cpu.vbr = 0;
    cpu.prefetch_address = 0x1000; // anything but the vectors' own
    jump(0);
    sp() = fetch_long();
    jump(fetch_long());
}

void charge_interrupts() { charge(std::exchange(cpu.interrupt_cycles, 0)); }

int execute(int cycles) {
    if (cpu.stopped || cpu.halted) {
        m68k_ICount = cpu.interrupt_cycles = 0;
        return cycles;
    }
    m68k_ICount = slice_cycles = cycles;
    charge_interrupts();
    const DecodeTable& table = *cpu.table;
    do step<fetch_buffered>(table);
    while (m68k_ICount > 0);
    cpu.ppc = cpu.pc;
    charge_interrupts();
    return m68k_cycles_run();
}

/// An interrupt is entered at once. The request stays until the line is cleared; level 7 acts as it begins.
void set_irq_line(int line, bool asserted) {
    const int old_level = std::exchange(cpu.requested_level, asserted ? level_of_line(line) : 0);
    if (cpu.requested_level == NON_MASKABLE_LEVEL && old_level != NON_MASKABLE_LEVEL)
        take_generic_interrupt(NON_MASKABLE_LEVEL);
    else
        poll_interrupts();
}

/// Codes past A7 read 0 and take nothing, and so the model that the core plays has no code. The documented core keeps
/// a second numbering of its own beneath the interface, in which code 31 reads the model and a write of it changes
/// it, but its interface passes on only the codes up to 29 and answers 0 for the rest. Here the interface's numbering
/// is the core's only one, and a code 31 for the model would answer where that interface answers 0; the model is set
/// by m68k_set_cpu_type, as each model's start does, and nothing reads it.
u32 get_reg(int code) { return get_register(code) & (code == REG_PC ? cpu.traits.address_mask : ~0u); }

void set_reg(int code, u32 value) {
    if (code == REG_PC) return jump(value & cpu.traits.address_mask);
    if (code == M68K_PC) return jump(value);
    set_register(code, code == M68K_SFC || code == M68K_DFC ? value & 7 : value);
    if (code == M68K_SR) poll_interrupts();
}

int show_opcode(std::string& text, Offset pc) {
    text = strprintf("$%04X", wide_program_word(pc));
    return 2;
}

// clang-format off
constexpr RegisterText register_texts[] = {
    {M68K_PC, "PC :%08X"}, {M68K_SP, "SP :%08X"}, {M68K_ISP, "ISP:%08X"}, {M68K_USP, "USP:%08X"},
    {M68K_MSP, "MSP:%08X"}, {M68K_SR, "SR :%04X"}, {M68K_VBR, "VBR:%08X"}, {M68K_SFC, "SFC:%X"}, {M68K_DFC, "DFC:%X"},
    {M68K_CACR, "CCR:%08X"}, {M68K_CAAR, "CAR:%08X"}, {M68K_PREF_ADDR, "PAR:%08X"}, {M68K_PREF_DATA, "PDA:%08X"},
    {M68K_D0, "D0 :%08X"}, {M68K_D1, "D1 :%08X"}, {M68K_D2, "D2 :%08X"}, {M68K_D3, "D3 :%08X"},
    {M68K_D4, "D4 :%08X"}, {M68K_D5, "D5 :%08X"}, {M68K_D6, "D6 :%08X"}, {M68K_D7, "D7 :%08X"},
    {M68K_A0, "A0 :%08X"}, {M68K_A1, "A1 :%08X"}, {M68K_A2, "A2 :%08X"}, {M68K_A3, "A3 :%08X"},
    {M68K_A4, "A4 :%08X"}, {M68K_A5, "A5 :%08X"}, {M68K_A6, "A6 :%08X"}, {M68K_A7, "A7 :%08X"},
};

constexpr u8 control_layout[] = {
    M68K_PC, M68K_MSP, LAYOUT_NEW_LINE,
    M68K_SR, M68K_ISP, LAYOUT_NEW_LINE,
    M68K_SFC, M68K_USP, LAYOUT_NEW_LINE,
    M68K_DFC, M68K_VBR, LAYOUT_NEW_LINE,
};
// clang-format on
constexpr auto register_layout = join(control_layout, data_and_address_layout);

constexpr CpuCoreInterface interface_of(CpuType type, const char* name, int address_bits, void (*init_model)()) {
    CpuCoreInterface core = family_interface(type, name, cpu_bus<Bus32be>(address_bits));
    core.version = "3.2";
    core.source_file = "src/cpu/m68000/m68kkalp";
    core.init = init_model;
    core.reset = reset;
    core.execute = execute;
    core.get_reg = get_reg;
    core.set_reg = set_reg;
    core.set_irq_line = set_irq_line;
    core.registers = register_texts;
    core.flags_text = [] { return flag_letters(sr(), "TtSM?III???XNZVC"); };
    core.reg_layout = register_layout;
    core.dasm = show_opcode;
    return core;
}

} // namespace
} // namespace m68000

using namespace m68000;

void m68k_set_cpu_type(M68kCpuType type) {
    for (const Traits& traits : models)
        if (traits.model == type) become(traits);
}

void m68k_pulse_halt() { cpu.halted = true; }

int m68k_cycles_run() { return slice_cycles - m68k_ICount; }

int m68k_cycles_remaining() { return m68k_ICount; }

void m68k_modify_timeslice(int delta) {
    slice_cycles += delta;
    m68k_ICount += delta;
}

void m68k_end_timeslice() { m68k_modify_timeslice(-m68k_ICount); }

constinit const CpuCoreInterface m68ec020_interface =
    interface_of(CPU_M68EC020, "68EC020", 24, init<M68kCpuType::m68ec020>);
constinit const CpuCoreInterface m68020_interface = interface_of(CPU_M68020, "68020", 32, init<M68kCpuType::m68020>);
