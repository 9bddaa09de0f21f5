// The MOS 6509: a 6502 whose addresses are widened to 20 bits by two bank registers.
#include "cpu/m6502/m6509.h"

#include "base/log.h"
#include "base/text.h"
#include "cpu/m6502/cycles.h"
#include "cpu/m6502/interrupts.h"
#include "cpu/m6502/register_codes.h"
#include "cpu/m6502/undocumented.h"

int m6509_ICount = 0;

namespace m6502 {
namespace {

constexpr int BANK_SHIFT = 16;
constexpr u8 LAST_BANK = 0x0F;

/// Banks are kept as the address at which they begin.
struct M6509Context : RegistersWithLines {
    Offset program_bank = 0, indirect_bank = 0;
    Offset pc_bank = 0, ea_bank = 0, zp_bank = 0; ///< in which each was last set

    static constexpr int& icount = m6509_ICount;
    static constexpr Traits traits() { return {}; }

    static Offset translation(u16 address);

    void set_program_bank(Offset bank) {
        if (std::exchange(program_bank, bank) != bank) forget_cached_pages();
    }

    void set_pc(u16 address) {
        pc = address;
        pc_bank = program_bank;
    }

    void set_ea(u16 address) {
        ea = address;
        ea_bank = program_bank;
    }

    void set_zp(u8 offset) {
        zp = offset;
        zp_bank = program_bank;
    }
};

M6509Context live;

Offset M6509Context::translation(u16 address) { return live.program_bank | address; }

constexpr Offset bank_start(u8 number) { return number << BANK_SHIFT; }

// LDA (zp),Y and STA (zp),Y have their pointer in the program bank and their data in the indirect bank.

u16 far_address(M6509Context& cpu) {
    const u16 address = IndY::address(cpu);
    cpu.ea_bank = cpu.indirect_bank;
    return address;
}

void load_far(M6509Context& cpu) {
    const u16 address = far_address(cpu);
    const bool is_near = cpu.indirect_bank == cpu.program_bank;
    cpu.a = set_nz(cpu, is_near ? read(cpu, address) : cpu_readmem20(cpu.indirect_bank | address));
}

void store_far(M6509Context& cpu) {
    const u16 address = far_address(cpu);
    if (cpu.indirect_bank == cpu.program_bank)
        write(cpu, address, cpu.a);
    else
        cpu_writemem20(cpu.indirect_bank | address, cpu.a);
}

void jam(M6509Context& cpu) {
    const Offset address = cpu.pc_bank | --cpu.pc;
    if (logging()) logerror("M6509 KILL opcode %05x: %02x\n", address, cpu_fetch_op(address));
}

constexpr auto instructions = [] {
    auto map = undocumented_map<M6509Context>(jam);
    map[0x91] = store_far;
    map[0xB1] = load_far;
    return map;
}();

[[gnu::flatten]] int m6509_execute(int cycles) {
    return run_slice<IrqTiming::before>(live, cycles, [] { step<live, instructions, cycles_6510>(); });
}

void m6509_reset(RecordRef) {
    live.indirect_bank = bank_start(LAST_BANK);
    live.set_program_bank(bank_start(LAST_BANK));
    restart(live);
}

void m6509_set_irq_line(int line, bool asserted) {
    switch (line) {
    case IRQ_LINE_NMI: set_nmi(live, asserted); break;
    case M6509_SET_OVERFLOW: live.set_overflow_line(asserted); break;
    default: live.set_irq(asserted);
    }
}

u32 m6509_get_reg(int code) {
    switch (code) {
    case REG_PC:
    case M6509_PC: return live.pc_bank | live.pc;
    case M6509_EA: return live.ea_bank | live.ea;
    case M6509_ZP: return live.zp;
    case M6509_NMI_STATE: return live.nmi_state;
    case M6509_IRQ_STATE: return live.irq_state;
    case M6509_SO_STATE: return live.so_state;
    case M6509_PROGRAM_BANK: return live.program_bank >> BANK_SHIFT;
    case M6509_INDIRECT_BANK: return live.indirect_bank >> BANK_SHIFT;
    default: return get_register(live, code);
    }
}

void m6509_set_reg(int code, u32 value) {
    switch (code) {
    case M6509_EA:
        live.ea = value;
        live.ea_bank = value & ~low_mask(BANK_SHIFT);
        break;
    case M6509_ZP: live.zp = value; break;
    case M6509_NMI_STATE: set_nmi(live, value); break;
    case M6509_IRQ_STATE: live.set_irq(value); break;
    case M6509_SO_STATE: live.set_overflow_line(value); break;
    case M6509_PROGRAM_BANK: live.set_program_bank(bank_start(value)); break;
    case M6509_INDIRECT_BANK: live.indirect_bank = bank_start(value); break;
    default: set_register(live, code, value);
    }
}

constexpr RegisterText register_texts[] = {
    {M6509_S, "S:%02X"},
    {M6509_P, "P:%02X"},
    {M6509_A, "A:%02X"},
    {M6509_X, "X:%02X"},
    {M6509_Y, "Y:%02X"},
    {M6509_EA, "EA:%05X"},
    {M6509_NMI_STATE, "NMI:%X"},
    {M6509_IRQ_STATE, "IRQ:%X"},
    {M6509_SO_STATE, "SO:%X"},
    {M6509_PROGRAM_BANK, "0:%01X"},
    {M6509_INDIRECT_BANK, "1:%01X"},
};

std::string register_text(int code) {
    if (code == M6509_PC) return strprintf("PC:%04X", live.pc);
    if (code == M6509_ZP) return strprintf("ZP:%05X", live.zp_bank | live.zp);
    return "";
}

// clang-format off
constexpr u8 register_layout[] = {
    M6509_A, M6509_X, M6509_Y, M6509_S, M6509_PC, M6509_P, LAYOUT_NEW_LINE,
    M6509_PROGRAM_BANK, M6509_INDIRECT_BANK, M6509_EA, M6509_ZP, LAYOUT_NEW_LINE,
    M6509_NMI_STATE, M6509_IRQ_STATE, M6509_SO_STATE,
};
// clang-format on

constexpr u8 taller_window_layout[] = {25, 0, 55, 3, 0, 0, 24, 22, 25, 4, 55, 8, 25, 13, 55, 9};

} // namespace
} // namespace m6502

using namespace m6502;

u8 m6509_read_00000(Offset) { return live.program_bank >> BANK_SHIFT; }
u8 m6509_read_00001(Offset) { return live.indirect_bank >> BANK_SHIFT; }

void m6509_write_00000(Offset, u8 data) {
    live.set_program_bank(bank_start(data & LAST_BANK));
    jump_to(live, live.pc);
}

void m6509_write_00001(Offset, u8 data) { live.indirect_bank = bank_start(data & LAST_BANK); }

constinit const CpuCoreInterface m6509_interface = {
    .type = CPU_M6509,
    .name = "M6509",
    .family = "MOS Technology 6509",
    .version = "1.0beta",
    .source_file = "src/cpu/m6502/m6509",
    .context = CpuContext(&live),
    .icount = &m6509_ICount,
    .init = [] { live = {}; },
    .reset = m6509_reset,
    .execute = m6509_execute,
    .get_reg = m6509_get_reg,
    .set_reg = m6509_set_reg,
    .set_irq_line = m6509_set_irq_line,
    .bus = cpu_bus<Bus8>(20),
    .max_inst_len = 3,
    .registers = register_texts,
    .register_text = register_text,
    .flags_text = [] { return flags_text(live); },
    .reg_layout = register_layout,
    .win_layout = taller_window_layout,
};
