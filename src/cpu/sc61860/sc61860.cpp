// The SC61860's timer flags and its entry in the table of processors.
#include "cpu/byte_bus.h"
#include "cpu/opcode_text.h"
#include "cpu/sc61860/context.h"

int sc61860_icount = 0;

using namespace sc61860;

namespace {

constexpr int TICKS_PER_CHANGE = 128;

void sc61860_reset(RecordRef parameter) {
    if (const auto* config = parameter.as<Sc61860Config>()) cpu.config = config;
    cpu.flag_2ms = cpu.flag_512ms = false;
    cpu.ticks_left = 2 * TICKS_PER_CHANGE;
    cpu.pc = 0;
}

u32 sc61860_get_reg(int code) {
    switch (code) {
    case REG_PREVIOUSPC: return cpu.previous_pc;
    case REG_PC:
    case SC61860_PC: return cpu.pc;
    case SC61860_DP: return cpu.dp;
    case SC61860_P: return cpu.p;
    case SC61860_Q: return cpu.q;
    case REG_SP:
    case SC61860_R: return cpu.r;
    case SC61860_CARRY: return cpu.carry;
    case SC61860_ZERO: return cpu.zero;
    default: return 0;
    }
}

void sc61860_set_reg(int code, u32 value) {
    switch (code) {
    case REG_PC:
    case SC61860_PC: cpu.pc = value; break;
    case SC61860_DP: cpu.dp = value; break;
    case SC61860_P: cpu.p = value; break;
    case SC61860_Q: cpu.q = value; break;
    case REG_SP:
    case SC61860_R: cpu.r = value; break;
    case SC61860_CARRY: cpu.carry = value; break;
    case SC61860_ZERO: cpu.zero = value; break;
    }
}

constexpr RegisterText register_texts[] = {
    {SC61860_PC, "PC:%.4x"}, {SC61860_DP, "DP:%.4x"}, {SC61860_P, "P:%.2x"},
    {SC61860_Q, "Q:%.2x"},   {SC61860_R, "R:%.2x"},   {SC61860_CARRY, "Carry: %d"},
};

std::string ram_register_text(int code) {
    switch (code) {
    case SC61860_BA: return strprintf("BA:%.4x", cpu.pair(A));
    case SC61860_X: return strprintf("X: %.4x", cpu.pair(XL));
    case SC61860_Y: return strprintf("Y: %.4x", cpu.pair(YL));
    case SC61860_I: return strprintf("I:%.2x", cpu.ram[I]);
    case SC61860_J: return strprintf("J:%.2x", cpu.ram[J]);
    case SC61860_K: return strprintf("K:%.2x", cpu.ram[K]);
    case SC61860_L: return strprintf("L:%.2x", cpu.ram[L]);
    case SC61860_V: return strprintf("V:%.2x", cpu.ram[V]);
    case SC61860_W: return strprintf("W:%.2x", cpu.ram[W]);
    case SC61860_CASE_COUNT: return strprintf("W:%.2x", cpu.case_count);
    default: return "";
    }
}

// clang-format off
constexpr u8 register_layout[] = {
    SC61860_P, SC61860_Q, SC61860_R, SC61860_DP, SC61860_PC, LAYOUT_NEW_LINE,
    SC61860_I, SC61860_K, SC61860_V, SC61860_X, SC61860_CASE_COUNT, LAYOUT_NEW_LINE,
    SC61860_J, SC61860_L, SC61860_W, SC61860_Y, SC61860_BA,
};
// clang-format on

constexpr u8 window_layout[] = {25, 0, 55, 3, 0, 0, 24, 22, 25, 4, 55, 8, 25, 14, 55, 8, 0, 23, 80, 1};

} // namespace

/// The chip's older calls, which nothing in the program makes, are not kept: a byte of the RAM read or written on its
/// own (this span serves any of them), PC and SP got and set apart from get_reg and set_reg (REG_PC and REG_SP do it),
/// and a non-maskable line of a processor that has no interrupts.
std::span<u8, SC61860_RAM_SIZE> sc61860_internal_ram() { return std::span(cpu.ram).first<SC61860_RAM_SIZE>(); }

void sc61860_2ms_tick(int) {
    if (--cpu.ticks_left == 0) {
        cpu.ticks_left = TICKS_PER_CHANGE;
        cpu.flag_512ms = !cpu.flag_512ms;
    }
    cpu.flag_2ms = !cpu.flag_2ms;
}

constinit const CpuCoreInterface sc61860_interface = {
    .type = CPU_SC61860,
    .name = "SC61860",
    .family = "SC61860",
    .version = "1.0beta",
    .source_file = "dorv/cpu/sc61860/sc61860",
    .context = CpuContext(&cpu),
    .icount = &sc61860_icount,
    // The processor's init would leave its record alone, zero only at the program's start; it empties the record
    // here, so that a machine run after another in one process, as the tests run them, starts as the first did.
    .init = [] { cpu = {}; },
    .reset = sc61860_reset,
    .execute = sc61860_execute,
    .get_reg = sc61860_get_reg,
    .set_reg = sc61860_set_reg,
    .set_irq_line = [](int, bool) {},
    .bus = big_endian_byte_bus(16),
    .max_inst_len = 4,
    .registers = register_texts,
    .register_text = ram_register_text,
    .flags_text = [] { return flag_letters(cpu.zero << 1 | cpu.carry, "ZC"); },
    .reg_layout = register_layout,
    .win_layout = window_layout,
    .dasm = unpadded_opcode_text,
};
