// The execute loop of the 6502 and the N2A03.
#include "cpu/m6502/cycles.h"
#include "cpu/m6502/opcodes.h"
#include "cpu/m6502/variants.h"

namespace m6502 {
namespace {

template <class Cpu> constexpr auto instructions = documented_map<Cpu>(illegal);

} // namespace

[[gnu::flatten]] int execute_6502(int cycles) {
    return run_slice<IrqTiming::before>(live, cycles, [] {
        step<live, instructions<M6502Context>, instructions<InWindow<M6502Context>>, cycles_6502>();
    });
}

} // namespace m6502
