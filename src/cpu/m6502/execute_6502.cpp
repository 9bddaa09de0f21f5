// The execute loop of the 6502 and the N2A03.
#include "cpu/m6502/cycles.h"
#include "cpu/m6502/held.h"
#include "cpu/m6502/opcodes.h"
#include "cpu/m6502/variants.h"

namespace m6502 {
namespace {

template <class Cpu> constexpr auto instructions = documented_map<Cpu>(illegal);

} // namespace

/// A slice this short is run by `step` alone, as a drive that runs in step with its computer takes a few instructions
/// at a time, for which `run_held` costs more to enter than it saves.
constexpr int SHORTEST_HELD_SLICE = 32;

[[gnu::flatten]] int execute_6502(int cycles) {
    const auto step_once = [] {
        step<live, instructions<M6502Context>, instructions<InWindow<M6502Context>>, cycles_6502>();
    };
    if (cycles < SHORTEST_HELD_SLICE) return run_slice<IrqTiming::before>(live, cycles, step_once);
    return run_slice<IrqTiming::before>(live, cycles, step_once,
                                        run_held<live, instructions<M6502Context>, instructions<InWindow<M6502Context>>,
                                                 instructions<InWindow<Held<live>>>, cycles_6502>);
}

} // namespace m6502
