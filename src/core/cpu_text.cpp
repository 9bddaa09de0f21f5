// A CPU's registers and instructions as text.
#include "base/text.h"
#include "core/cpu_interface.h"
#include "core/cpu_internal.h"

#include <cstdio>

namespace {

constexpr std::size_t dump_columns = 79;

int (*dasm_override)(int cpu, std::string& text, Offset pc) = nullptr;

// Falls back to the order of `registers` when a core has no layout. A core's own codes run from 1
// to 127, so they fit a u8 and cannot be mistaken for LAYOUT_NEW_LINE.
std::vector<u8> dump_order(const CpuCoreInterface& core) {
    std::vector<u8> codes(core.reg_layout.begin(), core.reg_layout.end());
    if (codes.empty())
        for (const RegisterText& shown : core.registers) codes.push_back(shown.code);
    return codes;
}

} // namespace

std::string flag_letters(u32 flags, std::string_view letters) {
    std::string text;
    // The length of the text so far picks the bit: with three letters, bits 2, 1 and 0 are tested
    // in turn, so flags of 5 with "SZC" give "S.C".
    for (const char letter : letters) text += bit(flags, letters.size() - 1 - text.size()) ? letter : '.';
    return text;
}

void cpuintrf_set_dasm_override(int (*override)(int, std::string&, Offset)) { dasm_override = override; }

std::string activecpu_flags() {
    if (!have_active_cpu(__func__)) return "";
    const CpuCoreInterface& core = activecpu_interface();
    return core.flags_text ? core.flags_text() : "";
}

std::string activecpu_dump_reg(int code) {
    if (!have_active_cpu(__func__)) return "";
    const CpuCoreInterface& core = activecpu_interface();
    for (const RegisterText& shown : core.registers)
        if (shown.code == code) return strprintf(shown.format, core.get_reg(code));
    return core.register_text ? core.register_text(code) : "";
}

int activecpu_dasm(std::string& text, Offset pc) {
    if (!have_active_cpu(__func__)) {
        text.clear();
        // A length of 1 rather than 0 keeps a caller that steps by the result moving.
        return 1;
    }
    if (const int length = dasm_override ? dasm_override(activecpu, text, pc) : 0) return length;

    const CpuCoreInterface& core = activecpu_interface();
    if (core.dasm) return core.dasm(text, pc);
    const int bytes = core.align_unit, bus_bytes = core.bus.databus_width / 8;
    // On a big-endian bus wider than the unit, the address is flipped within the bus word: a
    // 2-byte unit on a 32-bit bus turns 0x100 into 0x102.
    if (core.bus.endianess == std::endian::big && bytes < bus_bytes) pc ^= bus_bytes - bytes;
    text = strprintf("$%0*X", 2 * bytes, fetch_outside_window(pc, bytes, true));
    return bytes;
}

std::string activecpu_dump_state() {
    if (!have_active_cpu(__func__)) return "";
    const CpuCoreInterface& core = activecpu_interface();
    std::string dump = strprintf("CPU #%d [%s]\n", activecpu, core.name);

    std::size_t column = 0;
    for (const u8 code : dump_order(core)) {
        const std::string text = code == LAYOUT_NEW_LINE ? "" : activecpu_dump_reg(code);
        // The space after each text counts too: at column 70, a text of 8 characters just fits,
        // while one of 9 starts a new line.
        if (code == LAYOUT_NEW_LINE || (!text.empty() && column + text.size() + 1 > dump_columns)) {
            dump += '\n';
            column = 0;
        }
        // A code without text takes up no column and leaves no gap.
        if (text.empty()) continue;
        dump += text + ' ';
        column += text.size() + 1;
    }

    std::string instruction;
    activecpu_dasm(instruction, activecpu_get_pc());
    // Rounds the address up to whole hex digits: 16 bits take 4, 17 to 20 bits take 5.
    return dump + strprintf("\n%0*X: %s\n\n", (core.address_bits + 3) / 4, activecpu_get_pc(), instruction.c_str());
}

std::string cpunum_flags(int cpu) {
    if (!valid_cpu(cpu, __func__)) return "";
    // The scope ends after the result has been built, so the text comes from this CPU's registers
    // and the CPU active before is then restored.
    const CpuScope scope(cpu);
    return activecpu_flags();
}

std::string cpunum_dump_reg(int cpu, int code) {
    if (!valid_cpu(cpu, __func__)) return "";
    const CpuScope scope(cpu);
    return activecpu_dump_reg(code);
}

int cpunum_dasm(int cpu, std::string& text, Offset pc) {
    if (!valid_cpu(cpu, __func__)) return 1;
    const CpuScope scope(cpu);
    return activecpu_dasm(text, pc);
}

std::string cpunum_dump_state(int cpu) {
    if (!valid_cpu(cpu, __func__)) return "";
    const CpuScope scope(cpu);
    return activecpu_dump_state();
}

void cpu_dump_states() {
    for (int cpu = 0; cpu < totalcpu; ++cpu) std::puts(cpunum_dump_state(cpu).c_str());
    std::fflush(stdout);
}
