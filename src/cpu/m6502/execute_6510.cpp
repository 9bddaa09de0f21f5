// The execute loop of the 6510, the 6510T, the 7501 and the 8502.
#include "cpu/m6502/cycles.h"
#include "cpu/m6502/undocumented.h"
#include "cpu/m6502/variants.h"

namespace m6502 {
namespace {

void jam(auto& cpu) {
    --cpu.pc;
    if (logging()) logerror("M6510 KILL opcode %04x: %02x\n", cpu.pc, cpu_fetch_op(cpu.pc));
}

/// The chip writes the old value back before the new one, and programs acknowledge interrupts with that write. A page
/// that the cache serves both ways is plain memory, which keeps only the last of them, so it takes the change at once.
template <auto operation, class Mode> void rewrite(auto& cpu) {
    const u16 address = Mode::address(cpu);
    if (const std::uintptr_t from = page_cache.read[high_byte(address)]) [[likely]] {
        if (const std::uintptr_t to = page_cache.write[high_byte(address)]) [[likely]] {
            *cached_byte(to, address) = operation(cpu, *cached_byte(from, address));
            return;
        }
    }
    const u8 value = read(cpu, address);
    write(cpu, address, value);
    write(cpu, address, operation(cpu, value));
}

template <auto operation, class Cpu> constexpr void add_rewriting(InstructionMap<Cpu>& map, u8 row) {
    map[row + 0x06] = rewrite<operation, Zp>;
    map[row + 0x0E] = rewrite<operation, Abs>;
    map[row + 0x16] = rewrite<operation, ZpX>;
    map[row + 0x1E] = rewrite<operation, AbsX>;
}

template <class Cpu>
constexpr auto instructions = [] {
    auto map = undocumented_map<Cpu>(jam);
    add_rewriting<asl>(map, 0x00);
    add_rewriting<rol>(map, 0x20);
    add_rewriting<lsr>(map, 0x40);
    add_rewriting<ror>(map, 0x60);
    add_rewriting<dec>(map, 0xC0);
    add_rewriting<inc>(map, 0xE0);
    return map;
}();

} // namespace

[[gnu::flatten]] int execute_6510(int cycles) {
    return run_slice<IrqTiming::before>(live, cycles, [] {
        step<live, instructions<M6502Context>, instructions<InWindow<M6502Context>>, cycles_6510>();
    });
}

} // namespace m6502
