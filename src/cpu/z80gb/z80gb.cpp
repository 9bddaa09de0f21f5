// The Game Boy's processor: its execute loop with the interrupts and the timer, and its entry in the table.
#include "cpu/z80gb/z80gb.h"

#include "base/text.h"
#include "cpu/z80gb/instructions.h"

#include <limits>

int z80gb_ICount = 0;

namespace z80gb {
namespace {

constexpr u16 FIRST_HANDLER = 0x0040;
constexpr int HANDLER_SPACING = 8;

/// Shown in a dump, but not a register that can be read.
constexpr int IRQ_STATE_CODE = 7;

constexpr GameBoy& cpu = live;

constexpr int NEVER = std::numeric_limits<int>::min(), AT_ONCE = std::numeric_limits<int>::max();

/// The divider and the timer as the loop counts them: they hold their counts as of the moment at which ICount was
/// `counted_at`, and the timer overflows at the end of the step after which ICount is `overflow_at` or less.
struct BulkCount {
    int counted_at = 0;
    int overflow_at = 0;
    /// Steps run one after another while ICount is above this: down to the timer's overflow or the end of the slice,
    /// or only the one that runs if an interrupt is to be entered.
    int stop_at = 0;
} bulk;

/// Only a device, an interrupt entry and the instructions that set IME change what is requested and enabled: IF and IE
/// lie on the page of the I/O registers, which the bus never treats as plain memory. So a request or an enable that the
/// program itself writes is served before its next instruction, as on the console, rather than only after the next
/// EI, RETI, HALT, overflow of the timer or line from a device.
void plan_steps() { bulk.stop_at = cpu.ime && pending_interrupts() ? AT_ONCE : std::max(bulk.overflow_at, 0); }

void find_overflow() {
    bulk.counted_at = z80gb_ICount;
    const int until_overflow = (0x100 << gb_timer_shift) - static_cast<int>(gb_timer_count);
    bulk.overflow_at = gb_ram[GB_TAC] & GB_TAC_RUNNING ? z80gb_ICount - until_overflow : NEVER;
}

/// After anything that may have set the counts, the timer's control, ICount or the interrupts.
void take_up_timers() {
    find_overflow();
    plan_steps();
}

void overflow_timer() {
    count_timers();
    gb_timer_count = gb_ram[GB_TMA] << gb_timer_shift;
    gb_ram[GB_IF] |= 1 << Z80GB_IRQ_TIMER;
    take_up_timers();
}

[[gnu::noinline]] void z80gb_enter_interrupt() {
    count_timers();
    const int line = std::countr_zero(pending_interrupts());
    activecpu_acknowledge_irq(line);
    if (cpu.halted) ++cpu.pc;
    cpu.halted = false;
    cpu.ime = false;
    set_bits(gb_ram[GB_IF], 1 << line, false);
    call_address(cpu, FIRST_HANDLER + HANDLER_SPACING * line);
    take_up_timers();
}

void step() { charging_map<main_map, z80gb_cycles_op>[fetch_byte(cpu)](); }

/// An interrupt entry and the first instruction of its handler are one step, charged together.
void step_into_handler() {
    cpu.entry_cycles = INTERRUPT_CYCLES;
    step();
    cpu.entry_cycles = 0;
    charge(INTERRUPT_CYCLES);
}

[[gnu::flatten]] int z80gb_execute(int cycles) {
    z80gb_ICount = cycles;
    find_overflow(); // the loop plans its steps first
    do {
        if (cpu.ime && pending_interrupts()) {
            z80gb_enter_interrupt();
            step_into_handler();
        } else {
            plan_steps();
            step();
        }
        while (z80gb_ICount > bulk.stop_at) step();
        if (z80gb_ICount <= bulk.overflow_at) overflow_timer();
    } while (z80gb_ICount > 0);
    count_timers();
    return cycles - z80gb_ICount;
}

} // namespace

void count_timers() {
    const int elapsed = bulk.counted_at - z80gb_ICount;
    bulk.counted_at = z80gb_ICount;
    gb_divcount += elapsed;
    if (gb_ram[GB_TAC] & GB_TAC_RUNNING) gb_timer_count += elapsed;
}

void look_for_interrupts() { plan_steps(); }

u8 read_device(u16 address) {
    count_timers();
    const u8 value = read_uncached(address, nullptr);
    take_up_timers();
    return value;
}

void write_device(u16 address, u8 value) {
    count_timers();
    write_uncached(address, value, nullptr);
    take_up_timers();
}

namespace {

void z80gb_init() {
    cpu = {};
    cpu.flags.take_up(cpu.f());
    gb_spare_ram = {};
}

/// The registers as the boot program leaves them.
void z80gb_reset(RecordRef parameter) {
    const u16* af = parameter.as<u16>();
    cpu.af = af ? *af : 0x01B0;
    cpu.flags.take_up(cpu.f());
    cpu.bc = 0x0013;
    cpu.de = 0x00D8;
    cpu.hl = 0x014D;
    cpu.sp = 0xFFFE;
    cpu.pc = 0x0100;
    cpu.ime = cpu.halted = false;
}

u16* register_of(int code) {
    switch (code) {
    case REG_PC:
    case Z80GB_PC: return &cpu.pc;
    case REG_SP:
    case Z80GB_SP: return &cpu.sp;
    case Z80GB_AF: return &cpu.af;
    case Z80GB_BC: return &cpu.bc;
    case Z80GB_DE: return &cpu.de;
    case Z80GB_HL: return &cpu.hl;
    default: return nullptr;
    }
}

/// F as the program would see it: its flags from where they are kept, and its four low bits, which are no flags, as
/// they were set.
u8 flags_register() { return cpu.flags.value() | (cpu.f() & ~ALL_FLAGS); }

u32 z80gb_get_reg(int code) {
    const u16* pair = register_of(code);
    if (pair == &cpu.af) return make_word(cpu.a(), flags_register());
    return pair ? *pair : 0;
}

void z80gb_set_reg(int code, u32 value) {
    u16* pair = register_of(code);
    if (pair) *pair = static_cast<u16>(value);
    if (pair == &cpu.af) cpu.flags.take_up(cpu.f());
    if (pair == &cpu.pc) cpu.halted = false;
    if (code == REG_PC) cpu_change_pc(cpu.pc);
}

void z80gb_set_irq_line(int line, bool asserted) {
    if (line < 0 || line >= Z80GB_IRQ_COUNT) return;
    cpu.irq_state = asserted;
    set_bits(gb_ram[GB_IF], 1 << line, asserted);
}

constexpr RegisterText register_texts[] = {
    {Z80GB_PC, "PC:%04X"}, {Z80GB_SP, "SP:%04X"}, {Z80GB_AF, "AF:%04X"},
    {Z80GB_BC, "BC:%04X"}, {Z80GB_DE, "DE:%04X"}, {Z80GB_HL, "HL:%04X"},
};

constexpr u8 register_layout[] = {
    Z80GB_PC, Z80GB_SP, Z80GB_AF, Z80GB_BC, Z80GB_DE, Z80GB_HL, LAYOUT_NEW_LINE, IRQ_STATE_CODE,
};

} // namespace
} // namespace z80gb

using namespace z80gb;

void z80gb_burn(int cycles) {
    if (cycles > 0) z80gb_ICount -= whole_machine_cycles(cycles);
}

void z80gb_clear_pending_interrupts() { gb_ram[GB_IF] = 0; }

constinit const CpuCoreInterface z80gb_interface = {
    .type = CPU_Z80GB,
    .name = "Z80GB",
    .family = "Nintendo Z80",
    .source_file = "cpu/z80gb/z80gb",
    .context = CpuContext(&cpu),
    .icount = &z80gb_ICount,
    .init = z80gb_init,
    .reset = z80gb_reset,
    .execute = z80gb_execute,
    .get_reg = z80gb_get_reg,
    .set_reg = z80gb_set_reg,
    .set_irq_line = z80gb_set_irq_line,
    .irq_line_count = Z80GB_IRQ_COUNT,
    .default_irq_vector = 0xFF,
    .max_inst_len = 4,
    .registers = register_texts,
    .register_text = [](int code) { return code == IRQ_STATE_CODE ? strprintf("IRQ:%X", cpu.irq_state) : ""; },
    .flags_text = [] { return flag_letters(flags_register(), "ZNHC3210"); },
    .reg_layout = register_layout,
    .win_layout = usual_window_layout,
};
