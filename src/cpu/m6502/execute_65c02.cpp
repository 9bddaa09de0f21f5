// The execute loop of the 65C02 and the 65SC02.
#include "cpu/m6502/cycles.h"
#include "cpu/m6502/held.h"
#include "cpu/m6502/opcodes.h"
#include "cpu/m6502/variants.h"

namespace m6502 {
namespace {

constexpr u8 OPCODE_BSR = 0x63;
constexpr int BSR_CYCLES = 6;

/// Unlike the other forms of BIT it leaves N and V alone, as the 65C02 and the 65SC02 do: an immediate operand has no
/// status bits to report. Taking N and V from it, as the 4510 and the HuC6280 do, would not be these chips.
void bit_immediate(auto& cpu) { test_bits(cpu, fetch_byte(cpu), cpu.a); }

/// The 65SC02 would have an opcode table of its own, with BSR at 0x63 where the 65C02's table has an undefined opcode.
/// The two share one table and one loop here, and 0x63 alone looks at which of them is running: one test on an opcode
/// that programs for either chip rarely meet, against a second copy of the whole loop.
void bsr_on_65sc02(auto& cpu) {
    if (shared_of(cpu).variant_number != VARIANT_65SC02) return illegal(cpu);
    cpu.icount -= BSR_CYCLES - cycles_65c02[OPCODE_BSR];
    bsr_long(cpu);
}

template <class Cpu>
constexpr auto instructions = [] {
    auto map = cmos_map<Cpu>(illegal);
    map[0x89] = bit_immediate;
    map[OPCODE_BSR] = bsr_on_65sc02;
    return map;
}();

} // namespace

[[gnu::flatten]] int execute_65c02(int cycles) {
    return run_slice<IrqTiming::after>(
        live, cycles,
        [] { step<live, instructions<M6502Context>, instructions<InWindow<M6502Context>>, cycles_65c02>(); },
        run_held<live, instructions<M6502Context>, instructions<InWindow<M6502Context>>,
                 instructions<InWindow<Held<live>>>, cycles_65c02>);
}

} // namespace m6502
