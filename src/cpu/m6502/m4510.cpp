// The CSG 4510: its execute loop, its registers and its entry in the table of processors.
#include "cpu/m6502/m4510.h"

#include "base/text.h"
#include "cpu/m6502/m4510_instructions.h"
#include "cpu/m6502/register_codes.h"

int m4510_ICount = 0;

namespace m6502::csg {
namespace {

constexpr u16 MAP_HIGH_AT_RESET = 0x8200; // the top 8 KB at 2E000

M4510Context live;

[[gnu::flatten]] int m4510_execute(int cycles) {
    return run_slice<IrqTiming::before>(live, cycles, [] { step<live, instructions, cycles_4510>(); });
}

/// Every reset is the first one: the vector is read before anything is mapped, and the whole mapping starts afresh.
/// Reading it through the block that the program last mapped at the top, and keeping the program's other blocks,
/// would start the ROM at a vector and in memory that the program had moved.
void m4510_reset(RecordRef) {
    live.set_mapping(0, 0);
    live.z = live.b = 0;
    live.sph = 0x01;
    live.between_maps = false;
    restart(live);
    live.set_mapping(0, MAP_HIGH_AT_RESET);
    follow_pc(live);
}

void m4510_set_irq_line(int line, bool asserted) {
    if (line == IRQ_LINE_NMI)
        set_nmi(live, asserted);
    else
        live.set_irq(asserted);
}

u32 m4510_get_reg(int code) {
    if (code >= M4510_BLOCK0 && code <= M4510_BLOCK7) return live.block_offset[code - M4510_BLOCK0];
    switch (code) {
    case REG_PC: return live.translation(live.pc);
    case M4510_S: return live.sp();
    case M4510_Z: return live.z;
    case M4510_B: return live.b;
    case M4510_EA: return live.ea;
    case M4510_ZP: return live.zp;
    case M4510_NMI_STATE: return live.nmi_state;
    case M4510_IRQ_STATE: return live.irq_state;
    case M4510_MAP_LOW: return live.map_low;
    case M4510_MAP_HIGH: return live.map_high;
    default: return get_register(live, code);
    }
}

void m4510_set_reg(int code, u32 value) {
    switch (code) {
    case M4510_S: live.set_sp(value); break;
    case M4510_Z: live.z = value; break;
    case M4510_B: live.b = value; break;
    case M4510_EA: live.ea = value; break;
    case M4510_ZP: live.zp = value; break;
    case M4510_NMI_STATE: set_nmi(live, value); break;
    case M4510_IRQ_STATE: live.set_irq(value); break;
    case M4510_MAP_LOW: live.map_low = value; break;
    case M4510_MAP_HIGH: live.map_high = value; break;
    default: set_register(live, code, value);
    }
}

constexpr RegisterText register_texts[] = {
    {M4510_PC, "PC:%04X"},       {M4510_S, "S:%04X"},         {M4510_P, "P:%02X"},         {M4510_A, "A:%02X"},
    {M4510_X, "X:%02X"},         {M4510_Y, "Y:%02X"},         {M4510_Z, "Z:%02X"},         {M4510_B, "B:%02X"},
    {M4510_EA, "EA:%04X"},       {M4510_NMI_STATE, "NMI:%X"}, {M4510_IRQ_STATE, "IRQ:%X"}, {M4510_MAP_LOW, "LO:%04X"},
    {M4510_MAP_HIGH, "HI:%04X"},
};

std::string register_text(int code) { return code == M4510_ZP ? strprintf("ZP:%04X", live.zero_page() | live.zp) : ""; }

// clang-format off
constexpr u8 register_layout[] = {
    M4510_A, M4510_X, M4510_Y, M4510_Z, M4510_S, M4510_PC, M4510_MAP_LOW, LAYOUT_NEW_LINE,
    M4510_EA, M4510_ZP, M4510_NMI_STATE, M4510_IRQ_STATE, M4510_B, M4510_P, M4510_MAP_HIGH,
};
// clang-format on

} // namespace

Offset M4510Context::translation(u16 address) { return address + live.block_offset[address >> 13]; }

void run_next_instruction() { step<live, instructions, cycles_4510>(); }

} // namespace m6502::csg

using namespace m6502::csg;

constinit const CpuCoreInterface m4510_interface = {
    .type = CPU_M4510,
    .name = "M4510",
    .family = "CBM Semiconductor Group CSG 65CE02",
    .version = "1.0beta",
    .source_file = "src/cpu/m6502/m4510",
    .context = CpuContext(&live),
    .icount = &m4510_ICount,
    .init = [] { live = {}; },
    .reset = m4510_reset,
    .execute = m4510_execute,
    .get_reg = m4510_get_reg,
    .set_reg = m4510_set_reg,
    .set_irq_line = m4510_set_irq_line,
    .bus = cpu_bus<Bus8>(20),
    .max_inst_len = 3,
    .registers = register_texts,
    .register_text = register_text,
    .flags_text = [] { return flag_letters(live.status(), "NVEBDIZC"); },
    .reg_layout = register_layout,
    .win_layout = m6502::window_layout,
};
