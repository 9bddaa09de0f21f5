// The control words and interrupts of the Jaguar's GPU and DSP, and their entries in the table of processors.
#include "base/log.h"
#include "base/tables.h"
#include "base/text.h"
#include "core/cpu.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "cpu/jaguar/processor.h"

#include <utility>

int jaguar_icount;

namespace jaguar {

JaguarContext cpu;

namespace {

constexpr u32 CTRL_INTERRUPT_HOST = 1 << 1, CTRL_FORCE_INTERRUPT = 1 << 2, CTRL_SINGLE_STEP = 3 << 3;

// Interrupts 0 to 4 have neighbouring bits. The DSP's sixth stands apart.
constexpr int FIRST_LATCH = 6, FIRST_ENABLE = 4, FIRST_CLEAR = 9, SIXTH_INTERRUPT = 16, SIXTH_CLEAR = 17;

constexpr u32& ctrl = cpu.control[JAGUAR_CONTROL_CTRL];

const char* unit_name() { return cpu.is_dsp ? "DSP" : "GPU"; }

void update_bank() {
    const bool wanted = !(flags & IN_INTERRUPT) && (flags & REGISTER_PAGE);
    if (wanted == cpu.live_bank) return;
    std::swap(cpu.r, cpu.alternate);
    cpu.live_bank = wanted;
    cpu.after_bank_switch = jaguar_icount - 1;
}

void check_interrupts() {
    const auto six_bits = [](u32 word, int first) {
        return bits(word, first, 5) | bits(word, SIXTH_INTERRUPT, 1) << 5;
    };
    const u32 pending = six_bits(ctrl, FIRST_LATCH) & six_bits(flags, FIRST_ENABLE);
    if (!pending || (flags & IN_INTERRUPT)) return;
    flags |= IN_INTERRUPT;
    update_bank();
    Bus32be::write<u32>(cpu.r[31] -= 4, pc - 2);
    pc = (cpu.is_dsp ? 0xF1B000 : 0xF03000) + 16 * (std::bit_width(pending) - 1);
    cpu.jump_in_slot = 0;
}

void set_irq_line(int line, bool asserted) {
    const int position = cpu.is_dsp && line > 4 ? SIXTH_INTERRUPT : FIRST_LATCH + line;
    if (line < 0 || position > 31) return;
    set_bits(ctrl, 1u << position, asserted);
    if (asserted) check_interrupts();
}

/// A program can end an interrupt's service but not begin one.
void write_flags(u32 value) {
    flags = (value & (cpu.is_dsp ? 0x141F7 : 0x41F7)) | (value & flags & IN_INTERRUPT);
    ctrl &= ~(bits(value, FIRST_CLEAR, 5) << FIRST_LATCH);
    if (cpu.is_dsp && bit(value, SIXTH_CLEAR)) ctrl &= ~(1u << SIXTH_INTERRUPT);
    update_bank();
    check_interrupts();
}

void write_ctrl(u32 value) {
    if ((std::exchange(ctrl, value) ^ value) & CTRL_GO) {
        cpunum_set_halt_line(activecpu, line_state(!(value & CTRL_GO)));
        cpu_yield();
    }
    if ((value & CTRL_INTERRUPT_HOST) && cpu.config.host_interrupt) cpu.config.host_interrupt();
    ctrl &= ~(CTRL_INTERRUPT_HOST | CTRL_FORCE_INTERRUPT);
    if (value & CTRL_FORCE_INTERRUPT) set_irq_line(0, true);
    if (value & CTRL_SINGLE_STEP) logerror("%s single stepping was enabled!\n", unit_name());
}

void write_control(Offset index, u32 value) {
    switch (index) {
    case JAGUAR_CONTROL_FLAGS: return write_flags(value);
    case JAGUAR_CONTROL_CTRL: return write_ctrl(value);
    case JAGUAR_CONTROL_PC: value &= 0xFFFFFF; break;
    case JAGUAR_CONTROL_END:
        if (bits(value, 0, 3) != 7) logerror("%s to set to little-endian!\n", unit_name());
    }
    cpu.control[index] = value;
}

template <bool is_dsp> void init() {
    cpu = {};
    cpu.is_dsp = is_dsp;
    cpu.own_control_words = is_dsp ? 0xF1A100 : 0xF02100;
    const StateSection state(is_dsp ? "jaguardsp" : "jaguargpu", activecpu);
    state.add("R", cpu.r).add("A", cpu.alternate).add("CTRL", cpu.control).add("PPC", cpu.previous_pc);
    // Which bank is live goes with them, or a state saved in an interrupt would load into the wrong one; the
    // accumulator too, which SAT32S reads.
    state.add("bank", cpu.live_bank).add("accumulator", cpu.accumulator);
    state_save_register_func_postload([] {
        update_bank();
        check_interrupts();
    });
}

void reset(RecordRef parameter) {
    if (const JaguarConfig* config = parameter.as<JaguarConfig>()) cpu.config = *config;
    cpu.live_bank = false;
    cpu.jump_in_slot = 0;
}

u32* find_register(int code) {
    if (code == JAGUAR_PC || code == REG_PC) return &pc;
    if (code == JAGUAR_FLAGS) return &flags;
    if (code == REG_SP) return &bank(false)[31];
    return code >= JAGUAR_R0 && code <= JAGUAR_R31 ? &cpu.r[code - JAGUAR_R0] : nullptr;
}

u32 get_reg(int code) {
    if (code == REG_PREVIOUSPC) return cpu.previous_pc;
    const u32* found = find_register(code);
    return found ? *found : 0;
}

void set_reg(int code, u32 value) {
    if (u32* found = find_register(code)) *found = value;
}

std::string register_text(int code) {
    if (code == JAGUAR_PC) return strprintf("PC: %08X", pc);
    if (code == JAGUAR_FLAGS) return flag_letters(flags >> 14, "DA") + flag_letters(flags, "43210INCZ");
    if (code < JAGUAR_R0 || code > JAGUAR_R31) return "";
    return strprintf("%-4s%08X", strprintf("R%d:", code - JAGUAR_R0).c_str(), get_reg(code));
}

int dasm(std::string& text, Offset address) {
    text = strprintf("$%04X", program_word(address));
    return 2;
}

constexpr u8 first_line[] = {JAGUAR_PC, JAGUAR_FLAGS};
constexpr auto two_columns =
    tabulate<u8, 48>([](int at) { return at % 3 ? JAGUAR_R0 + at / 3 + 16 * (at % 3 - 1) : LAYOUT_NEW_LINE; });
constexpr auto register_layout = join(first_line, two_columns);
constexpr u8 window_layout[] = {0, 0, 30, 20, 31, 0, 48, 14, 0, 21, 30, 1, 31, 15, 48, 7, 0, 23, 80, 1};

constexpr CpuCoreInterface interface_of(CpuType type, const char* name, void (*init_unit)()) {
    return {
        .type = type,
        .name = name,
        .family = "Jaguar",
        .source_file = "src/cpu/jaguar/jaguar",
        // Taking up a context would run the interrupt check. Contexts move here as plain copies: every change that
        // can make an interrupt due (a line, FLAGS, a forced interrupt, a state load) runs the check at once with
        // this processor's context live, so a check on taking it up again would find nothing new.
        .context = CpuContext(&cpu),
        .icount = &jaguar_icount,
        .init = init_unit,
        .reset = reset,
        .execute = execute,
        .get_reg = get_reg,
        .set_reg = set_reg,
        .set_irq_line = set_irq_line,
        .irq_line_count = 6,
        .bus = cpu_bus<Bus32be>(24),
        .align_unit = 4,
        .max_inst_len = 12,
        .register_text = register_text,
        .reg_layout = register_layout,
        .win_layout = window_layout,
        .dasm = dasm,
    };
}

} // namespace
} // namespace jaguar

using namespace jaguar;

constinit const CpuCoreInterface jaguargpu_interface = interface_of(CPU_JAGUAR_GPU, "Jaguar GPU", init<false>);
constinit const CpuCoreInterface jaguardsp_interface = interface_of(CPU_JAGUAR_DSP, "Jaguar DSP", init<true>);

u32 jaguargpu_ctrl_r(int number, Offset index) {
    const auto read = [index] { return index < JAGUAR_CONTROL_WORDS ? cpu.control[index] : 0; };
    if (number == activecpu) return read(); // a program polling its own control words: its context is live
    const CpuScope scope(number);
    return read();
}

void jaguargpu_ctrl_w(int number, Offset index, u32 data, u32 mem_mask) {
    if (index > JAGUAR_CONTROL_DIVCTRL) return;
    const CpuScope scope(number);
    u32 value = cpu.control[index];
    combine_data(value, data, mem_mask);
    write_control(index, value);
}
