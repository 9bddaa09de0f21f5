// The 8039 and 8048: interrupts, the timer, the execute loop and the entries for the table.
#include "cpu/i8039/i8039.h"

#include "core/cpu.h"
#include "core/state.h"
#include "cpu/i8039/opcodes.h"

// Runs the CPU in slices of cycles, enters its two interrupts and shows its registers to the core
// through two tables of entries. For each instruction `i8039_execute` fetches, dispatches, charges
// the cost and then feeds the same cycles to the timer or counter. A timer overflow may enter its
// interrupt on the spot, while an INT raised during the slice waits in `irq_latched` until the
// instruction is over. Both sources share `in_service`, so neither breaks into the other, and
// `retr` frees it and looks for what is still waiting.
int i8039_ICount = 0;

namespace i8039 {
namespace {

constexpr u16 EXTERNAL_HANDLER = 3, TIMER_HANDLER = 7;
constexpr int ENTRY_CYCLES = 2;

// The two cycles of an entry are paid from the running slice, or kept in `extra_cycles` when no
// slice runs: a slice of 100 that follows such an entry starts with 98.
void enter_interrupt(Interrupt source, u16 handler) {
    cpu.in_service = source;
    call_address(handler);
    // Bit 11 is held at 0 so that jumps and calls in the handler stay in the low bank. The
    // program's choice waits in `a11_ff`, from which `retr` restores it.
    cpu.a11_ff = std::exchange(cpu.a11, 0);
    // A tick that these cycles complete is not taken here but when the timer is next advanced.
    if (cpu.timer_on) cpu.prescaler += ENTRY_CYCLES;
    if (cpu.in_slice)
        i8039_ICount -= ENTRY_CYCLES;
    else
        cpu.extra_cycles += ENTRY_CYCLES;
}

} // namespace

// A refused request is not lost while the line stays asserted, since `enable_external` and `retr`
// look at `irq_state` and call this again.
void try_external_interrupt() {
    if (!cpu.external_enabled || cpu.in_service != NO_INTERRUPT) return;
    enter_interrupt(EXTERNAL, EXTERNAL_HANDLER);
    // By now `in_service` is set, so a line raised anew during the acknowledgement cannot enter a
    // second time.
    activecpu_acknowledge_irq(0);
}

// The flag for the program's own test is set even with the interrupt disabled. An overflow during
// the external handler is remembered for `retr`, but one during the timer's own handler leaves
// only the flag.
void timer_overflows() {
    cpu.timer_flag = true;
    if (!cpu.timer_enabled) return;
    if (cpu.in_service == EXTERNAL) cpu.pending = TIMER;
    if (cpu.in_service != NO_INTERRUPT) return;
    // `retr` comes through here to deliver a remembered overflow, which must be forgotten now or
    // it would be delivered again.
    cpu.pending = NO_INTERRUPT;
    enter_interrupt(TIMER, TIMER_HANDLER);
}

namespace {

// The timer has eight bits, so the step from 0xFF to 0 is the overflow.
void tick() {
    if (++cpu.timer == 0) timer_overflows();
}

/// T1 is sampled in every cycle.
[[gnu::noinline]] void count_events(int cycles) {
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const u8 level = cpu_readport16(I8039_T1);
        // Each sample replaces the last, so a level that stays the same is counted once.
        if (level > std::exchange(cpu.last_t1, level)) tick();
    }
}

void advance_timer(int cycles) {
    if (cpu.timer_on) {
        cpu.prescaler += cycles;
        if (cpu.prescaler < CYCLES_PER_TICK) [[likely]]
            return;
        // The remainder carries over to the next tick. It is taken off before `tick`, which may
        // enter an interrupt and add that entry's cycles to the prescaler.
        cpu.prescaler -= CYCLES_PER_TICK;
        tick();
    } else if (cpu.counter_on) {
        count_events(cycles);
    }
}

// At least one instruction runs, even if `extra_cycles` has used up the slice. The last one may
// overrun, and the result includes that: 10 cycles asked for with the count ending at -1 gives 11.
[[gnu::flatten]] int i8039_execute(int cycles) {
    i8039_ICount = cycles - std::exchange(cpu.extra_cycles, 0);
    cpu.in_slice = true;
    do {
        // `jmp_or_idle` compares the new PC with this address to recognise a loop, and the log
        // reports it.
        cpu.prev_pc = step_pc();
        const u8 opcode = cpu_fetch_op(cpu.prev_pc);
        const int cost = opcode_cycles[opcode];
        dispatch<opcode_map>(opcode);
        // The cost comes off after dispatch, so `skip_idle_rounds` sees the count before its own
        // jump is paid and leaves one round for it. With 20 cycles left and the timer off, a jump
        // to itself skips 18 and leaves 2.
        i8039_ICount -= cost;
        advance_timer(cost);
        // This follows the timer, so an overflow in the same instruction enters first and INT then
        // waits for `retr`.
        if (cpu.irq_latched) [[unlikely]] {
            cpu.irq_latched = false;
            try_external_interrupt();
        }
    } while (i8039_ICount > 0);
    cpu.in_slice = false;
    return cycles - i8039_ICount;
}

/// A handler that raises INT during an instruction has it entered when that instruction is over: entered at once, it
/// would stack a PC in the middle of the instruction, which would then go on in the interrupt routine. A swap of the
/// registers between CPUs brings no interrupt of its own, nor counts a timer that stands at 0 as one that overflows.
void i8039_set_irq_line(int, bool asserted) {
    cpu.irq_state = asserted;
    // Dropping the line does not clear the latch, so a pulse that ends within the instruction is
    // still tried.
    if (asserted && cpu.in_slice) cpu.irq_latched = true;
    if (asserted && !cpu.in_slice) try_external_interrupt();
}

void i8039_init() {
    cpu = {};
    // Some labels differ from their fields: "Master Clock" is the prescaler and "Clock ON" the
    // counter of T1.
    StateSection("i8039", activecpu)
        .add("PC", cpu.pc)
        .add("PREVPC", cpu.prev_pc)
        .add("A", cpu.a)
        .add("SP", cpu.sp)
        .add("PSW", cpu.psw)
        .add("RAM", cpu.ram)
        .add("Bus", cpu.bus)
        .add("F1", cpu.f1)
        .add("P1", cpu.p1)
        .add("P2", cpu.p2)
        .add("Pending IRQ", cpu.pending)
        .add("Executing IRQ", cpu.in_service)
        .add("Master Clock", cpu.prescaler)
        .add("Register Pointer", cpu.register_pointer)
        .add("T flag", cpu.timer_flag)
        .add("Timer", cpu.timer)
        .add("Timer ON", cpu.timer_on)
        .add("Clock ON", cpu.counter_on)
        .add("External IRQ Enable", cpu.external_enabled)
        .add("Timer/Counter IRQ Enable", cpu.timer_enabled)
        .add("A11", cpu.a11)
        .add("A11 FF", cpu.a11_ff)
        .add("IRQ State", cpu.irq_state)
        .add("IRQ extra cycles", cpu.extra_cycles);
}

/// Unlike the chip's, the timer runs from the start.
void i8039_reset(RecordRef) {
    // Fields not named here take their defaults. `irq_state` stays because the line is driven from
    // outside, and `in_slice` because a reset during a slice must not let INT enter in the middle
    // of an instruction.
    cpu = Context{.prev_pc = cpu.prev_pc,
                  .f1 = cpu.f1,
                  .timer = cpu.timer,
                  .timer_flag = cpu.timer_flag,
                  .timer_on = true,
                  .last_t1 = cpu.last_t1,
                  .irq_state = cpu.irq_state,
                  .in_slice = cpu.in_slice};
}

// Gives null for a code that names no byte. R0 to R7 follow the selected bank, so the same code
// can mean another byte after a switch.
u8* byte_register(int code) {
    switch (code) {
    case REG_SP:
    case I8039_SP: return &cpu.sp;
    case I8039_PSW: return &cpu.psw;
    case I8039_A: return &cpu.a;
    case I8039_TC: return &cpu.timer;
    case I8039_P1_LATCH: return &cpu.p1;
    case I8039_P2_LATCH: return &cpu.p2;
    default: return code >= I8039_R0 && code <= I8039_R7 ? &working_register(code - I8039_R0) : nullptr;
    }
}

// SP points past the newest entry and each entry takes two bytes. With SP at 6, `REG_SP_CONTENTS`
// gives 4 and the code below it gives 2.
unsigned stack_entry_offset(int code) { return cpu.sp - 2 - 2 * static_cast<unsigned>(REG_SP_CONTENTS - code); }

u32 i8039_get_reg(int code) {
    if (code == REG_PC || code == I8039_PC) return cpu.pc;
    if (code == REG_PREVIOUSPC) return cpu.prev_pc;
    if (code == I8039_IRQ_STATE) return cpu.irq_state;
    if (const u8* byte = byte_register(code)) return *byte;
    return code <= REG_SP_CONTENTS ? stack_word(stack_entry_offset(code)) : 0;
}

void i8039_set_reg(int code, u32 value) {
    if (code == REG_PC || code == I8039_PC) cpu.pc = value;
    // This acts like the real line, so a write from outside can enter the interrupt at once.
    if (code == I8039_IRQ_STATE) i8039_set_irq_line(0, value != 0);
    if (u8* byte = byte_register(code)) *byte = value;
    if (code <= REG_SP_CONTENTS) set_stack_word(stack_entry_offset(code), value);
}

// clang-format off
constexpr RegisterText register_texts[] = {
    {I8039_PC, "PC:%04X"}, {I8039_SP, "SP:%02X"}, {I8039_PSW, "PSW:%02X"}, {I8039_A, "A:%02X"},
    {I8039_IRQ_STATE, "IRQ:%X"}, {I8039_TC, "TC:%02X"}, {I8039_P1_LATCH, "P1:%02X"}, {I8039_P2_LATCH, "P2:%02X"},
    {I8039_R0 + 0, "R0:%02X"}, {I8039_R0 + 1, "R1:%02X"}, {I8039_R0 + 2, "R2:%02X"}, {I8039_R0 + 3, "R3:%02X"},
    {I8039_R0 + 4, "R4:%02X"}, {I8039_R0 + 5, "R5:%02X"}, {I8039_R0 + 6, "R6:%02X"}, {I8039_R0 + 7, "R7:%02X"},
};

constexpr u8 register_layout[] = {
    I8039_PC, I8039_SP, I8039_PSW, I8039_A, I8039_IRQ_STATE, I8039_TC, I8039_P1_LATCH, I8039_P2_LATCH, LAYOUT_NEW_LINE,
    I8039_R0, I8039_R0 + 1, I8039_R0 + 2, I8039_R0 + 3, I8039_R0 + 4, I8039_R0 + 5, I8039_R0 + 6, I8039_R7,
};
// clang-format on

constexpr u8 window_layout[] = {0, 0, 80, 2, 0, 3, 24, 19, 25, 3, 55, 9, 25, 13, 55, 9, 0, 23, 80, 1};

// The two processors differ only in type and name. They share one context and one cycle counter,
// so only one CPU can be live there at a time.
constexpr CpuCoreInterface make_interface(CpuType type, const char* name) {
    return {
        .type = type,
        .name = name,
        .family = "Intel 8039",
        .version = "1.2",
        .source_file = "src/cpu/i8039/i8039",
        .context = CpuContext(&cpu),
        .icount = &i8039_ICount,
        .init = i8039_init,
        .reset = i8039_reset,
        .execute = i8039_execute,
        .get_reg = i8039_get_reg,
        .set_reg = i8039_set_reg,
        .set_irq_line = i8039_set_irq_line,
        .max_inst_len = 2,
        .registers = register_texts,
        .flags_text = [] { return flag_letters(cpu.psw, "CAFB?421"); },
        .reg_layout = register_layout,
        .win_layout = window_layout,
    };
}

} // namespace
} // namespace i8039

constinit const CpuCoreInterface i8039_interface = i8039::make_interface(CPU_I8039, "I8039");
constinit const CpuCoreInterface i8048_interface = i8039::make_interface(CPU_I8048, "I8048");
