// The Saturn's three processors and their memories.
#pragma once

#include "base/spans.h"
#include "core/memory_map.h"
#include "core/regions.h"

namespace saturn {

enum Processor { MASTER_SH2, SLAVE_SH2, SOUND_CPU };

constexpr int SH2_CLOCK = 28'636'400;

/// A memory that lies in the first SH-2's region.
struct Area {
    u32 offset, size;

    std::span<u8> bytes() const { return slice(memory_region(REGION_CPU1), offset, size); }
    std::span<u32> longs() const { return words_of<u32>(bytes()); }
};

constexpr Area PROGRAM_ROM = {0x000000, 512_KiB};
constexpr Area LOW_WORK_RAM = {0x080000, 1_MiB};
constexpr Area HIGH_WORK_RAM = {0x180000, 1_MiB};
constexpr Area VDP1_RAM = {0x280000, 512_KiB};
constexpr Area VDP2_RAM = {0x300000, 512_KiB};
constexpr Area FRAME_BUFFER = {0x380000, 256_KiB};
constexpr Area COLOR_RAM = {0x400000, 4_KiB};
constexpr Area BACKUP_RAM = {0x401000, 64_KiB};

/// What is read from a device that is not emulated.
constexpr u32 NO_DEVICE = 0xA5A5A5A5;

extern const ReadMap sh2_read_map, sound_read_map;
extern const WriteMap sh2_write_map, sound_write_map;

/// Once a run.
void init_saturn();
void machine_init_saturn();

} // namespace saturn
