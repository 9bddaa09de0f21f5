// The 8080 and 8085A: the execute loop, the registers as seen from outside, and the entries for the table.
#include "cpu/i8085/i8085.h"

#include "core/cpu.h"
#include "core/state.h"
#include "cpu/i8085/opcodes.h"

// Runs the 8080 and the 8085A with one loop on one `live` context, where `is_8085` decides
// wherever they differ. Before each fetch the loop lets `check_interrupts` take a scheduled
// request, whose vector is then carried out as a call, a jump or a single opcode. Instructions and
// vectors that are opcodes both go through `run`, which charges the cost from the table. Access to
// the registers from outside goes through `with_register`, for reading and writing alike.
int i8085_ICount = 0;

namespace i8085 {
namespace {

constexpr u8 JMP_OPCODE = 0xC3, CALL_OPCODE = 0xCD;

constexpr Context& cpu = live;

// The charge comes first because `hlt` cuts the remaining cycles to 0. Charged afterwards, a
// halted slice would overrun by the cost of the HLT.
void run(u8 opcode) {
    charge(opcode_cycles[opcode]);
    dispatch<opcode_map, live>(opcode);
}

[[gnu::noinline]] void check_interrupts() {
    // The flag is used up here whatever follows, so EI holds a request back for one instruction
    // only: a RET right after it completes before the next interrupt. TRAP is not held back.
    const bool delayed = std::exchange(cpu.after_ei, false) && cpu.isrv != TRAP;
    if (delayed || !cpu.can_accept_request()) return;
    accept_request();

    // A vector of 0xCD1234 has 0xCD here and calls 0x1234, as the 16-bit parameter of
    // `call_address` drops the upper bits.
    const u8 long_opcode = bits(cpu.irq1, 16, 8);
    if (long_opcode == CALL_OPCODE) {
        charge(opcode_cycles[CALL_OPCODE]);
        call_address(cpu, cpu.irq1);
    } else if (long_opcode == JMP_OPCODE) {
        charge(opcode_cycles[JMP_OPCODE]);
        continue_at(cpu, cpu.irq1);
    } else if (cpu.isrv & (RESTARTS | TRAP)) {
        // For TRAP and the three restart lines the vector is itself the address to call.
        call_address(cpu, cpu.irq1);
    } else {
        // PC is not stepped, since this opcode does not come from memory. The default vector 0xFF
        // is RST 7, which thus stacks the address of the instruction that was about to run.
        run(low_byte(cpu.irq1));
    }
}

[[gnu::flatten]] int i8085_execute(int cycles) {
    i8085_ICount = cycles;
    do {
        // `after_ei` is tested too, so that it is cleared when nothing is scheduled. Left set, it
        // would hold back some later request that has no EI just before it.
        if (cpu.irq2 != 0 || cpu.after_ei) [[unlikely]]
            check_interrupts();
        const u8 opcode = cpu_fetch_op(cpu.pc);
        // PC must be past the opcode before it runs: operands are fetched from there, calls stack
        // it as the return address, and `hlt` steps it back by one.
        ++cpu.pc;
        run(opcode);
    } while (i8085_ICount > 0);
    // An overrun of the last instruction is part of the result, as the count is then below 0.
    return cycles - i8085_ICount;
}

// The flag is put back because the clearing would otherwise turn an 8085A into an 8080. It is
// passed by value, so a reset can hand over the field that is about to be cleared.
void clear_context(bool is_8085) {
    cpu = {};
    cpu.is_8085 = is_8085;
}

/// Both processors save IM, all four lines and whether the instruction after an EI is still to run: a loaded state
/// without them would run with the interrupts of the moment.
template <bool is_8085> void init() {
    // `is_8085` is not part of the saved state; it depends on which of the two `init` functions
    // ran.
    clear_context(is_8085);
    StateSection(is_8085 ? "i8085" : "i8080", activecpu)
        .add("AF", cpu.af)
        .add("BC", cpu.bc)
        .add("DE", cpu.de)
        .add("HL", cpu.hl)
        .add("SP", cpu.sp)
        .add("PC", cpu.pc)
        .add("HALT", cpu.halt)
        .add("IM", cpu.im)
        .add("IREQ", cpu.ireq)
        .add("ISRV", cpu.isrv)
        .add("INTR", cpu.intr)
        .add("IRQ2", cpu.irq2)
        .add("IRQ1", cpu.irq1)
        .add(is_8085 ? "NMI_STATE" : "nmi_state", cpu.nmi_state)
        .add(is_8085 ? "IRQ_STATE" : "irq_state", cpu.irq_state)
        .add("after_ei", cpu.after_ei);
}

// The line states and any scheduled request are cleared along with the registers.
void i8085_reset(RecordRef) {
    clear_context(cpu.is_8085);
    // PC was changed without `continue_at`, so the memory system has to be told here.
    cpu_change_pc(cpu.pc);
}

void i8085_set_irq_line(int line, bool asserted) {
    if (line == IRQ_LINE_NMI) set_trap_line(asserted);
    if (line >= 0 && line < I8085_LINE_COUNT) set_line(line, cpu.is_8085 ? request_of_line[line] : INTR, asserted);
}

/// Calls `use` with the register of a code, if there is one.
void with_register(int code, auto use) {
    // The fields differ in width and sign, so `use` is a generic callable that gets the field
    // itself, where one pointer type would not fit them all.
    switch (code) {
    case REG_PC:
    case I8085_PC: return use(cpu.pc);
    case REG_SP:
    case I8085_SP: return use(cpu.sp);
    case I8085_AF: return use(cpu.af);
    case I8085_BC: return use(cpu.bc);
    case I8085_DE: return use(cpu.de);
    case I8085_HL: return use(cpu.hl);
    case I8085_HALT: return use(cpu.halt);
    case I8085_IM: return use(cpu.im);
    case I8085_IREQ: return use(cpu.ireq);
    case I8085_ISRV: return use(cpu.isrv);
    case I8085_VECTOR: return use(cpu.intr);
    case I8085_TRAP_STATE: return use(cpu.nmi_state);
    default:
        if (code >= I8085_INTR_STATE && code <= I8085_RST75_STATE) use(cpu.irq_state[code - I8085_INTR_STATE]);
    }
}

// Codes for stack entries are tried first and read from memory. A code that names nothing gives 0.
u32 i8085_get_reg(int code) {
    if (const auto address = stack_word_address(cpu.sp, code)) return read_word(cpu, *address);
    u32 value = 0;
    with_register(code, [&](auto reg) { value = static_cast<u32>(reg); });
    return value;
}

void i8085_set_reg(int code, u32 value) {
    if (const auto address = stack_word_address(cpu.sp, code)) write_word(cpu, *address, value);
    // The value is cut to the width of the field. Unlike a line change, writing IREQ, IM or a line
    // state this way only stores it and schedules no request.
    with_register(code, [&]<class T>(T& reg) { reg = static_cast<T>(value); });
    // After a write to PC it no longer rests on the HLT, so the mark must go.
    if (code == REG_PC || code == I8085_PC) cpu.halt = 0;
    if (code == REG_PC) cpu_change_pc(cpu.pc);
}

// clang-format off
constexpr RegisterText register_texts[] = {
    {I8085_PC, "PC:%04X"}, {I8085_SP, "SP:%04X"}, {I8085_AF, "AF:%04X"},
    {I8085_BC, "BC:%04X"}, {I8085_DE, "DE:%04X"}, {I8085_HL, "HL:%04X"},
    {I8085_HALT, "HALT:%d"}, {I8085_IM, "IM:%02X"}, {I8085_IREQ, "IREQ:%02X"}, {I8085_ISRV, "ISRV:%02X"},
    {I8085_VECTOR, "VEC:%02X"}, {I8085_TRAP_STATE, "TRAP:%X"}, {I8085_INTR_STATE, "INTR:%X"},
    {I8085_RST55_STATE, "RST55:%X"}, {I8085_RST65_STATE, "RST65:%X"}, {I8085_RST75_STATE, "RST75:%X"},
};

constexpr u8 registers_8080[] = {
    I8085_AF, I8085_BC, I8085_DE, I8085_HL, I8085_SP, I8085_PC, LAYOUT_NEW_LINE,
    I8085_HALT, I8085_IREQ, I8085_ISRV, I8085_VECTOR, I8085_TRAP_STATE, I8085_INTR_STATE,
};
// This takes three rows to the 8080's two, as it adds IM and the states of the three restart
// lines.
constexpr u8 registers_8085[] = {
    I8085_PC, I8085_SP, I8085_AF, I8085_BC, I8085_DE, I8085_HL, LAYOUT_NEW_LINE,
    I8085_HALT, I8085_IM, I8085_IREQ, I8085_ISRV, I8085_VECTOR, LAYOUT_NEW_LINE,
    I8085_TRAP_STATE, I8085_INTR_STATE, I8085_RST55_STATE, I8085_RST65_STATE, I8085_RST75_STATE,
};
// clang-format on

constexpr u8 windows_8080[] = {25, 0, 55, 2, 0, 0, 24, 22, 25, 3, 55, 10, 25, 14, 55, 8, 0, 23, 80, 1};
constexpr u8 windows_8085[] = {25, 0, 55, 3, 0, 0, 24, 22, 25, 4, 55, 9, 25, 14, 55, 8, 0, 23, 80, 1};

// Both tables report `CPU_8080` and share the context, the cycle counter and all functions but
// `init`, which is what makes the shared code behave as one processor or the other.
constexpr CpuCoreInterface make_interface(bool is_8085) {
    return {
        .type = CPU_8080,
        .name = is_8085 ? "8085A" : "8080",
        .family = "Intel 8080",
        .version = is_8085 ? "1.1" : "1.2",
        .source_file = "src/cpu/i8085/i8085",
        .context = CpuContext(&cpu),
        .icount = &i8085_ICount,
        .init = is_8085 ? init<true> : init<false>,
        .reset = i8085_reset,
        .execute = i8085_execute,
        .get_reg = i8085_get_reg,
        .set_reg = i8085_set_reg,
        .set_irq_line = i8085_set_irq_line,
        .irq_line_count = I8085_LINE_COUNT,
        .default_irq_vector = 0xFF,
        .max_inst_len = 3,
        .registers = register_texts,
        .flags_text = [] { return flag_letters(cpu.f(), "SZ?H?PNC"); },
        .reg_layout = is_8085 ? std::span<const u8>(registers_8085) : registers_8080,
        .win_layout = is_8085 ? windows_8085 : windows_8080,
    };
}

} // namespace
} // namespace i8085

// Both tables are built at compile time, so they are complete before any dynamic initialisation
// runs.
constinit const CpuCoreInterface i8080_interface = i8085::make_interface(false);
constinit const CpuCoreInterface i8085_interface = i8085::make_interface(true);
