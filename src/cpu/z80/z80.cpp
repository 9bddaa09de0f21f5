// The Zilog Z80: its bus, its execute loop and its entry in the table of processors.
#include "cpu/z80/z80.h"

#include "base/tables.h"
#include "core/page_cache.h"
#include "cpu/z80/cycles.h"
#include "cpu/z80/opcodes.h"
#include "cpu/z80/register_codes.h"

// Binds the shared Z80 templates to one static processor object, to the memory and port bus, and
// to the cycle counter. Control enters through `z80_interface`: init registers the state, reset
// sends the program to address 0, and execute runs a slice on the live object. Interrupt lines
// arrive between or during slices through `z80_set_irq_line`, which keeps the level that
// `waiting_interrupt` later reads. The cycle tables are static, so they are shared rather than
// part of a processor's context.
int z80_ICount = 0;

namespace z80 {
namespace {

struct Z80Context : Registers {
    u8 irq_state = 0;
};

// An entry is what must be added to the full address, not to the offset within the page, and 0
// marks a page that is not plain. If page 12 starts at host address P, its entry is P - 0x1200, so
// 0x1234 gives P + 0x34.
u8* plain_at(const std::array<std::uintptr_t, 256>& pages, u16 address) {
    const std::uintptr_t distance = pages[high_byte(address)];
    return distance ? reinterpret_cast<u8*>(address + distance) : nullptr;
}

// Beyond its base it has only static members, so an object is nothing but the processor's state. A
// new field that must survive a saved state also has to be registered in `z80_init`.
struct Z80 : Z80Context {
    static constexpr Traits traits = {.name = "Z80", .nop_cycles = 4, .z180_flags = false, .repeats_in_place = true};
    static constexpr bool READS_HIGH_BYTE_FIRST = false;
    static Z80 live;
    static constexpr int& icount = z80_ICount;
    static inline CycleTables cycles = standard_cycles;

    static u8 read(u16 address) { return cached_read(address); }
    static void write(u16 address, u8 value) { cached_write(address, value); }
    /// Where host memory holds the byte at `address`, if its whole page is plain memory; else null.
    static const u8* plain_read_at(u16 address) { return plain_at(page_cache.read, address); }
    static u8* plain_write_at(u16 address) { return plain_at(page_cache.write, address); }
    static u8 in(u16 port) { return cpu_readport16(port); }
    static void out(u16 port, u8 value) { cpu_writeport16(port, value); }
    static const OpcodeWindow& window() { return active_bus.window; }
    static u8 opcode_at(u16 address) { return cpu_fetch_op(address); }
    static u8 argument_at(u16 address) { return cpu_fetch_arg(address); }

    void jump(u16 target) {
        pc = target;
        cpu_change_pc(target);
    }

    // The line's own level and the daisy chain are separate sources; either is enough, and both
    // lead to the same INT0.
    s8 waiting_interrupt() const { return irq_state || daisy.requesting() ? INT0 : NO_INTERRUPT; }
    void enter_handler(s8) { enter_int0(*this); }

    // Defined after the class, because the opcode map it dispatches through is built from
    // instructions instantiated for the complete Z80.
    static void run_extended(u8 opcode);

    // The sum is kept wider than a byte so that its carry can be seen, and that carry sets H and C
    // together. With value FF and addend 02 the total is 0x101: H and C are set, and P/V comes
    // from the table entry for 1 ^ B.
    u8 port_block_flags(u8 value, int, u8 addend) {
        const unsigned total = value + addend;
        return flag_if(total > 0xFF, FLAG_H | FLAG_C) | (flags_szp[(total & 7) ^ b()] & FLAG_PV);
    }
};

constinit Z80 Z80::live;
constexpr Z80& cpu = Z80::live;

constexpr auto extended_map = make_opcode_map([](auto opcode) { return extended_instruction<Z80, opcode.value>(); });

void Z80::run_extended(u8 opcode) { dispatch<extended_map, live>(opcode); }

int z80_execute(int cycles) {
    return run_slice(cpu, cycles, [] {
        cpu.after_ei ? run_after_ei(cpu) : step(cpu);
        run_instructions<Z80>();
    });
}

// Clearing `cpu` does not reach the static `cycles`, hence the separate assignment. It drops
// tables installed earlier, so a machine must install its own after this has run.
void z80_init() {
    cpu = {};
    cpu.cycles = standard_cycles;
    register_state(StateSection("z80", activecpu).add("irq_state", cpu.irq_state), cpu);
}

void z80_reset(RecordRef parameter) {
    cpu.irq_state = 0;
    reset_registers(cpu, parameter);
    // Goes through `jump` rather than setting `pc` alone, so that `cpu_change_pc` is told of the
    // new address too.
    cpu.jump(0);
}

u32 z80_get_reg(int code) { return code == Z80_IRQ_STATE ? cpu.irq_state : get_reg(cpu, code, Z80_DC0); }

// The two line codes act like the lines themselves: a nonzero value may enter an interrupt instead
// of merely being stored. Any nonzero value counts as asserted, so writing 2 to `Z80_IRQ_STATE`
// stores 1.
void z80_set_reg(int code, u32 value) {
    switch (code) {
    case Z80_NMI_STATE: z80_set_irq_line(IRQ_LINE_NMI, value); break;
    case Z80_IRQ_STATE: z80_set_irq_line(INT0, value); break;
    default: set_reg(cpu, code, value, Z80_DC0);
    }
}

constexpr RegisterText control_texts[] = {
    {Z80_R, "R:%02X"},     {Z80_I, "I:%02X"},     {Z80_IM, "IM:%X"},         {Z80_IFF1, "IFF1:%X"},
    {Z80_IFF2, "IFF2:%X"}, {Z80_HALT, "HALT:%X"}, {Z80_NMI_STATE, "NMI:%X"}, {Z80_IRQ_STATE, "IRQ:%X"},
};
constexpr auto register_texts = join(pair_texts, control_texts);

// clang-format off
constexpr u8 register_layout[] = {
    Z80_PC, Z80_SP, Z80_AF, Z80_BC, Z80_DE, Z80_HL, LAYOUT_NEW_LINE,
    Z80_IX, Z80_IY, Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2, LAYOUT_NEW_LINE,
    Z80_R, Z80_I, Z80_IM, Z80_IFF1, Z80_IFF2, LAYOUT_NEW_LINE,
    Z80_NMI_STATE, Z80_IRQ_STATE, Z80_DC0, Z80_DC1, Z80_DC2, Z80_DC3,
};
// clang-format on

} // namespace
} // namespace z80

using namespace z80;

void z80_set_irq_line(int line, bool asserted) {
    if (line == IRQ_LINE_NMI) {
        set_nmi_line(cpu, asserted);
        return;
    }
    // Stored before `assert_int0` runs, so that `waiting_interrupt` already reports the line.
    // Releasing it only clears the level.
    cpu.irq_state = asserted;
    if (asserted) assert_int0(cpu, line);
}

std::span<const u8> z80_get_cycle_table(int which) { return cpu.cycles.get(which); }

void z80_set_cycle_table(int which, std::span<const u8> table) { cpu.cycles.set(which, table); }

void z80_add_fetch_wait_states(Z80CycleTables& tables) {
    for (int table = 0; table < Z80_TABLE_EX; ++table) {
        const int waits = table == Z80_TABLE_OP || table == Z80_TABLE_XY ? 1 : 2;
        const std::span<const u8> plain = z80_get_cycle_table(table);
        // The new table is complete before it is assigned, so `plain` may be a view of the very
        // row being replaced. A second call with the same `tables` therefore adds the waits once
        // more.
        tables[std::size_t(table)] =
            tabulate<u8, 256>([&](int opcode) { return u8(plain[std::size_t(opcode)] + waits); });
        z80_set_cycle_table(table, tables[std::size_t(table)]);
    }
}

constinit const CpuCoreInterface z80_interface = {
    .type = CPU_Z80,
    .name = Z80::traits.name,
    .family = "Zilog Z80",
    .version = "3.5",
    .source_file = "src/cpu/z80/z80",
    .context = CpuContext(&cpu),
    .icount = &z80_ICount,
    .init = z80_init,
    .reset = z80_reset,
    .execute = z80_execute,
    .burn = [](int cycles) { burn(cpu, cycles); },
    .get_cycle_table = z80_get_cycle_table,
    .set_cycle_table = z80_set_cycle_table,
    .get_reg = z80_get_reg,
    .set_reg = z80_set_reg,
    .set_irq_line = z80_set_irq_line,
    .default_irq_vector = 0xFF,
    .max_inst_len = 4,
    .registers = register_texts,
    .register_text = [](int code) { return device_text(cpu, code, Z80_DC0); },
    .flags_text = [] { return flags_text(cpu); },
    .reg_layout = register_layout,
    .win_layout = usual_window_layout,
};
