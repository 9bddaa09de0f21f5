// The whole 8086 family against the vectors of the 8086.
#include "core/cpu.h"
#include "cpu/i86/i286.h"
#include "cpu/i86/i86.h"
#include "cpu/vectors/processor.h"

namespace {

/// The vectors show the flags as the 8086 pushes them, with ones in the bits where it has no flag.
u32 flags_as_pushed() { return activecpu_get_reg(I86_FLAGS) | 0xF002; }

// clang-format off
constexpr VectorRegister registers[] = {
    {"ax", I86_AX}, {"bx", I86_BX}, {"cx", I86_CX}, {"dx", I86_DX},
    {"sp", I86_SP}, {"bp", I86_BP}, {"si", I86_SI}, {"di", I86_DI},
    {"cs", I86_CS}, {"ss", I86_SS}, {"ds", I86_DS}, {"es", I86_ES},
    {"ip", I86_IP}, {.name = "flags", .code = I86_FLAGS, .get = flags_as_pushed},
};
// clang-format on

/// A slice of one cycle has room for one round of a repeated string instruction.
int execute_to_the_end(BenchMachine& bench, const VectorCase& vector) {
    int cycles = bench.execute();
    if (!vector.group.starts_with('A')) return cycles;
    for (int round = 0; round < 0xFFFF && bench.reg(I86_IP) == vector.before("ip"); ++round) cycles += bench.execute();
    return cycles;
}

void close_a20_gate(MachineDescription& machine) {
    static constexpr u32 mask = 0xFFFFF;
    machine.cpus[0].reset_param = &mask;
}

VectorProcessor member(const char* name, CpuType type, void (*patch)(MachineDescription&) = nullptr) {
    return {name, "i8086", type, registers, patch, execute_to_the_end};
}

const AddProcessor i8086(member("i8086", CPU_I86)), i8088(member("i8088", CPU_I88));
const AddProcessor i80186(member("i80186", CPU_I186)), i80286(member("i80286", CPU_I286, close_a20_gate));
const AddProcessor v20(member("v20", CPU_V20)), v30(member("v30", CPU_V30));

} // namespace
