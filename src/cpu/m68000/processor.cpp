// The live registers, the status register and the stacks that it selects.
#include "cpu/m68000/processor.h"

#include "base/log.h"
#include "core/cpu.h"
#include "cpu/m68000/decoder.h"

int m68k_ICount = 0;

namespace m68000 {

Processor cpu;

void become(const Traits& traits) {
    cpu.traits = traits;
    cpu.table = &decode_table(traits.column, is_68000());
}

u16 ccr() { return cpu.extend << 4 | cpu.negative << 3 | cpu.zero << 2 | cpu.overflow << 1 | cpu.carry << 0; }

u16 sr() { return cpu.system_bits | ccr(); }

void set_ccr(u32 value) {
    cpu.extend = bit(value, 4);
    cpu.negative = bit(value, 3);
    cpu.zero = bit(value, 2);
    cpu.overflow = bit(value, 1);
    cpu.carry = bit(value, 0);
}

StackPointer stack_in_use() {
    if (!is_supervisor()) return USER_STACK;
    return cpu.system_bits & SR_MASTER ? MASTER_STACK : INTERRUPT_STACK;
}

void set_system_bits(u32 value) {
    // A memory unit may show the supervisor other code at the same addresses.
    if ((value ^ cpu.system_bits) & SR_SUPERVISOR) active_bus.window = {};

    cpu.stack_pointers[stack_in_use()] = sp();
    // The bits that a model lacks read as 0, on the dedicated core as well, as the 68000 itself has it: a program that
    // writes them set does not find them set again.
    cpu.system_bits = value & cpu.traits.sr_mask & 0xFF00;
    sp() = cpu.stack_pointers[stack_in_use()];
}

void set_sr(u32 value) {
    set_ccr(value);
    set_system_bits(value);
}

} // namespace m68000

void cpu_set_m68k_reset(int cpu, void (*routine)()) {
    // A driver that names a processor of another family ends the process with exit code 1, which is meant to be told
    // only in the log. The log is seldom open, and a process that ends without a word on the terminal leaves the user
    // nothing to go by, so the line goes to standard output too, as every other fatal error's does.
    if (cpunum_interface(cpu).context.data != &m68000::cpu) {
        constexpr const char* complaint = "Trying to set m68k reset vector on non-68k cpu\n";
        logerror("%s", complaint);
        fatal_error("%s", complaint);
    }
    const CpuScope scope(cpu);
    m68000::cpu.reset_callback = routine;
}
