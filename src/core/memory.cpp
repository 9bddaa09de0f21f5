// Builds the CPUs' address spaces from their maps, and changes them while the machine runs.
//
// A CPU's spaces are meant to be two-level tables of one byte per bus unit, naming one of 192 handler slots (the banks,
// RAM, ROM, no-op, unmapped, and 160 for the maps' routines, one for each routine and start) or one of 63 subtables;
// memory beyond a CPU's region is meant to lie in at most 64 extra blocks, made only for a system with ROM files, and
// RAM there to take one of the 24 banks; and a map of the wrong kind, a processor whose read routine gives no address
// width, or any of those tables running out ends the program. Here a space is a list of the ranges that its rows leave
// visible, in order, and a table of pages that points at the range each page begins in: the maps may have as many
// rows, routines and blocks as they need, so none of those limits can be met; maps are typed by kind and width, so a
// width other than the bus's is the one mistake left to find at start; the address width is the processor's own; RAM
// beyond the region is reached in its block directly and takes no bank; and every system gets its blocks, as RAM with
// no region would otherwise lie on nothing.
#include "base/log.h"
#include "base/spans.h"
#include "core/address_space.h"
#include "core/cpu.h"
#include "core/cpu_interface.h"
#include "core/machine.h"
#include "core/page_cache.h"

using namespace memory_system;

namespace {

constexpr int sparse_above_bits = 20;
constexpr int port_bits = 16;

// Until a CPU is active, every address falls on one that leads nowhere.
constexpr MappedRange nowhere = {.number = HANDLER_NOP};
constexpr const MappedRange* page_of_nowhere = &nowhere;
constexpr PageTable no_space = {.pages = &page_of_nowhere};
constexpr ActiveBus no_bus = {no_space, no_space, no_space, no_space};

struct Extent {
    Offset start, end;
};

// On a processor of more than 20 address bits, a row of a routine is also to have a zero-filled block behind it. No
// access reaches such a block, as the routine answers those addresses, and neither a saved state nor a cheat's search
// looks at it, so none is made: the memory found there is empty.
bool needs_memory(HandlerNumber number) { return is_bank(number) || is_own_memory(number); }

/// Gives `extent` a block from the first of its addresses that has no memory on.
void back_with_memory(int cpu, Extent extent) {
    CpuMemory& owner = memory.cpus[cpu];
    const Offset end = std::min(extent.end, owner.read.table.address_mask);
    for (u64 start = extent.start; start <= end; start += memory_find_base(cpu, start).size())
        if (memory_find_base(cpu, start).empty())
            owner.extra_blocks.push_back({Offset(start), std::vector<u8>(end - start + 1)});
}

/// Rows that touch or overlap share one block.
void allocate_sparse_blocks(int cpu, const CpuSlot& slot) {
    std::vector<Extent> extents;
    slot.read_map.for_each([&](const auto& row) {
        if (needs_memory(row.handler.number)) extents.push_back({row.start, row.end});
    });
    slot.write_map.for_each([&](const auto& row) {
        if (needs_memory(row.handler.number) || row.base) extents.push_back({row.start, row.end});
    });
    std::ranges::sort(extents, {}, &Extent::start);

    for (auto next = extents.begin(); next != extents.end();) {
        Extent joined = *next;
        for (++next; next != extents.end() && next->start <= u64{joined.end} + 1; ++next)
            joined.end = std::max(joined.end, next->end);
        back_with_memory(cpu, joined);
    }
}

std::span<u8> memory_behind(int cpu, Extent extent) {
    return slice(memory_find_base(cpu, extent.start), 0, u64{extent.end - extent.start} + 1);
}

bool install(AddressSpace& space, Extent extent, AnyHandler handler) {
    if (is_bank(handler.number) && !space.table.is_port)
        cpu_setbank(handler.number, memory_find_base(space.cpu, extent.start));
    return space.map(extent.start, extent.end, handler);
}

template <typename Word> void hand_over_base(int, const ReadRange<Word>&) {}
template <typename Word> void hand_over_base(int cpu, const WriteRange<Word>& row) {
    if (row.base) *row.base = words_of<Word>(memory_behind(cpu, {row.start, row.end}));
}

/// Last row first, so that the earlier of two rows ends up on top.
template <typename Map> void install_map(AddressSpace& space, const Map& map) {
    if (map.data_bits() && map.data_bits() != space.table.data_bits) {
        const char* kind = space.table.is_port ? "port" : "memory";
        fatal_error("cpu #%d uses wrong data width %s handlers! (width = %d, memory = %08x)\n", space.cpu, kind,
                    space.table.data_bits, map.data_bits());
    }
    const auto install_rows = [&](auto rows) {
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            install(space, {row->start, row->end}, row->handler);
            hand_over_base(space.cpu, *row);
        }
    };
    install_rows(map.rows8);
    install_rows(map.rows16);
    install_rows(map.rows32);
    space.rebuild();
}

int decoded_port_bits(const CpuSlot& slot) {
    if (slot.port_address_bits) return slot.port_address_bits;
    const bool z80_family = slot.cpu_type == CPU_Z80 || slot.cpu_type == CPU_Z180;
    return z80_family && !(slot.flags & CPU_16BIT_PORT) ? 8 : port_bits;
}

void set_up_cpu(int cpu, const CpuSlot& slot) {
    const CpuBus& bus = cpunum_interface(cpu).bus;
    const int address_bits = slot.address_bits ? slot.address_bits : bus.address_bits;

    CpuMemory& owner = memory.cpus[cpu];
    owner.sparse = bus.address_bits > sparse_above_bits;
    owner.read.create(cpu, READ, false, address_bits, bus.databus_width);
    owner.write.create(cpu, WRITE, false, address_bits, bus.databus_width);
    owner.port_read.create(cpu, READ, true, decoded_port_bits(slot), bus.databus_width);
    owner.port_write.create(cpu, WRITE, true, decoded_port_bits(slot), bus.databus_width);
    owner.bus = {owner.read.table, owner.write.table, owner.port_read.table, owner.port_write.table};

    allocate_sparse_blocks(cpu, slot);
    install_map(owner.read, slot.read_map);
    install_map(owner.write, slot.write_map);
    install_map(owner.port_read, slot.port_read_map);
    install_map(owner.port_write, slot.port_write_map);
}

template <typename Word>
std::span<Word> install_now(const char* caller, int cpu, AddressSpace CpuMemory::*which, Extent extent,
                            AnyHandler handler) {
    AddressSpace& space = memory.cpus.at(cpu).*which;
    if (space.table.data_bits != 8 * sizeof(Word))
        fatal_error("fatal: %s called on %d-bit cpu\n", caller, space.table.data_bits);
    if (needs_memory(handler.number) && !space.table.is_port) back_with_memory(cpu, extent);
    if (install(space, extent, handler)) space.rebuild();
    return words_of<Word>(memory_behind(cpu, extent));
}

std::span<u8> direct_memory(const AddressSpace& space, Offset address) {
    if (space.ranges.empty()) return {};
    address &= space.table.address_mask;
    const MappedRange& range = range_at(space.table, address);
    return slice(std::span{range.memory, range.direct_bytes}, address - range.start);
}

} // namespace

constinit ActiveBus active_bus = no_bus;
Memory memory_system::memory;

void memory_init() {
    memory_shutdown();
    for (int cpu = 0; cpu < totalcpu; ++cpu) set_up_cpu(cpu, Machine->description->cpus[cpu]);
    register_memory_for_save();
}

void memory_shutdown() {
    active_bus = no_bus;
    forget_cached_pages();
    switch_cached_pages(-1);
    reset_banks();
    memory = {};
}

void memory_set_context(int cpu) { set_context(cpu); }

void memory_regions_changed() {
    for (CpuMemory& owner : memory.cpus) {
        if (owner.read.ranges.empty()) continue;
        owner.read.rebuild();
        owner.write.rebuild();
    }
}

std::span<u8> install_mem_read_handler(int cpu, Offset start, Offset end, Reader<u8> handler) {
    return install_now<u8>(__func__, cpu, &CpuMemory::read, {start, end}, handler);
}
std::span<u8> install_mem_write_handler(int cpu, Offset start, Offset end, Writer<u8> handler) {
    return install_now<u8>(__func__, cpu, &CpuMemory::write, {start, end}, handler);
}
std::span<u16> install_mem_read16_handler(int cpu, Offset start, Offset end, Reader<u16> handler) {
    return install_now<u16>(__func__, cpu, &CpuMemory::read, {start, end}, handler);
}
std::span<u16> install_mem_write16_handler(int cpu, Offset start, Offset end, Writer<u16> handler) {
    return install_now<u16>(__func__, cpu, &CpuMemory::write, {start, end}, handler);
}
std::span<u32> install_mem_read32_handler(int cpu, Offset start, Offset end, Reader<u32> handler) {
    return install_now<u32>(__func__, cpu, &CpuMemory::read, {start, end}, handler);
}
std::span<u32> install_mem_write32_handler(int cpu, Offset start, Offset end, Writer<u32> handler) {
    return install_now<u32>(__func__, cpu, &CpuMemory::write, {start, end}, handler);
}
void install_port_read_handler(int cpu, Offset start, Offset end, Reader<u8> handler) {
    install_now<u8>(__func__, cpu, &CpuMemory::port_read, {start, end}, handler);
}
void install_port_write_handler(int cpu, Offset start, Offset end, Writer<u8> handler) {
    install_now<u8>(__func__, cpu, &CpuMemory::port_write, {start, end}, handler);
}
void install_port_read16_handler(int cpu, Offset start, Offset end, Reader<u16> handler) {
    install_now<u16>(__func__, cpu, &CpuMemory::port_read, {start, end}, handler);
}
void install_port_write16_handler(int cpu, Offset start, Offset end, Writer<u16> handler) {
    install_now<u16>(__func__, cpu, &CpuMemory::port_write, {start, end}, handler);
}
void install_port_read32_handler(int cpu, Offset start, Offset end, Reader<u32> handler) {
    install_now<u32>(__func__, cpu, &CpuMemory::port_read, {start, end}, handler);
}
void install_port_write32_handler(int cpu, Offset start, Offset end, Writer<u32> handler) {
    install_now<u32>(__func__, cpu, &CpuMemory::port_write, {start, end}, handler);
}

void memory_set_unmap_value(u32 value) { memory.unmap_value = value; }

std::span<u8> memory_find_base(int cpu, Offset address) {
    if (cpu < 0 || cpu >= MAX_CPU) return {};
    const std::span<u8> region = memory_region(cpu_region(cpu));
    if (address < region.size()) return region.subspan(address);
    for (ExtraBlock& block : memory.cpus[cpu].extra_blocks)
        if (Offset(address - block.start) < block.bytes.size()) return slice(block.bytes, address - block.start);
    return {};
}

std::span<u8> memory_get_read_ptr(int cpu, Offset address) { return direct_memory(memory.cpus.at(cpu).read, address); }
std::span<u8> memory_get_write_ptr(int cpu, Offset address) {
    return direct_memory(memory.cpus.at(cpu).write, address);
}
