// Keeps each CPU's opcode window on the memory that its program counter is in.
#include "base/log.h"
#include "base/spans.h"
#include "core/address_space.h"
#include "core/cpu.h"
#include "core/page_cache.h"

#include <utility>

using namespace memory_system;

namespace {

/// The bytes at `address` as host memory would hold them, read from the bus. They lie within one bus word.
u32 fetch_through_bus(Offset address, u32 bytes) {
    const u32 word_bytes = active_bus.read.data_bits / 8;
    const u32 word = word_bytes == 1   ? Bus8::read<u8>(address)
                     : word_bytes == 2 ? Bus16le::read<u16>(address)
                                       : Bus32le::read<u32>(address);
    return bits(word, 8 * (address % word_bytes), 8 * bytes);
}

/// True while the program counter stays in the range for which no window could be built. Code in a range that a
/// routine answers is fetched through the bus, so that the routine answers it too, where keeping the window of before
/// would go on running the memory that the program counter has left.
bool still_without_window(Offset address) {
    const MappedRange* range = memory.cpus[memory.context].window_range;
    address &= active_bus.read.address_mask;
    return range && address >= range->start + range->direct_bytes && address <= range->end;
}

} // namespace

void memory_system::close_window(int cpu) {
    (cpu == memory.context ? active_bus.window : memory.cpus[cpu].bus.window) = {};
    memory.cpus[cpu].window_range = nullptr;
    page_cache.logical_window = {};
}

void cpu_setopbase(Offset address) {
    if (memory.context < 0) return;
    CpuMemory& owner = memory.cpus[memory.context];
    if (owner.opbase_handler) {
        const std::optional<Offset> instead = owner.opbase_handler(address);
        if (!instead) return;
        address = *instead;
    }

    const Offset mask = active_bus.read.address_mask;
    const MappedRange& range = range_at(active_bus.read, address & mask);
    // The warning is documented at every rebuild of the window that finds a routine's range. Code there is run through
    // the bus here, and a core rebuilds the window at each jump, so a loop in such a range would log a line for every
    // jump; it is logged as the program counter comes into the range from another.
    if (logging() && !range.direct_bytes && &range != owner.window_range)
        logerror("cpu #%d (PC=%08X): warning - op-code execute on mapped I/O\n", activecpu, activecpu_get_pc());

    // The window keeps the address bits that the bus drops, so that a fetch need not mask them.
    OpcodeWindow window = {range.memory, range.memory, (address & ~mask) | range.start, range.direct_bytes};
    if (range.number == HANDLER_RAM && !owner.opcode_area.empty()) {
        const std::span<u8> opcodes = slice(owner.opcode_area, Offset(range.start - range.origin), window.size);
        if (Offset(address - window.start) < opcodes.size()) {
            window.opcodes = opcodes.data();
            window.size = opcodes.size();
        }
    }
    active_bus.window = window;
    owner.window_range = &range;
}

u32 fetch_outside_window(Offset address, u32 bytes, bool is_opcode) {
    if (memory.context < 0) return 0;
    const OpcodeWindow& window = active_bus.window;
    if (!window.holds(address) && !still_without_window(address)) cpu_setopbase(address);

    if (window.holds(address, bytes)) {
        const u8* code = (is_opcode ? window.opcodes : window.arguments) + (address - window.start);
        return bytes == 1 ? *code : bytes == 2 ? load_le<u16>(code) : load_le<u32>(code);
    }
    const u32 word_bytes = active_bus.read.data_bits / 8;
    if (!window.holds(address) && address % word_bytes + bytes <= word_bytes) return fetch_through_bus(address, bytes);

    const u32 half = bytes / 2;
    const u32 low = fetch_outside_window(address, half, is_opcode);
    return low | fetch_outside_window(address + half, half, is_opcode) << 8 * half;
}

OpbaseHandler memory_set_opbase_handler(int cpu, OpbaseHandler handler) {
    return std::exchange(memory.cpus.at(cpu).opbase_handler, handler);
}

void memory_set_opcode_window(Offset start, std::span<const u8> code) {
    if (memory.context < 0) return;
    active_bus.window = {code.data(), code.data(), start, static_cast<u32>(code.size())};
    memory.cpus[memory.context].window_range = nullptr;
    page_cache.logical_window = {};
}

// The opcode area is meant to serve the whole address space; here it serves the ranges of the CPU's own memory, whose
// addresses it parallels, as an area as long as the region would be read past its end for an address beyond it.
void memory_set_opcode_base(int cpu, std::span<u8> opcodes) {
    memory.cpus.at(cpu).opcode_area = opcodes;
    close_window(cpu);
}

void memory_set_encrypted_opcode_range(int cpu, Offset start, Offset end) {
    memory.cpus.at(cpu).encrypted_start = start;
    memory.cpus.at(cpu).encrypted_end = end;
}

bool memory_in_encrypted_opcode_range(int cpu, Offset address) {
    return address >= memory.cpus[cpu].encrypted_start && address < memory.cpus[cpu].encrypted_end;
}
