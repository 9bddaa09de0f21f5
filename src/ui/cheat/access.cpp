// How cheats reach emulated memory.
#include "ui/cheat/access.h"

#include "base/spans.h"
#include "core/cpu.h"
#include "core/cpu_interface.h"
#include "core/machine.h"

namespace cheat {
namespace {

bool has_cpu(int cpu) { return cpu < totalcpu; }

// How far byte number `byte` of a value is shifted. `swapped` reverses the CPU's own order: for
// two bytes on a big-endian CPU, byte 0 is shifted by 8, or by 0 when swapped.
int byte_shift(int byte, int bytes, const MemoryInfo& info, bool swapped) {
    return 8 * (info.big_endian != swapped ? bytes - 1 - byte : byte);
}

/// Wide big-endian memory is held as host words.
u64 host_offset(u64 offset, const MemoryInfo& info) {
    // Flips the offset within its word: 16-bit memory turns 0 into 1, 32-bit memory turns 5 into
    // 6, and 8-bit memory changes nothing.
    return info.big_endian ? offset ^ (info.data_bits / 8 - 1) : offset;
}

// Each byte is checked after host_offset, as the last one need not have the highest index: in a
// 3-byte buffer of big-endian 16-bit words, offset 2 lands at 3 and fails. An empty buffer holds
// no byte.
bool fits(std::span<const u8> buffer, u64 offset, int bytes, const MemoryInfo& info) {
    for (int byte = 0; byte < bytes; ++byte)
        if (host_offset(offset + byte, info) >= buffer.size()) return false;
    return true;
}

RegionCode region_of(const CheatAction& action) { return cpu_region(static_cast<int>(action[PARAMETER])); }

MemoryInfo region_info(RegionCode code) {
    // The CPU regions are numbered in a row, so the distance from REGION_CPU1 is the CPU's number.
    if (code <= REGION_CPU8) return cpu_info(code - REGION_CPU1);
    for (const RomModule& entry : Machine->driver->rom_list) {
        if (entry.type != ROM_REGION || entry.region != code) continue;
        // The width flag is an exponent: 0 gives 8 bits, 1 gives 16 and 2 gives 32.
        return {8 << (entry.region_flags & ROMREGION_WIDTH_MASK), static_cast<int>(std::bit_width(entry.length)),
                (entry.region_flags & ROMREGION_BIG_ENDIAN) != 0};
    }
    return {};
}

// `offset` is as the emulated CPU counts, before host_offset. An empty buffer means that there is
// no memory to reach.
struct PlaceInBuffer {
    std::span<u8> buffer;
    u64 offset = 0;
};

/// The memory behind the `base` of the first row of the write map that holds the address. A map has a few rows, so
/// the walk is made at each access rather than kept with the action, and an action whose address is edited follows.
PlaceInBuffer LookupMappedMemory(int cpu, u32 address) {
    if (!has_cpu(cpu)) return {};
    std::optional<PlaceInBuffer> found;
    Machine->description->cpus[cpu].write_map.for_each([&](const auto& row) {
        // for_each visits every row, so `found` is what lets the first match win.
        if (found || address < row.start || address > row.end) return;
        const std::span<u8> memory = row.base ? bytes_of(*row.base) : std::span<u8>{};
        // A row without a `base` still counts as found, with an empty buffer, and hides later
        // rows. The sum is made in 64 bits so that a row over the full 32-bit range does not wrap
        // to length 0.
        found = {slice(memory, 0, u64{row.end - row.start} + 1), address - row.start};
    });
    return found.value_or(PlaceInBuffer{});
}

PlaceInBuffer buffer_of(const CheatAction& action) {
    if (action[LOCATION] == AT_REGION) return {memory_region(region_of(action)), action.address};
    if (action[LOCATION] == AT_MAPPED_MEMORY) return LookupMappedMemory(action[PARAMETER], action.address);
    return action.is_custom(CUSTOM_EEPROM) ? PlaceInBuffer{eeprom_data, action.address} : PlaceInBuffer{};
}

struct PlaceOnBus {
    int cpu;
    u32 address;
};

// Gives no value for places held in buffers. A pointer is read afresh at each call, so the address
// follows it: a pointer of 0x8000 with extended data 0x12 gives 0x8012.
std::optional<PlaceOnBus> bus_address_of(const CheatAction& action) {
    if (action[LOCATION] == AT_CPU) return PlaceOnBus{static_cast<int>(action[PARAMETER]), action.address};
    if (action[LOCATION] != AT_POINTER) return std::nullopt;
    const int cpu = action[POINTER_CPU];
    const u32 pointer = ReadCPUValue(cpu, action.address, action[POINTER_BYTES_LESS_ONE] + 1, action[SWAPPED]);
    return PlaceOnBus{cpu, pointer + action.extended_data};
}

} // namespace

MemoryInfo cpu_info(int cpu) {
    if (!has_cpu(cpu)) return {};
    const CpuCoreInterface& core = cpunum_interface(cpu);
    return {core.bus.databus_width, core.address_bits, core.bus.endianess == std::endian::big};
}

MemoryInfo memory_info(const CheatAction& action) {
    switch (action[LOCATION]) {
    case AT_CPU:
    case AT_MAPPED_MEMORY: return cpu_info(action[PARAMETER]);
    case AT_POINTER: return cpu_info(action[POINTER_CPU]);
    case AT_REGION: return region_info(region_of(action));
    default: return {.big_endian = true}; // the EEPROM's words
    }
}

// Goes through the CPU's bus byte by byte, so no host_offset is applied. Bytes 12 34 read as
// 0x1234 on a big-endian CPU and as 0x3412 when swapped. A CPU that does not exist reads as 0.
u32 ReadCPUValue(int cpu, u32 address, int bytes, bool swapped) {
    const MemoryInfo info = cpu_info(cpu);
    u32 value = 0;
    for (int byte = 0; byte < bytes && has_cpu(cpu); ++byte)
        value |= u32{cpunum_read_byte(cpu, address + byte)} << byte_shift(byte, bytes, info, swapped);
    return value;
}

// The mirror of ReadCPUValue: the same shifts, with each write keeping only the low 8 bits of the
// shifted value.
void DoCPUWrite(u32 value, int cpu, u32 address, int bytes, bool swapped) {
    const MemoryInfo info = cpu_info(cpu);
    for (int byte = 0; byte < bytes && has_cpu(cpu); ++byte)
        cpunum_write_byte(cpu, address + byte, value >> byte_shift(byte, bytes, info, swapped));
}

// All or nothing: if one byte lies outside the buffer, the result is 0 rather than part of a
// value.
u32 ReadBufferValue(std::span<const u8> buffer, u64 offset, int bytes, const MemoryInfo& info, bool swapped) {
    if (!fits(buffer, offset, bytes, info)) return 0;
    u32 value = 0;
    for (int byte = 0; byte < bytes; ++byte)
        value |= u32{buffer[host_offset(offset + byte, info)]} << byte_shift(byte, bytes, info, swapped);
    return value;
}

// The bus is tried first; only a place that has no bus address is looked up as a buffer.
u32 ReadActionValue(const CheatAction& action) {
    if (const auto place = bus_address_of(action))
        return ReadCPUValue(place->cpu, place->address, action.bytes(), action[SWAPPED]);
    const auto [buffer, offset] = buffer_of(action);
    return ReadBufferValue(buffer, offset, action.bytes(), memory_info(action), action[SWAPPED]);
}

void WriteActionValue(const CheatAction& action, u32 value) {
    const int bytes = action.bytes();
    if (const auto place = bus_address_of(action))
        return DoCPUWrite(value, place->cpu, place->address, bytes, action[SWAPPED]);

    const auto [buffer, offset] = buffer_of(action);
    const MemoryInfo info = memory_info(action);
    // Checked before the first byte is stored, so a value that runs over the end leaves the memory
    // untouched.
    if (!fits(buffer, offset, bytes, info)) return;
    for (int byte = 0; byte < bytes; ++byte)
        buffer[host_offset(offset + byte, info)] = value >> byte_shift(byte, bytes, info, action[SWAPPED]);
}

} // namespace cheat
