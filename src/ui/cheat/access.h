// How cheats reach emulated memory. What is not there reads as 0 and cannot be written.
#pragma once

#include "ui/cheat/records.h"

#include <span>

namespace cheat {

struct MemoryInfo {
    int data_bits = 8;
    int address_bits = 32;
    bool big_endian = false;

    int address_digits() const { return (address_bits + 3) / 4; }
    u32 address_mask() const { return low_mask(address_bits); }
};

/// For a CPU that the machine lacks, one with 32 address bits.
MemoryInfo cpu_info(int cpu);

/// Of the memory that the action's address lies in.
MemoryInfo memory_info(const CheatAction& action);

inline std::span<u8> eeprom_data;

// Values are 1 to 4 bytes in the memory's own order, or `swapped` in the other.
u32 ReadCPUValue(int cpu, u32 address, int bytes, bool swapped = false);
void DoCPUWrite(u32 value, int cpu, u32 address, int bytes, bool swapped = false);
u32 ReadBufferValue(std::span<const u8> buffer, u64 offset, int bytes, const MemoryInfo& info, bool swapped);

u32 ReadActionValue(const CheatAction& action);
void WriteActionValue(const CheatAction& action, u32 value);

/// Right for a positive shift, else left.
constexpr u32 ShiftValue(u32 value, int shift) { return shift > 0 ? value >> shift : value << -shift; }

} // namespace cheat
