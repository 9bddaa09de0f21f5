// The machine's regions, by code.
//
// A machine is meant to keep its regions in 32 slots, addressed by slot number or found by code, each made uncleared,
// a second region of a code taking a slot of its own behind the first, which lookups then keep finding, and a region
// that finds no free slot refused. Here a region is held under its code alone: the codes of ROM lists are all the
// names a region has, a second region of a code replaces the first in place, so that what is looked up is what was
// made last, and there is always room. A region is made all zeros, long or short, so that a run never starts from
// what that memory last held.
#include "core/regions.h"

#include "base/text.h"
#include "core/memory.h"

#include <algorithm>

namespace {

struct MemoryRegion {
    std::vector<u8> bytes;
    u32 flags = 0;
};

struct {
    std::array<MemoryRegion, 256> by_code;
    std::vector<std::vector<u8>> retired;
} regions;

void replace(RegionCode code, MemoryRegion fresh) {
    MemoryRegion& region = regions.by_code[code];
    if (!region.bytes.empty()) regions.retired.push_back(std::move(region.bytes));
    region = std::move(fresh);
    if (code >= REGION_CPU1 && code <= REGION_CPU8) memory_regions_changed();
}

} // namespace

std::string region_name(RegionCode code) {
    if (code >= REGION_DISKS) return "disks";
    if (code >= REGION_USER1) return strprintf("user%d", code - REGION_USER1 + 1);
    if (code >= REGION_SOUND1) return strprintf("sound%d", code - REGION_SOUND1 + 1);
    if (code >= REGION_PROMS) return "proms";
    if (code >= REGION_GFX1) return strprintf("gfx%d", code - REGION_GFX1 + 1);
    return code >= REGION_CPU1 ? strprintf("cpu%d", code - REGION_CPU1 + 1) : "";
}

std::span<u8> memory_region(RegionCode code) { return regions.by_code[code].bytes; }

std::span<u8> new_memory_region(RegionCode code, u32 length, u32 flags) {
    MemoryRegion& region = regions.by_code[code];
    if (region.bytes.size() == length)
        // One block: a range's fill would check each byte under the address sanitizer.
        std::fill(region.bytes.begin(), region.bytes.end(), u8{0});
    else
        replace(code, {std::vector<u8>(length)});
    region.flags = flags;
    return region.bytes;
}

void free_memory_region(RegionCode code) { replace(code, {}); }

void free_retired_regions() { regions.retired = {}; }

// A region that is put away once the machine has started is kept as it was among the retired ones, not overwritten
// with random bytes: a driver that still read it would see the old contents rather than garbage, but never freed
// memory.
void dispose_memory_regions() {
    for (int code = REGION_CPU1; code <= REGION_DISKS; ++code)
        if (regions.by_code[code].flags & ROMREGION_DISPOSE) free_memory_region(static_cast<RegionCode>(code));
}

void free_memory_regions() { regions = {}; }
