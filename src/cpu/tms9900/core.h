// The 9900 family's interrupts, reset and execute loop, and what its entries in the table of processors share.
#pragma once

#include "base/text.h"
#include "cpu/tms9900/instructions.h"

namespace tms99xx {

template <class Cpu> void accept_interrupt(Cpu& cpu) {
    if (cpu.load_line) {
        switch_context(cpu, LOAD_VECTOR);
        set_mask(cpu, 0);
    } else if constexpr (Cpu::model == TMS9995) {
        cpu.accept_request();
    } else {
        const u32 level = cpu.irq_level;
        switch_context(cpu, 4 * level);
        set_mask(cpu, level ? level - 1 : 0);
        // A line still asserted keeps its request, to be taken again once the handler lowers the mask. A held line
        // fell as the request was acknowledged: taken once, it is done, where keeping it would take it for ever.
        if (!cpu.irq_line) cpu.irq_level = NO_REQUEST;
    }
    cpu.set_idle(false);
    spend(cpu, {22, 56, 6});
}

/// Does what is due between two instructions. False while the processor idles.
template <class Cpu> [[gnu::noinline]] bool attend(Cpu& cpu) {
    cpu.needs_attention = false;
    if constexpr (Cpu::model == TI990_10) cpu.begin_instruction();
    if (!std::exchange(cpu.interrupts_held, false) && cpu.interrupt_pending()) accept_interrupt(cpu);
    cpu.needs_attention |= cpu.idle || cpu.interrupt_pending();
    if (!cpu.idle) return true;
    cpu.signal(IDLE);
    spend(cpu, {2, 8, Cpu::icount}); // the TI-990/10 gives up its slice
    return false;
}

template <auto& cpu> [[gnu::flatten]] int execute(int cycles) {
    cpu.icount = cycles;
    if (cpu.chained_x) Instructions<cpu>::execute_operand(std::exchange(cpu.chained_x, 0));
    while (cpu.icount > 0) {
        if (cpu.needs_attention && !attend(cpu)) continue;
        cpu.ir = fetch(cpu);
        run_instruction<cpu>(cpu.ir);
    }
    return cycles - cpu.icount;
}

/// What every model does when it is reset. The lines keep their state.
template <class Cpu, class Parameter> void restart(Cpu& cpu, const Parameter* parameter) {
    cpu.idle_callback = parameter ? parameter->idle_callback : nullptr;
    cpu.chained_x = 0;
    switch_context(cpu, 0);
    load_status(cpu, 0);
    cpu.set_idle(false);
    spend(cpu, {26, 56, 6});
}

template <auto& cpu> u32 get_reg(int code) {
    switch (code) {
    case REG_PC:
    case TMS9900_PC: return cpu.pc;
    case REG_SP:
    case TMS9900_WP: return cpu.wp;
    case TMS9900_ST: return cpu.status();
    case TMS9900_IR: return cpu.ir;
    default: return 0;
    }
}

template <auto& cpu> void set_reg(int code, u32 value) {
    if (code == REG_PC || code == TMS9900_PC) {
        cpu.pc = value;
        cpu.chained_x = 0;
    }
    if (code == REG_SP || code == TMS9900_WP) cpu.wp = value;
    if (code == TMS9900_ST) load_status(cpu, value);
    if (code == TMS9900_IR) cpu.ir = value;
}

template <auto& cpu> int dasm(std::string& text, Offset pc) {
    text = strprintf("$%04X", cpu.read(pc));
    return 2;
}

// ST is shown as it is held, with the parity bit as the last load or save of ST left it: only reading ST works the bit
// out afresh, and a look at the registers should change nothing.
inline constexpr RegisterText register_texts[] = {
    {TMS9900_PC, "PC :%04X"}, {TMS9900_WP, "WP :%04X"}, {TMS9900_IR, "IR :%04X"}};
inline constexpr u8 register_layout[] = {TMS9900_PC, TMS9900_WP, TMS9900_ST, TMS9900_IR};
inline constexpr u8 window_layout[] = {0, 0, 80, 4, 0, 5, 31, 17, 32, 5, 48, 8, 32, 14, 48, 8, 0, 23, 80, 1};

template <auto& cpu> constexpr CpuCoreInterface interface_of(CpuType type, const char* name, CpuBus bus) {
    using Cpu = std::remove_reference_t<decltype(cpu)>;
    return {
        .type = type,
        .name = name,
        .family = "Texas Instruments 9900",
        .version = "2.0",
        .source_file = "src/cpu/tms9900/99xxcore",
        // Swapped whole, the lines with the request they made: a held request not yet taken stays, and no model
        // stores a level 0 that means none, so a context swapped in needs no mending.
        .context = CpuContext(&cpu),
        .icount = &Cpu::icount,
        .init = [] { cpu = Cpu(); },
        .reset = [](RecordRef parameter) { cpu.reset(parameter); },
        .execute = execute<cpu>,
        .get_reg = get_reg<cpu>,
        .set_reg = set_reg<cpu>,
        .set_irq_line = [](int line, bool asserted) { cpu.set_irq_line(line, asserted); },
        .bus = bus,
        .align_unit = bus.databus_width / 8,
        .max_inst_len = 6,
        .registers = register_texts,
        .register_text = [](int code) { return code == TMS9900_ST ? strprintf("ST :%04X", cpu.st) : std::string(); },
        .flags_text = [] { return flag_letters(cpu.st, "LAECVPX?????IIII"); },
        .reg_layout = register_layout,
        .win_layout = window_layout,
        .dasm = dasm<cpu>,
    };
}

} // namespace tms99xx
