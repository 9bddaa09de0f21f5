// Both cores of the 68000 family against the vectors of the 68000.
#include "cpu/m68000/m68000.h"
#include "core/cpu.h"
#include "cpu/vectors/processor.h"

namespace {

// clang-format off
constexpr VectorRegister registers[] = {
    {"d0", M68K_D0}, {"d1", M68K_D1}, {"d2", M68K_D2}, {"d3", M68K_D3},
    {"d4", M68K_D4}, {"d5", M68K_D5}, {"d6", M68K_D6}, {"d7", M68K_D7},
    {"a0", M68K_A0}, {"a1", M68K_A1}, {"a2", M68K_A2}, {"a3", M68K_A3},
    {"a4", M68K_A4}, {"a5", M68K_A5}, {"a6", M68K_A6},
    {"usp", M68K_USP}, {"ssp", M68K_ISP}, {"sr", M68K_SR}, {"pc", M68K_PC},
};
// clang-format on

int execute_as_68000(BenchMachine& bench, const VectorCase&) {
    {
        // The core must be active while its type is changed; the block ends the scope before the
        // bench runs.
        const CpuScope scope(0);
        // This core is built as a 68EC020, so it is turned into a 68000 before the instruction of
        // every case.
        m68k_set_cpu_type(M68kCpuType::m68000);
    }
    return bench.execute();
}

// Its name differs from that of the file, so m68000 on the command line selects both cores.
const AddProcessor
    dedicated({.name = "m68000-dedicated", .file = "m68000", .type = CPU_M68000, .registers = registers});
const AddProcessor generic({.name = "m68000-generic",
                            .file = "m68000",
                            .type = CPU_M68EC020,
                            .registers = registers,
                            .execute = execute_as_68000});

} // namespace
