// The named blocks of memory that hold a machine's ROMs and its CPUs' RAM.
#pragma once

#include "base/types.h"

#include <span>
#include <string>

// clang-format off
enum RegionCode : u8 {
    REGION_NONE,
    REGION_CPU1 = 0x81, REGION_CPU2, REGION_CPU3, REGION_CPU4, REGION_CPU5, REGION_CPU6, REGION_CPU7, REGION_CPU8,
    REGION_GFX1, REGION_GFX2, REGION_GFX3, REGION_GFX4, REGION_GFX5, REGION_GFX6, REGION_GFX7, REGION_GFX8,
    REGION_PROMS,
    REGION_SOUND1, REGION_SOUND2, REGION_SOUND3, REGION_SOUND4,
    REGION_SOUND5, REGION_SOUND6, REGION_SOUND7, REGION_SOUND8,
    REGION_USER1, REGION_USER2, REGION_USER3, REGION_USER4, REGION_USER5, REGION_USER6, REGION_USER7, REGION_USER8,
    REGION_DISKS,
};
// clang-format on

constexpr RegionCode cpu_region(int cpu) { return static_cast<RegionCode>(REGION_CPU1 + cpu); }

/// "cpu1", "proms", "user8", ...
std::string region_name(RegionCode code);

enum RegionFlag : u32 {
    ROMREGION_16BIT = 0x00001,
    ROMREGION_32BIT = 0x00002,
    ROMREGION_64BIT = 0x00003,
    ROMREGION_WIDTH_MASK = 0x00003,
    ROMREGION_BIG_ENDIAN = 0x00004,
    ROMREGION_INVERT = 0x00008,
    ROMREGION_DISPOSE = 0x00010,    ///< freed once the machine has started
    ROMREGION_SOUND_ONLY = 0x00020, ///< not made when sound is off
    ROMREGION_DISK = 0x10000,       ///< its files are compressed hard disks
};

/// Empty when the machine has no such region.
std::span<u8> memory_region(RegionCode code);
inline u32 memory_region_length(RegionCode code) { return static_cast<u32>(memory_region(code).size()); }

/// Makes a region of zeros, in place of any with the same code. A CPU's RAM and ROM follow its new region.
std::span<u8> new_memory_region(RegionCode code, u32 length, u32 flags = 0);

/// The memory of a region that is freed or replaced stays valid until the run ends, for what still points into it.
void free_memory_region(RegionCode code);

/// Frees what the regions freed or replaced so far have kept valid, for a point at which nothing that points into them
/// is used before it is set again: a machine that has stopped and will start again from its regions as they are.
void free_retired_regions();

/// Frees the regions marked `ROMREGION_DISPOSE`.
void dispose_memory_regions();

/// At the end of a run.
void free_memory_regions();
