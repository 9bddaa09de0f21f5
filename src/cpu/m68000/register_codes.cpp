// The registers as seen from outside: by their codes, and in save states.
#include "cpu/m68000/register_codes.h"

#include "core/cpu.h"
#include "core/state.h"
#include "cpu/m68000/memory.h"

#include <algorithm>
#include <optional>

namespace m68000 {
namespace {

/// Null for a code that is not simply one word of the processor. One table serves both cores, so the 68000 and the
/// 68010 answer the codes of SP, MSP and the 68020's cache registers with what they hold, rather than with 0; and SR
/// below is the live status register, read and written as the program sees it, rather than a copy that only a state's
/// saving and loading bring up to date.
u32* plain_register(int code) {
    switch (code) {
    case REG_PC:
    case M68K_PC: return &cpu.pc;
    case REG_SP: return is_generic() ? &sp() : &stack_pointer(INTERRUPT_STACK);
    case M68K_SP: return &sp();
    case M68K_ISP: return &stack_pointer(INTERRUPT_STACK);
    case M68K_USP: return &stack_pointer(USER_STACK);
    case M68K_MSP: return &stack_pointer(MASTER_STACK);
    case M68K_VBR: return &cpu.vbr;
    case M68K_SFC: return &cpu.sfc;
    case M68K_DFC: return &cpu.dfc;
    case M68K_CACR: return &cpu.cacr;
    case M68K_CAAR: return &cpu.caar;
    default: return code >= M68K_D0 && code <= M68K_A7 ? &cpu.regs[code - M68K_D0] : nullptr;
    }
}

/// The address of a long on the stack. Only the first 16 MB can be reached in this way.
std::optional<u32> stack_entry(int code) {
    if (code > REG_SP_CONTENTS) return {};
    const s64 address = *plain_register(REG_SP) + 4 * (s64{REG_SP_CONTENTS} - code);
    return address <= 0xFFFFFC ? std::optional<u32>(address) : std::nullopt;
}

/// What a state file holds in another form than the processor does.
struct {
    u16 sr;
    u32 interrupt_level;
    int stopped, halted;
} saved;

constexpr u32 STOPPED_IN_LEVEL = 0x80; // the dedicated core's; the generic one has the level where SR has the mask
constexpr u32 MOST_INTERRUPT_CYCLES = 0xFFFFFF;

void before_saving() {
    cpu.stack_pointers[stack_in_use()] = sp();
    const u32 level = cpu.requested_level;
    saved = {sr(), is_generic() ? level << 8 : level | (cpu.stopped ? STOPPED_IN_LEVEL : 0), cpu.stopped, cpu.halted};
}

void after_loading() {
    set_ccr(saved.sr);
    cpu.system_bits = saved.sr & cpu.traits.sr_mask & 0xFF00;
    cpu.requested_level = bits(saved.interrupt_level, is_generic() ? 8 : 0, 3);
    cpu.stopped = saved.stopped;
    cpu.halted = saved.halted;
    cpu.interrupt_cycles = std::min(cpu.interrupt_cycles, MOST_INTERRUPT_CYCLES);
    active_bus.window = {};
}

} // namespace

u32 get_register(int code) {
    switch (code) {
    case REG_PREVIOUSPC: return cpu.ppc;
    case M68K_SR: return sr();
    case M68K_PREF_ADDR: return cpu.prefetch_address;
    case M68K_PREF_DATA: return cpu.prefetch_data;
    }
    if (const std::optional<u32> address = stack_entry(code)) return read<u32>(*address);
    const u32* reg = plain_register(code);
    return reg ? *reg : 0;
}

void set_register(int code, u32 value) {
    if (code == M68K_SR) set_sr(value);
    if (const std::optional<u32> address = stack_entry(code)) write<u32>(*address, value);
    if (u32* reg = plain_register(code)) *reg = value;
}

void register_state(std::string_view module) {
    StateSection(module, activecpu)
        .add("D", std::span{cpu.regs}.first<8>())
        .add("A", std::span{cpu.regs}.last<8>())
        .add("PPC", cpu.ppc)
        .add("PC", cpu.pc)
        .add("USP", cpu.stack_pointers[USER_STACK])
        .add("ISP", cpu.stack_pointers[INTERRUPT_STACK])
        .add("MSP", cpu.stack_pointers[MASTER_STACK])
        .add("VBR", cpu.vbr)
        .add("SFC", cpu.sfc)
        .add("DFC", cpu.dfc)
        .add("CACR", cpu.cacr)
        .add("CAAR", cpu.caar)
        .add("SR", saved.sr)
        .add("INT_LEVEL", saved.interrupt_level)
        .add("INT_CYCLES", cpu.interrupt_cycles)
        .add("STOPPED", saved.stopped)
        .add("HALTED", saved.halted)
        .add("PREF_ADDR", cpu.prefetch_address)
        .add("PREF_DATA", cpu.prefetch_data);
    state_save_register_func_presave(before_saving);
    state_save_register_func_postload(after_loading);
}

} // namespace m68000
