// The Zilog Z180: its bus, its execute loop, its interrupt sources and its entry in the table of processors.
#include "cpu/z180/z180.h"

#include "core/page_cache.h"
#include "cpu/code_window.h"
#include "cpu/z180/cycles.h"
#include "cpu/z180/instructions.h"
#include "cpu/z180/on_chip.h"
#include "cpu/z80/register_codes.h"

// Runs the processor by fitting the chip's MMU, DMA and interrupt lines around the shared Z80
// templates, with the single object `cpu` holding registers and chip state. Fetches, reads and
// writes translate logical addresses through the MMU table. The execute loop chooses on each pass
// between a plain run of instructions and a mode that shares time with DMA. A port write that
// turns the master enable on empties the cycle count, so that the plain run returns and the next
// pass sees the DMA. The functions reach the rest of the emulator through the interface table at
// the end.
int z180_icount = 0;

namespace z180 {
namespace {

struct Z180Context : Registers {
    OnChip chip;
    std::array<u8, Z180_INT_COUNT> line_state{};
};

struct Z180 : Z180Context {
    static constexpr z80::Traits traits = {.name = "Z180", .nop_cycles = 3, .z180_flags = true};
    static constexpr bool READS_HIGH_BYTE_FIRST = false;
    static Z180 live;
    static constexpr int& icount = z180_icount;
    static inline z80::CycleTables cycles = standard_cycles;
    // Nonzero only between an `out` that starts DMA and the end of the surrounding `run_whole`,
    // which must give the cycles back or the slice would come out short.
    static inline int cycles_set_aside = 0;

    static Offset translate(u16 address) { return live.chip.translate(address); }
    static u8 read(u16 address) { return cached_read(address, translate); }
    static void write(u16 address, u8 value) { cached_write(address, value, translate); }
    u8 in(u16 port) { return chip.port_read(port); }
    void out(u16 port, u8 value);
    static const OpcodeWindow& window() { return page_cache.logical_window; }
    u8 opcode_at(u16 address) const { return fetch_code(address, true, translate); }
    u8 argument_at(u16 address) const { return fetch_code(address, false, translate); }

    void jump(u16 target) {
        pc = target;
        change_logical_pc(target, translate);
    }

    // The order of the tests is the priority: INT0, which the daisy chain can request too, then
    // INT1, then INT2.
    s8 waiting_interrupt() const {
        if (line_state[Z180_INT0] || daisy.requesting()) return Z180_INT0;
        if (line_state[Z180_INT1]) return Z180_INT1;
        if (line_state[Z180_INT2]) return Z180_INT2;
        return z80::NO_INTERRUPT;
    }

    /// Every source but INT0 has its own place in a table, whatever the interrupt mode.
    void enter_handler(s8 source) {
        if (source == Z180_INT0) return enter_int0(*this);
        // IL supplies the top three bits and the source's place after INT1 the rest, two bytes an
        // entry: with IL at 0x40, a source three places after INT1 gets 0x46.
        call_through_table(*this, (chip.io[IL] & 0xE0) + 2 * (source - Z180_INT1));
    }

    static void run_extended(u8 opcode);

    u8 port_block_flags(u8 value, int direction, u8) { return z180::port_block_flags(b(), c(), value, direction); }
};

constinit Z180 Z180::live;
constexpr Z180& cpu = Z180::live;

constexpr auto extended_map = make_opcode_map([](auto opcode) { return extended_instruction<Z180, opcode.value>(); });

// Defined after the map, which in turn is built from the complete class.
void Z180::run_extended(u8 opcode) { dispatch<extended_map, live>(opcode); }

/// The plain execute loop does not look for DMA, so the write that starts it takes the loop's cycles away for a moment.
[[gnu::noinline]] void Z180::out(u16 port, u8 value) {
    const bool was_enabled = chip.dma_enabled();
    chip.port_write(port, value);
    // With 50 cycles left, 50 are set aside and the count becomes 0; an instruction that then
    // charges 10 leaves -10, and `run_whole` restores 40. A count already at or below 0 ends the
    // loop without help.
    if (chip.dma_enabled() && !was_enabled && icount > 0) cycles_set_aside += std::exchange(icount, 0);
}

/// Runs an instruction, or many, and returns any cycles that were set aside meanwhile.
void run_whole(auto run) {
    run();
    cpu.icount += std::exchange(cpu.cycles_set_aside, 0);
}

void serve_dma0() {
    // True comes back only when the last byte has gone and the channel's interrupt enable bit is
    // set, so a transfer without that bit ends silently.
    if (dma0_run(cpu.chip, cpu.icount)) enter_interrupt(cpu, Z180_INT_DMA0);
}

void serve_dma1() {
    if (dma1_run(cpu.chip, cpu.icount)) enter_interrupt(cpu, Z180_INT_DMA1);
}

/// Channel 0 has one burst, or else both channels steal cycles after each instruction for as long as they may.
/// One more instruction follows either.
void run_with_dma() {
    if (cpu.chip.dma_bursting()) {
        // With nine bytes left, a burst moves (9 + 1) / 2 = 5 at most, and the instruction below
        // then runs before the next pass moves more.
        serve_dma0();
    } else {
        // The instruction comes first, so the program advances even while both channels are busy.
        // A finished channel clears its own enable bit but not the master enable, so this loop
        // goes on until the cycles run out or the master enable is cleared.
        do {
            run_whole([] { step(cpu); });
            serve_dma0();
            serve_dma1();
        } while (cpu.chip.dma_enabled() && cpu.icount > 0);
    }
    // The burst or the loop may have used up the slice, in which case the instruction waits for
    // the next one.
    if (cpu.icount > 0) run_whole([] { step(cpu); });
}

int z180_execute(int cycles) {
    return run_slice(cpu, cycles, [] {
        // Still asleep from an earlier slice: this lowers the count to 0 again instead of fetching
        // code.
        if (cpu.halt == z80::SLEEPING) return slp(cpu);
        if (cpu.after_ei) run_whole([] { run_after_ei(cpu); });
        while (cpu.icount > 0) cpu.chip.dma_enabled() ? run_with_dma() : run_whole(z80::run_instructions<Z180>);
    });
}

void z180_set_irq_line(int line, bool asserted) {
    if (line == IRQ_LINE_NMI) {
        // The channels keep their own enable bits, addresses and counts, so a transfer can go on
        // once the master enable is set again.
        if (set_nmi_line(cpu, asserted)) cpu.chip.io[DSTAT] &= ~DSTAT_DME;
    } else if (line >= 0 && line < Z180_INT_COUNT) {
        // Recorded before the interrupt is tried, since `waiting_interrupt` reads these levels
        // later for one that could not be entered at once. Releasing a line only updates the
        // level.
        cpu.line_state[line] = asserted;
        if (asserted) line == Z180_INT0 ? assert_int0(cpu, line) : enter_interrupt(cpu, static_cast<s8>(line));
    }
}

void z180_init() {
    cpu = {};
    // The cycle tables are static and so not covered by the assignment above; without this, tables
    // replaced through `set_cycle_table` would survive.
    cpu.cycles = standard_cycles;

    const StateSection section("z180", activecpu);
    register_state(section, cpu);
    section.add("int0_state", cpu.line_state[Z180_INT0]);
    section.add("int1_state", cpu.line_state[Z180_INT1]);
    section.add("int2_state", cpu.line_state[Z180_INT2]);
    // The on-chip page is saved as well, with the MMU built again from it: a state loaded without it would run the
    // program under whatever mapping and DMA the machine had before.
    section.add("io", cpu.chip.io).add("io_lines", cpu.chip.io_lines);
    section.add("timer_read_latch", cpu.chip.timer_read_latch).add("timer_high_latch", cpu.chip.timer_high_latch);
    // The recomputation also drops the cached pages, which still reflect the mapping from before
    // the load.
    state_save_register_func_postload([] { cpu.chip.mmu_recompute(); });
}

void z180_reset(RecordRef parameter) {
    cpu.chip.reset();
    cpu.line_state = {};
    reset_registers(cpu, parameter);
    // Must follow the chip's reset, because the jump translates through the MMU. The initial CBAR
    // of 0xF0 with both bases at 0 maps each logical page to the same physical one.
    cpu.jump(0);
}

constexpr bool is_line_code(int code) { return code >= Z180_INT0_STATE && code <= Z180_INT2_STATE; }
constexpr bool is_on_chip_code(int code) { return code >= Z180_IO && code < Z180_IO + REGISTER_COUNT; }
constexpr u8 code_of(OnChipRegister index) { return Z180_IO + int{index}; }

u32 z180_get_reg(int code) {
    if (is_line_code(code)) return cpu.line_state[code - Z180_INT0_STATE];
    if (is_on_chip_code(code)) return cpu.chip.io[code - Z180_IO];
    return code == Z180_IO_LINES ? cpu.chip.io_lines : get_reg(cpu, code, Z180_DC0);
}

void z180_set_reg(int code, u32 value) {
    if (code == Z80_NMI_STATE) {
        // Goes through the line handler, so that setting the state here has the effects of a
        // change on the pin.
        z180_set_irq_line(IRQ_LINE_NMI, value);
    } else if (is_line_code(code)) {
        z180_set_irq_line(code - Z180_INT0_STATE, value);
    } else if (is_on_chip_code(code)) {
        // Bypasses the write masks and the DSTAT rules of a port write, so setting a channel's
        // enable bit here does not set the master enable. Writing CBR, BBR or CBAR still rebuilds
        // the mapping.
        cpu.chip.store(code - Z180_IO, low_byte(value));
    } else if (code == Z180_IO_LINES) {
        // Output pins keep their state: writing 0x20800 raises DREQ0 (bit 11) but leaves TEND0
        // (bit 17) as it was.
        cpu.chip.io_lines = (cpu.chip.io_lines & ~INPUT_LINES) | (value & INPUT_LINES);
    } else {
        set_reg(cpu, code, value, Z180_DC0);
    }
}

constexpr RegisterText control_texts[] = {
    {Z80_R, "R   :%02X"},         {Z80_I, "I   :%02X"},         {Z80_IM, "IM  :%X"},
    {Z80_IFF1, "IFF1:%X"},        {Z80_IFF2, "IFF2:%X"},        {Z80_HALT, "HALT:%X"},
    {Z180_INT0_STATE, "INT0:%X"}, {Z180_INT1_STATE, "INT1:%X"}, {Z180_INT2_STATE, "INT2:%X"},
    {code_of(CCR), "CCR :%02X"},  {code_of(IL), "IL  :%02X"},   {code_of(ITC), "ITC :%02X"},
    {code_of(CBR), "CBR :%02X"},  {code_of(BBR), "BBR :%02X"},  {code_of(CBAR), "CBAR:%02X"},
    {code_of(OMCR), "OMCR:%02X"}, {code_of(IOCR), "IOCR:%02X"},
};
constexpr auto register_texts = join(z80::pair_texts, control_texts);

// clang-format off
constexpr u8 register_layout[] = {
    Z80_PC, Z80_SP, Z80_AF, Z80_BC, Z80_DE, Z80_HL, LAYOUT_NEW_LINE,
    Z80_IX, Z80_IY, Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2, LAYOUT_NEW_LINE,
    Z80_R, Z80_I, code_of(IL), Z80_IM, Z80_IFF1, Z80_IFF2, LAYOUT_NEW_LINE,
    Z180_INT0_STATE, Z180_INT1_STATE, Z180_INT2_STATE, Z180_DC0, Z180_DC1, Z180_DC2, Z180_DC3, LAYOUT_NEW_LINE,
    code_of(CCR), code_of(ITC), code_of(CBR), code_of(BBR), code_of(CBAR), code_of(OMCR),
};
// clang-format on

constexpr u8 window_layout[] = {27, 0, 53, 6, 0, 0, 26, 22, 27, 7, 53, 6, 27, 14, 53, 8, 0, 23, 80, 1};

} // namespace
} // namespace z180

using namespace z180;

u8 cpu_readmemz180(Offset address) { return cpu.read(address); }
void cpu_writememz180(Offset address, u8 data) { cpu.write(address, data); }
void cpu_setOPbasez180(Offset address) { change_logical_pc(address, Z180::translate); }

// Gives the raw register, without the read mask, the timer latches or an external port access.
// Offsets wrap at 64, so 0x78 reads CBR at 0x38.
u8 z180_internal_r(Offset offset) { return cpu.chip.io[offset % REGISTER_COUNT]; }
void z180_internal_w(Offset offset, u8 data) { cpu.chip.store(offset % REGISTER_COUNT, data); }

constinit const CpuCoreInterface z180_interface = {
    .type = CPU_Z180,
    .name = Z180::traits.name,
    .family = "Zilog Z8x180",
    .version = "0.2",
    .source_file = "src/cpu/z180/z180",
    .context = CpuContext(&cpu),
    .icount = &z180_icount,
    .init = z180_init,
    .reset = z180_reset,
    .execute = z180_execute,
    .burn = [](int cycles) { burn(cpu, cycles); },
    .get_cycle_table = [](int which) { return cpu.cycles.get(which); },
    .set_cycle_table = [](int which, std::span<const u8> table) { cpu.cycles.set(which, table); },
    .get_reg = z180_get_reg,
    .set_reg = z180_set_reg,
    .set_irq_line = z180_set_irq_line,
    .default_irq_vector = 0xFF,
    .bus = cpu_bus<Bus8>(20),
    .max_inst_len = 4,
    .registers = register_texts,
    .register_text = [](int code) { return device_text(cpu, code, Z180_DC0); },
    .flags_text = [] { return flags_text(cpu); },
    .reg_layout = register_layout,
    .win_layout = window_layout,
};
