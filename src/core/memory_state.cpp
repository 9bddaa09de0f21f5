// Finds the emulated memory that a save state has to hold.
#include "base/spans.h"
#include "base/text.h"
#include "core/address_space.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/state.h"

#include <set>

using namespace memory_system;

namespace {

// The starts and ends of the rows in a CPU's read and write maps cut its address space into pieces
// that are saved or left out as a whole. Neighbouring saved pieces are joined into runs, each
// registered block by block from the host memory behind it. Banks are gathered by number over all
// CPUs and registered once each at the end.
struct Row {
    Offset start, end;
    HandlerNumber number;
    bool is_ram;
};

template <typename Map> std::vector<Row> rows_of(const Map& map) {
    std::vector<Row> rows;
    map.for_each([&](const auto& row) {
        const HandlerNumber number = row.handler.number;
        bool is_ram = number == HANDLER_RAM || number == HANDLER_RAM_MIRRORED;
        // A routine's row counts as RAM when it has a base; the requires test lets rows without
        // that member through the same template.
        if constexpr (requires { row.base; }) is_ram |= number == HANDLER_ROUTINE && row.base;
        rows.push_back({row.start, row.end, number, is_ram});
    });
    return rows;
}

void register_words(int cpu, const StateSection& section, const std::string& name, std::span<u8> bytes) {
    switch (cpunum_databus_width(cpu)) {
    case 8: section.add(name, bytes); break;
    case 16: section.add(name, words_of<u16>(bytes)); break;
    default: section.add(name, words_of<u32>(bytes)); break;
    }
}

/// From `start` up to but not including `limit`, an item for each block that it lies in.
void register_run(int cpu, u64 start, u64 limit) {
    while (start < limit) {
        const std::span<u8> bytes = slice(memory_find_base(cpu, start), 0, limit - start);
        // An empty block has to end the loop, since start moves on only by the size of the block.
        if (bytes.empty()) return;
        register_words(cpu, {"memory", cpu}, strprintf("%08x-%08x", u32(start), u32(start + bytes.size() - 1)), bytes);
        start += bytes.size();
    }
}

/// An address is saved when it is RAM in either direction. On a small space, so is what no row claims.
void register_ram(int cpu, const std::array<std::vector<Row>, 2>& maps) {
    const CpuMemory& owner = memory.cpus[cpu];
    const u64 space_size = u64{owner.read.table.address_mask} + 1;
    const u64 unclaimed_limit = owner.sparse ? 0 : std::min<u64>(space_size, memory_region_length(cpu_region(cpu)));

    const auto is_ram = [&](const std::vector<Row>& rows, u64 address) {
        // The first row that holds the address decides, so it hides later rows that overlap it.
        for (const Row& row : rows)
            if (address >= row.start && address <= row.end) return row.is_ram;
        return address < unclaimed_limit;
    };

    std::set<u64> edges = {0, unclaimed_limit};
    // The sum is 64 bits wide, as a row ending at 0xffffffff would otherwise wrap to 0.
    for (const auto& rows : maps)
        for (const Row& row : rows) edges.insert({row.start, u64{row.end} + 1});

    u64 run_start = 0;
    bool in_run = false;
    // The answer at an edge holds up to the next. With RAM at 0-0x7ff and an unclaimed limit of 0,
    // a run opens at 0 and is registered at 0x800. The last edge lies past every row and not below
    // the unclaimed limit, so no run stays open.
    for (const u64 edge : edges) {
        const bool saved = is_ram(maps[READ], edge) || is_ram(maps[WRITE], edge);
        if (saved && !in_run) run_start = edge;
        if (!saved && in_run) register_run(cpu, run_start, edge);
        in_run = saved;
    }
}

} // namespace

void memory_system::register_memory_for_save() {
    struct BankUse {
        u64 size = 0;
        int cpu = 0;
    };
    std::array<BankUse, MAX_BANKS + 1> uses;

    for (int cpu = 0; cpu < totalcpu; ++cpu) {
        const CpuSlot& slot = Machine->description->cpus[cpu];
        const std::array maps = {rows_of(slot.read_map), rows_of(slot.write_map)};
        register_ram(cpu, maps);
        // Rows of 0x1000 and 0x4000 bytes on one bank give 0x4000; the last CPU to map it sets the
        // word width.
        for (const auto& rows : maps)
            for (const Row& row : rows)
                if (is_bank(row.number))
                    uses[row.number] = {std::max(uses[row.number].size, u64{row.end - row.start} + 1), cpu};
    }
    for (int bank = 1; bank <= MAX_BANKS; ++bank)
        if (const auto [size, cpu] = uses[bank]; size)
            register_words(cpu, {"bank", bank}, "ram", slice(cpu_bankbase(bank), 0, size));
}
