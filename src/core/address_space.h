// Inside the memory system: what is installed where, and the tables that accesses use, which follow from that.
#pragma once

#include "core/bus.h"
#include "core/cpu_type.h"
#include "core/memory.h"
#include "core/page_cache.h"

#include <vector>

namespace memory_system {

/// A handler of any width and direction. The space it is installed in knows which.
struct AnyHandler {
    AnyHandler(HandlerNumber built_in = HANDLER_UNMAPPED) : number(built_in) {}
    template <typename Routine>
    AnyHandler(Handler<Routine> typed) : number(typed.number), routine(reinterpret_cast<void (*)()>(typed.routine)) {}

    bool operator==(const AnyHandler&) const = default;

    HandlerNumber number;
    void (*routine)() = nullptr;
};

/// What is left of an installed range after later ones have covered parts of it.
struct Mapping {
    Offset start, end;
    Offset origin; ///< where the installed range began
    AnyHandler handler;
};

enum Direction { READ, WRITE };

/// One direction of a CPU's memory or ports.
struct AddressSpace {
    int cpu = 0;
    Direction direction = READ;
    PageTable table{};
    std::vector<Mapping> mappings; ///< in order and without gaps
    std::vector<MappedRange> ranges;
    std::vector<const MappedRange*> pages;

    /// Starts with nothing mapped.
    void create(int owner, Direction way, bool is_port, int address_bits, int data_bits);

    /// Covers what was there, as far as the space reaches. False when that changes nothing.
    bool map(Offset start, Offset end, AnyHandler handler);

    /// Makes `ranges` and `pages` follow `mappings`.
    void rebuild();
};

/// Backs RAM and ROM beyond a CPU's region.
struct ExtraBlock {
    Offset start;
    std::vector<u8> bytes;
};

struct CpuMemory {
    AddressSpace read, write, port_read, port_write;
    std::vector<ExtraBlock> extra_blocks;
    bool sparse = false; ///< more than 20 address bits: unmapped addresses never reach the region

    /// What `active_bus` becomes when this CPU is made active: its window is kept here while another CPU's is.
    ActiveBus bus;
    const MappedRange* window_range = nullptr; ///< what the window was built for; null for a machine's own
    OpbaseHandler opbase_handler = nullptr;
    std::span<u8> opcode_area;
    Offset encrypted_start = 0, encrypted_end = 0;
};

struct Memory {
    std::array<CpuMemory, MAX_CPU> cpus;
    int context = -1;
    u32 unmap_value = 0;
};

extern Memory memory;

/// Makes a CPU's memory the active one, as `memory_set_context` does; in line where the scheduler gives CPUs that take
/// turns in short slices their turns, thousands of times a frame.
inline void set_context(int cpu) {
    if (cpu == memory.context) return;
    const CpuMemory& next = memory.cpus[cpu];
    if (next.read.ranges.empty()) return; // an early image's loader may ask before there are maps

    if (memory.context >= 0) memory.cpus[memory.context].bus.window = active_bus.window;
    active_bus = next.bus; // one copy
    memory.context = cpu;
    switch_cached_pages(cpu);
}

inline const MappedRange& range_at(const PageTable& table, Offset masked_address) {
    const MappedRange* range = table.page_of(masked_address);
    while (masked_address > range->end) ++range;
    return *range;
}

constexpr bool is_own_memory(HandlerNumber number) { return number >= HANDLER_RAM && number <= HANDLER_RAM_MIRRORED; }

/// Lets accesses go straight to as much of `block` as the range and whole bus words allow.
void attach_memory(MappedRange& range, std::span<u8> block, int data_bits);

/// The CPU's next fetch builds a new window.
void close_window(int cpu);

void reset_banks();
void forget_bank_ranges(const AddressSpace& space);

/// From now on `range`, which lies in `space` and names a bank, follows that bank.
void add_bank_range(AddressSpace& space, MappedRange& range);

void register_memory_for_save();

} // namespace memory_system
