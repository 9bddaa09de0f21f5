// The 65C816: its modes, its interrupts, its execute loop and its entry in the table.
#include "cpu/g65816/g65816.h"

#include "base/text.h"
#include "cpu/g65816/addressing.h"
#include "cpu/m6502/register_codes.h"

int g65816_ICount = 0;

namespace g65816 {
namespace {

constexpr u16 RESET_VECTOR = 0xFFFC;

void set_widths(u8 p) {
    cpu.widths = (cpu.emulation ? 0xFF : p) & (FLAG_M | FLAG_X);
    if (cpu.widths & FLAG_X) {
        cpu.x = low_byte(cpu.x);
        cpu.y = low_byte(cpu.y);
    }
    cpu.opcodes = g65816i_opcodes[cpu.emulation ? EMULATION_UNIT : cpu.widths / FLAG_X];
}

} // namespace

u8 status() {
    u8 p = (cpu.n_result & FLAG_N) | cpu.widths;
    set_bits(p, FLAG_V, cpu.overflow);
    set_bits(p, FLAG_D, cpu.decimal);
    set_bits(p, FLAG_I, cpu.irq_disabled);
    set_bits(p, FLAG_Z, cpu.z_result == 0);
    set_bits(p, FLAG_C, cpu.carry);
    return p;
}

void set_status(u8 p) {
    cpu.n_result = p;
    cpu.overflow = p & FLAG_V;
    cpu.decimal = p & FLAG_D;
    cpu.irq_disabled = p & FLAG_I;
    cpu.z_result = !(p & FLAG_Z);
    cpu.carry = p & FLAG_C;
    set_widths(p);
}

void set_emulation(bool on) {
    cpu.emulation = on;
    if (on) settle_stack<true>();
    set_widths(cpu.widths);
}

/// Every interrupt sets I, an NMI too, as on the chip: an NMI handler that began with I clear could be entered by an
/// IRQ before it had saved anything.
void enter_interrupt(const Interrupt& interrupt) {
    if (cpu.emulation) {
        charge(7);
        push<u16, true>(cpu.pc);
        push<u8, true>(interrupt.is_instruction ? status() : status() & ~FLAG_B);
    } else {
        charge(8);
        push<u8>(bank_of(cpu.pb));
        push<u16>(cpu.pc);
        push<u8>(status());
    }
    cpu.decimal = false;
    cpu.irq_disabled = true;
    cpu.pb = 0;
    cpu.pc = read_word_in_bank(0, cpu.emulation ? interrupt.emulation_vector : interrupt.native_vector);
}

namespace {

[[gnu::noinline]] void take_irq_if_enabled() {
    if (cpu.irq_disabled || cpu.activity == Activity::stopped) return;
    cpu.activity = Activity::running;
    enter_interrupt(IRQ);
    activecpu_acknowledge_irq(0);
    cpu.irq_request = false;
}

void open_window_on_plain_memory() {
    const Offset address = cpu.pb | cpu.pc;
    if (active_bus.read.page_of(address & active_bus.read.address_mask)->direct_bytes) cpu_change_pc(address);
}

[[gnu::flatten]] int g65816_execute(int cycles) {
    if (cpu.activity == Activity::waiting || cpu.activity == Activity::stopped) return cycles;
    g65816_ICount = cycles;
    if (std::exchange(cpu.activity, Activity::running) == Activity::woken && cpu.irq_request) take_irq_if_enabled();
    open_window_on_plain_memory();
    do {
        cpu.prev_pc = cpu.pc;
        const u8 opcode = fetch<u8>();
        (*cpu.opcodes)[opcode]();
        if (cpu.irq_request) [[unlikely]]
            take_irq_if_enabled();
    } while (g65816_ICount > 0);
    return cycles - g65816_ICount;
}

void g65816_init() {
    cpu = {};
    set_emulation(true);
}

/// A, N, V, C and the low bytes of X and Y keep their values.
void g65816_reset(RecordRef) {
    cpu.activity = Activity::running;
    cpu.d = 0;
    cpu.pb = cpu.db = 0;
    cpu.s = 0x01FF;
    cpu.z_result = 1;
    cpu.decimal = false;
    cpu.irq_disabled = true;
    cpu.irq_request = cpu.nmi_line = false;
    set_emulation(true);
    cpu.pc = read_word_in_bank(0, RESET_VECTOR);
}

void g65816_set_irq_line(int line, bool asserted) {
    switch (line) {
    case G65816_LINE_IRQ:
        cpu.irq_request = asserted;
        if (asserted && cpu.activity == Activity::waiting) cpu.activity = Activity::woken;
        break;
    case G65816_LINE_NMI:
        if (std::exchange(cpu.nmi_line, asserted) || !asserted || cpu.activity == Activity::stopped) break;
        cpu.activity = Activity::running;
        enter_interrupt(NMI);
        break;
    // SO sets V alone, and a line that the chip does not have does nothing, rather than latch an IRQ request
    // whatever its state: a clear of such a line would otherwise raise an IRQ.
    case G65816_LINE_SO: cpu.overflow = true; break;
    default: break;
    }
}

u16 stack_entry_address(int code) { return cpu.s + 2 * static_cast<u32>(REG_SP_CONTENTS - code); }

u32 g65816_get_reg(int code) {
    switch (code) {
    case REG_PREVIOUSPC: return cpu.prev_pc;
    case REG_PC:
    case G65816_PC: return cpu.pc;
    case REG_SP:
    case G65816_S: return cpu.s;
    case G65816_P: return status();
    case G65816_A: return cpu.a;
    case G65816_X: return cpu.x;
    case G65816_Y: return cpu.y;
    case G65816_PB: return bank_of(cpu.pb);
    case G65816_DB: return bank_of(cpu.db);
    case G65816_D: return cpu.d;
    case G65816_E: return cpu.emulation;
    case G65816_NMI_STATE: return cpu.nmi_line;
    case G65816_IRQ_STATE: return cpu.irq_request;
    default: return code <= REG_SP_CONTENTS ? read_word_in_bank(0, stack_entry_address(code)) : 0;
    }
}

/// PB, DB, D and E may be set as well as read: the whole state of the processor can then be loaded from outside, as a
/// test of its instructions does before each one.
void g65816_set_reg(int code, u32 value) {
    const u16 index = cpu.widths & FLAG_X ? low_byte(value) : value;
    switch (code) {
    case REG_PC:
    case G65816_PC: cpu.pc = value; break;
    case REG_SP:
    case G65816_S: cpu.s = cpu.emulation ? in_page_one(value) : value; break;
    case G65816_P: set_status(value); break;
    case G65816_A: cpu.a = value; break;
    case G65816_X: cpu.x = index; break;
    case G65816_Y: cpu.y = index; break;
    case G65816_PB: cpu.pb = bank_address(value); break;
    case G65816_DB: cpu.db = bank_address(value); break;
    case G65816_D: cpu.d = value; break;
    case G65816_E: set_emulation(value != 0); break;
    case G65816_NMI_STATE: g65816_set_irq_line(G65816_LINE_NMI, value != 0); break;
    case G65816_IRQ_STATE: g65816_set_irq_line(G65816_LINE_IRQ, value != 0); break;
    default:
        if (code <= REG_SP_CONTENTS) write_at<u16, Stack>(stack_entry_address(code), value);
    }
}

int g65816_dasm(std::string& text, Offset pc) {
    text = strprintf("$%02X", read(cpu.pb | static_cast<u16>(pc)));
    return 1;
}

constexpr RegisterText register_texts[] = {
    {G65816_PC, "PC:%04X"}, {G65816_S, "S:%04X"}, {G65816_P, "P:%02X"},         {G65816_A, "A:%04X"},
    {G65816_X, "X:%04X"},   {G65816_Y, "Y:%04X"}, {G65816_PB, "PB:%02X"},       {G65816_DB, "DB:%02X"},
    {G65816_D, "D:%04X"},   {G65816_E, "E:%d"},   {G65816_NMI_STATE, "NMI:%X"}, {G65816_IRQ_STATE, "IRQ:%X"},
};

constexpr u8 register_layout[] = {
    G65816_PB,       G65816_PC, G65816_S, G65816_DB, G65816_D,         G65816_P,         G65816_E,
    LAYOUT_NEW_LINE, G65816_A,  G65816_X, G65816_Y,  G65816_NMI_STATE, G65816_IRQ_STATE,
};

} // namespace
} // namespace g65816

using namespace g65816;

constinit const CpuCoreInterface g65816_interface = {
    .type = CPU_G65816,
    .name = "G65C816",
    .family = "6500",
    .version = "0.90",
    .source_file = "src/cpu/g65816/g65816",
    .context = CpuContext(&cpu),
    .icount = &g65816_ICount,
    .init = g65816_init,
    .reset = g65816_reset,
    .execute = g65816_execute,
    .get_reg = g65816_get_reg,
    .set_reg = g65816_set_reg,
    .set_irq_line = g65816_set_irq_line,
    // Little-endian, as the chip keeps its words, rather than marked big-endian: the cheat engine reads a word of the
    // program's in the byte order marked here, and a Super NES game's words stand low byte first.
    .bus = cpu_bus<Bus8>(24),
    .max_inst_len = 3,
    .registers = register_texts,
    .flags_text = [] { return flag_letters(status(), "NVMXDIZC"); },
    .reg_layout = register_layout,
    .win_layout = m6502::window_layout,
    .dasm = g65816_dasm,
};
