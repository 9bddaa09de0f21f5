// The SPC700: its execute loop and its entry in the table.
#include "cpu/spc700/spc700.h"

#include "base/text.h"
#include "cpu/m6502/register_codes.h"
#include "cpu/spc700/opcodes.h"

#include <optional>

// The cycles left of the current slice. The execute loop fills it, and handlers, taken branches
// and some indexed reads draw it down. It may end below zero, and `spc700_execute` then reports
// the excess as cycles used.
int spc700_ICount = 0;

namespace spc700 {
namespace {

constexpr u16 RESET_VECTOR = 0xFFFE;

template <u8 opcode> void charge_and_run() {
    constexpr auto instruction = opcode_map[opcode];
    // The cost comes off before the instruction runs. When STOP or a jump to itself then cuts the
    // count to 0, the slice reports exactly the cycles it was given; charged afterwards, it would
    // report more.
    spc700_ICount -= opcode_cycles[opcode];
    instruction();
}

constexpr auto charging_map = make_opcode_map([](auto opcode) -> void (*)() { return charge_and_run<opcode.value>; });

[[gnu::flatten]] int spc700_execute(int cycles) {
    // A stopped processor gets no cycles to run, so the loop is skipped and the whole slice is
    // returned as used.
    spc700_ICount = cpu.stopped ? 0 : cycles;
    direct_page_moved(); // a loaded context may have moved it
    while (spc700_ICount > 0) {
        // Taken before the opcode fetch moves PC on, as `jump` compares its target with this to
        // recognise a jump to itself.
        cpu.prev_pc = cpu.pc;
        dispatch<charging_map>(fetch_byte());
    }
    return cycles - spc700_ICount;
}

void spc700_reset(RecordRef) {
    cpu.stopped = false;
    cpu.s = 0;
    // Besides the flags this puts the direct page back at page 0. A, X and Y keep their values
    // through a reset.
    set_status(0);
    continue_at(word_at(RESET_VECTOR));
}

/// Nothing for a code that names no entry inside the stack page.
std::optional<MemoryWord> stack_entry(int code) {
    // Each code below REG_SP_CONTENTS lies one word further up. With S at $F0, the third code
    // below it gives offset $F6, the word at $01F6 and $01F7. An offset above $FE would put the
    // high byte outside page 1. The sum is 64 bits wide so that no code can overflow it.
    const s64 offset = cpu.s + 2 * (s64{REG_SP_CONTENTS} - code);
    if (code > REG_SP_CONTENTS || offset > 0xFE) return std::nullopt;
    return word_at(STACK_PAGE + offset);
}

u32 spc700_get_reg(int code) {
    switch (code) {
    case REG_PREVIOUSPC: return cpu.prev_pc;
    case REG_PC:
    case SPC700_PC: return cpu.pc;
    case REG_SP:
    case SPC700_S: return STACK_PAGE | cpu.s;
    case SPC700_P: return status();
    case SPC700_A: return cpu.a;
    case SPC700_X: return cpu.x;
    case SPC700_Y: return cpu.y;
    default: return stack_entry(code) ? u16{*stack_entry(code)} : 0;
    }
}

void spc700_set_reg(int code, u32 value) {
    switch (code) {
    case REG_PC:
    case SPC700_PC: cpu.pc = value; break;
    case REG_SP:
    // Only the low byte is kept, so the page 1 address that `spc700_get_reg` returns can be
    // written back as it is: $01EF gives $EF.
    case SPC700_S: cpu.s = value; break;
    case SPC700_P: set_status(value); break;
    case SPC700_A: cpu.a = value; break;
    case SPC700_X: cpu.x = value; break;
    case SPC700_Y: cpu.y = value; break;
    default:
        if (const auto entry = stack_entry(code)) *entry = static_cast<u16>(value);
    }
}

// S is missing here because reading it as a register gives an address in page 1. The interface's
// `register_text` prints the bare byte instead.
constexpr RegisterText register_texts[] = {
    {SPC700_PC, "PC:%04X"}, {SPC700_P, "P:%02X"}, {SPC700_A, "A:%02X"}, {SPC700_X, "X:%02X"}, {SPC700_Y, "Y:%02X"},
};

constexpr u8 register_layout[] = {SPC700_PC, SPC700_S, SPC700_P, SPC700_A, SPC700_X, SPC700_Y};

} // namespace
} // namespace spc700

using namespace spc700;

constinit const CpuCoreInterface spc700_interface = {
    .type = CPU_SPC700,
    .name = "SPC700",
    .family = "Sony SPC700",
    .source_file = "src/cpu/spc700/spc700",
    .context = CpuContext(&cpu),
    .icount = &spc700_ICount,
    .init = [] { cpu = {}; },
    .reset = spc700_reset,
    .execute = spc700_execute,
    .get_reg = spc700_get_reg,
    .set_reg = spc700_set_reg,
    .set_irq_line = [](int, bool) {},
    .irq_line_count = 0,
    .max_inst_len = 3,
    .registers = register_texts,
    .register_text = [](int code) { return code == SPC700_S ? strprintf("S:%02X", cpu.s) : ""; },
    .flags_text = [] { return flag_letters(status(), "NVPBHIZC"); },
    .reg_layout = register_layout,
    .win_layout = m6502::window_layout,
    .dasm = [](std::string&, Offset) { return 1; },
};
