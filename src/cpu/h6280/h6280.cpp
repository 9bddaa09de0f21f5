// The Hudson HuC6280: its interrupts, its timer, its execute loop and its entry in the table of processors.
#include "cpu/h6280/h6280.h"

#include "cpu/h6280/cycles.h"
#include "cpu/h6280/instructions.h"
#include "cpu/m6502/register_codes.h"

#include <algorithm>

int h6280_ICount = 0;

namespace h6280 {
namespace {

constexpr int ENTRY_CYCLES = 7;
constexpr int CYCLES_PER_TICK = 1024;
constexpr u8 TICK_MASK = 0x7F;

struct InterruptSource {
    u8 status_bit; ///< in the disable and status registers
    u16 vector;
};

constexpr InterruptSource sources[H6280_LINE_COUNT] = {{0x02, VECTOR_IRQ1}, {0x01, VECTOR_IRQ2}, {0x04, VECTOR_TIMER}};

H6280Context live;

/// T goes onto the stack, for the instruction that it was meant for.
void enter_handler(H6280Context& cpu, u16 vector) {
    cpu.interrupt_cycles += ENTRY_CYCLES;
    call_handler(cpu, vector, 0);
    cpu.p &= ~(FLAG_T | FLAG_B);
    cpu.needs_attention = true;
}

void h6280_set_irq_line(int line, bool asserted) {
    if (line == IRQ_LINE_NMI) {
        if (!std::exchange(live.nmi_line, asserted) && asserted) enter_handler(live, VECTOR_NMI);
    } else if (line >= 0 && line < H6280_LINE_COUNT) {
        live.irq_lines[line] = asserted;
        if (asserted) live.interrupts_enabled();
    }
}

void count_timer(int cycles) {
    // A timer that nobody acknowledges counts on for ever, and may wrap.
    live.timer_count = static_cast<int>(static_cast<u32>(live.timer_count) - cycles);
    if (live.timer_count > 0 || !live.timer_armed) return;
    live.timer_running = 0;
    live.timer_armed = false;
    h6280_set_irq_line(H6280_IRQ_TIMER, true);
}

/// ORA, AND, EOR and ADC, in all their modes: with T set they work on the byte of the zero page at X in place of A, and
/// any instruction clears T, as on the chip. A T that changed nothing, and that only the instructions which set N and Z
/// cleared, would not run the programs that use it.
constexpr bool obeys_t(u8 opcode) { return opcode < 0x80 && ((opcode & 0x03) == 0x01 || (opcode & 0x1F) == 0x12); }

void run(u8 opcode) { run_opcode<live, instructions, cycle_table>(opcode); }

void step_with_t() {
    live.p &= ~FLAG_T;
    const u8 opcode = opcode_at(live, live.pc);
    if (!obeys_t(opcode)) return run(opcode);

    const u16 address = live.zero_page() | live.x;
    const u8 accumulator = std::exchange(live.a, read(live, address));
    run(opcode);
    write(live, address, std::exchange(live.a, accumulator));
}

/// Runs instructions until one needs attention, and returns the cycles that the last of them took.
[[gnu::flatten]] int run_instructions() {
    int mark = h6280_ICount;
    if (live.p & FLAG_T) {
        live.prev_pc = live.pc;
        step_with_t();
        return mark - h6280_ICount;
    }
    live.needs_attention = live.timer_running;
    do {
        mark = h6280_ICount;
        live.prev_pc = live.pc;
        step<live, instructions, cycle_table>();
    } while (h6280_ICount > 0 && !live.needs_attention);
    return mark - h6280_ICount;
}

int h6280_execute(int cycles) {
    h6280_ICount = cycles - std::exchange(live.interrupt_cycles, 0);
    do {
        const int taken = run_instructions();
        if (live.timer_running) count_timer(taken);
        if (live.pc == live.prev_pc) {
            // Only an interrupt ends such a loop, so the rest of the slice passes at once; but a running timer counts
            // it, and expires where it falls within it.
            if (!live.timer_running) {
                h6280_ICount = std::min(h6280_ICount, 0);
                live.interrupt_cycles = 0;
                return cycles;
            }
            const int idle = live.timer_armed ? std::clamp(live.timer_count, 0, h6280_ICount) : h6280_ICount;
            h6280_ICount -= idle;
            count_timer(idle);
        }
    } while (h6280_ICount > 0);
    h6280_ICount -= std::exchange(live.interrupt_cycles, 0);
    return cycles - h6280_ICount;
}

void h6280_reset(RecordRef) {
    live = {};
    forget_cached_pages();
    live.set_status(FLAG_I | FLAG_Z);
    live.s = 0xFF;
    live.pc = read_word(live, VECTOR_RESET);
}

void set_interrupt_disable(u8 mask) {
    live.interrupt_disable = mask;
    live.interrupts_enabled();
}

u32 h6280_get_reg(int code) {
    switch (code) {
    case H6280_INTERRUPT_DISABLE: return live.interrupt_disable;
    case H6280_TIMER_RUNNING: return live.timer_running;
    case H6280_NMI_STATE: return live.nmi_line;
    case H6280_IRQ1_STATE:
    case H6280_IRQ2_STATE:
    case H6280_IRQT_STATE: return live.irq_lines[code - H6280_IRQ1_STATE];
    default: return get_register(live, code);
    }
}

void h6280_set_reg(int code, u32 value) {
    live.needs_attention = true;
    switch (code) {
    case H6280_INTERRUPT_DISABLE: set_interrupt_disable(value); break;
    case H6280_TIMER_RUNNING: live.timer_running = value; break;
    case H6280_NMI_STATE: h6280_set_irq_line(IRQ_LINE_NMI, value); break;
    case H6280_IRQ1_STATE:
    case H6280_IRQ2_STATE:
    case H6280_IRQT_STATE: h6280_set_irq_line(code - H6280_IRQ1_STATE, value); break;
    default: set_register(live, code, value);
    }
}

constexpr RegisterText register_texts[] = {
    {H6280_PC, "PC:%04X"},
    {H6280_S, "S:%02X"},
    {H6280_P, "P:%02X"},
    {H6280_A, "A:%02X"},
    {H6280_X, "X:%02X"},
    {H6280_Y, "Y:%02X"},
    {H6280_INTERRUPT_DISABLE, "IM:%02X"},
    {H6280_TIMER_RUNNING, "TMR:%02X"},
    {H6280_NMI_STATE, "NMI:%X"},
    {H6280_IRQ1_STATE, "IRQ1:%X"},
    {H6280_IRQ2_STATE, "IRQ2:%X"},
    {H6280_IRQT_STATE, "IRQT:%X"},
};

// clang-format off
constexpr u8 register_layout[] = {
    H6280_PC, H6280_S, H6280_P, H6280_A, H6280_X, H6280_Y, LAYOUT_NEW_LINE,
    H6280_INTERRUPT_DISABLE, H6280_TIMER_RUNNING, H6280_NMI_STATE, H6280_IRQ1_STATE, H6280_IRQ2_STATE, H6280_IRQT_STATE,
};
// clang-format on

constexpr u8 taller_window_layout[] = {25, 0, 55, 4, 0, 0, 24, 22, 25, 5, 55, 8, 25, 14, 55, 8, 0, 23, 80, 1};

} // namespace

Offset H6280Context::translation(u16 address) {
    return live.page_registers[address >> PAGE_BITS] << PAGE_BITS | bits(address, 0, PAGE_BITS);
}

[[gnu::noinline]] void H6280Context::interrupts_enabled() {
    if (p & FLAG_I) return;
    for (int line = 0; line < H6280_LINE_COUNT; ++line) {
        if (!irq_lines[line] || (interrupt_disable & sources[line].status_bit)) continue;
        if (line == H6280_IRQ_TIMER) irq_lines[line] = false;
        enter_handler(*this, sources[line].vector);
        if (line != H6280_IRQ_TIMER) activecpu_acknowledge_irq(line);
        return;
    }
}

} // namespace h6280

using namespace h6280;

u8 H6280_irq_status_r(Offset offset) {
    if (offset != 1) return offset == 0 ? live.interrupt_disable : 0;
    u8 status = 0;
    for (int line = 0; line < H6280_LINE_COUNT; ++line)
        status |= flag_if(live.irq_lines[line], sources[line].status_bit);
    return status;
}

void H6280_irq_status_w(Offset offset, u8 data) {
    if (offset == 0) {
        set_interrupt_disable(data & low_mask(H6280_LINE_COUNT));
    } else if (offset == 1) {
        live.timer_count = live.timer_reload;
        live.timer_armed = true;
    }
}

u8 H6280_timer_r(Offset offset) {
    if (offset == 0) return (live.timer_count / CYCLES_PER_TICK) & TICK_MASK;
    return offset == 1 ? live.timer_running : 0;
}

void H6280_timer_w(Offset offset, u8 data) {
    if (offset == 0) {
        live.timer_count = live.timer_reload = ((data & TICK_MASK) + 1) * CYCLES_PER_TICK;
    } else if (offset == 1) {
        if (bit(data, 0) && !live.timer_running) live.timer_count = live.timer_reload;
        live.timer_running = bit(data, 0);
        live.needs_attention = true;
    }
}

constinit const CpuCoreInterface h6280_interface = {
    .type = CPU_H6280,
    .name = "HuC6280",
    .family = "Hudsonsoft 6280",
    .version = "1.07",
    .source_file = "src/cpu/h6280/h6280",
    .context = CpuContext(&live),
    .icount = &h6280_ICount,
    .init = [] { live = {}; },
    .reset = h6280_reset,
    .execute = h6280_execute,
    .get_reg = h6280_get_reg,
    .set_reg = h6280_set_reg,
    .set_irq_line = h6280_set_irq_line,
    .irq_line_count = H6280_LINE_COUNT,
    .bus = cpu_bus<Bus8>(21),
    .max_inst_len = 3,
    .registers = register_texts,
    .flags_text = [] { return flags_text(live); },
    .reg_layout = register_layout,
    .win_layout = taller_window_layout,
};
