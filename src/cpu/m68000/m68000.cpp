// The dedicated core: the slices, the reset and the entries of the 68000 and 68010.
#include "base/tables.h"
#include "core/cpu.h"
#include "cpu/m68000/decoder.h"
#include "cpu/m68000/exceptions.h"
#include "cpu/m68000/register_codes.h"

namespace m68000 {
namespace {

template <M68kCpuType model> void init() {
    cpu = {};
    become({
        .model = model,
        .untaken_byte_branch = -2,
        .untaken_word_branch = -2,
        .dbcc_loops = -2,
        .scc_sets_register = 2,
    });
    register_state("m68000");
}

void reset(RecordRef parameter) {
    const M68000ProgramReaders* readers = is_68000() ? parameter.as<M68000ProgramReaders>() : nullptr;
    cpu = {
        .system_bits = SR_SUPERVISOR | SR_MASK,
        .program_readers = readers ? *readers : cpu.program_readers,
        .traits = cpu.traits,
        .table = cpu.table,
        .reset_callback = cpu.reset_callback,
    };
    sp() = fetch_long();
    cpu.pc = fetch_long() & cpu.traits.address_mask;
}

/// With the count at exactly zero there is time for one more instruction, except after a division and after those
/// that have no cycles of their own: traps, illegal opcodes and MOVEM from (An)+.
bool has_time_left() {
    const bool divided = (cpu.opcode & 0xF0C0) == 0x80C0;
    return m68k_ICount == 0 && !divided && instruction_cycles() != 0;
}

int execute(int cycles) {
    m68k_ICount = cycles;
    poll_interrupts();
    if (cpu.stopped || cpu.halted) {
        spend_slice();
    } else if (m68k_ICount >= 0) {
        const DecodeTable& table = *cpu.table;
        do step<fetch_unbuffered>(table);
        while (m68k_ICount > 0 || has_time_left());
    }
    return cycles - m68k_ICount;
}

/// Between slices an interrupt is entered at once, and for free. Within one it waits for the next poll.
void set_irq_line(int line, bool asserted) {
    cpu.requested_level = asserted ? level_of_line(line) : 0;
    if (executingcpu == activecpu) return;
    const int count = m68k_ICount;
    poll_interrupts();
    m68k_ICount = count;
}

bool has_register(int code) { return code != M68K_SP && code != M68K_MSP && (code < M68K_CACR || code >= M68K_D0); }

// clang-format off
constexpr RegisterText register_texts[] = {
    {M68K_PC, "PC:%06X"}, {M68K_ISP, "ISP:%08X"}, {M68K_USP, "USP:%08X"}, {M68K_SR, "SR:%08X"},
    {M68K_VBR, "VBR:%08X"}, {M68K_SFC, "SFC:%08X"}, {M68K_DFC, "DFC:%08X"},
    {M68K_D0, "D0:%08X"}, {M68K_D1, "D1:%08X"}, {M68K_D2, "D2:%08X"}, {M68K_D3, "D3:%08X"},
    {M68K_D4, "D4:%08X"}, {M68K_D5, "D5:%08X"}, {M68K_D6, "D6:%08X"}, {M68K_D7, "D7:%08X"},
    {M68K_A0, "A0:%08X"}, {M68K_A1, "A1:%08X"}, {M68K_A2, "A2:%08X"}, {M68K_A3, "A3:%08X"},
    {M68K_A4, "A4:%08X"}, {M68K_A5, "A5:%08X"}, {M68K_A6, "A6:%08X"}, {M68K_A7, "A7:%08X"},
};
// clang-format on

constexpr u8 control_layout[] = {M68K_PC, M68K_ISP, LAYOUT_NEW_LINE, M68K_SR, M68K_USP, LAYOUT_NEW_LINE};
constexpr auto register_layout = join(control_layout, data_and_address_layout);

constexpr CpuCoreInterface interface_of(CpuType type, const char* name, void (*init_model)()) {
    CpuCoreInterface core = family_interface(type, name, cpu_bus<Bus16be>(24));
    core.version = "0.16";
    core.source_file = "src/cpu/m68000/asmintf";
    core.init = init_model;
    core.reset = reset;
    core.execute = execute;
    core.get_reg = [](int code) { return has_register(code) ? get_register(code) : 0; };
    core.set_reg = [](int code, u32 value) {
        if (has_register(code)) set_register(code, value);
    };
    core.set_irq_line = set_irq_line;
    core.registers = register_texts;
    core.flags_text = [] { return flag_letters(sr(), "T?S??III???XNZVC"); };
    core.reg_layout = register_layout;
    return core;
}

} // namespace
} // namespace m68000

using namespace m68000;

constinit const CpuCoreInterface m68000_interface = interface_of(CPU_M68000, "68000", init<M68kCpuType::m68000>);
constinit const CpuCoreInterface m68010_interface = interface_of(CPU_M68010, "68010", init<M68kCpuType::m68010>);
