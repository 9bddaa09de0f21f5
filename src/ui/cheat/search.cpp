// The memory search.
#include "ui/cheat/search.h"

#include "base/text.h"
#include "core/machine.h"
#include "ui/cheat/access.h"
#include "ui/cheat/watches.h"

#include <utility>

namespace cheat {
namespace {

/// An area is held five times over; larger ones cannot be enabled. The machine disables an area only when its copies
/// cannot be had. A row of a 32-bit processor's map may span gigabytes, whose copies a host that promises memory it
/// has not got would hand out, and the first search would then read and copy all of it; here such an area is disabled
/// as one whose copies failed.
constexpr u64 LARGEST_AREA = 32_MiB;
constexpr Offset SH2_WORK_RAM = 0x06000000;

// SPEED_ALL_MEMORY is handled by BuildSearchAreas and does not come here. At SPEED_FAST a machine
// whose first CPU is an SH2 is judged by CPU and start address alone, whatever the handler.
bool worth_searching(const SearchRecord& search, HandlerNumber handler, bool has_base, Offset start) {
    const bool writable = handler != HANDLER_NOP && handler != HANDLER_ROM;
    switch (search.speed) {
    case SPEED_FAST:
        if (Machine->description->cpus[0].cpu_type == CPU_SH2) return search.cpu == 0 && start == SH2_WORK_RAM;
        return handler == HANDLER_RAM && !has_base;
    case SPEED_MEDIUM: return handler == HANDLER_RAM || is_bank(handler);
    case SPEED_SLOW: return writable && (handler != HANDLER_ROUTINE || has_base);
    default: return writable;
    }
}

std::string handler_name(HandlerNumber handler) {
    switch (handler) {
    case HANDLER_RAM: return "RAM   ";
    case HANDLER_ROM: return "ROM   ";
    case HANDLER_RAM_MIRRORED: return "RAMROM";
    case HANDLER_NOP: return "NOP   ";
    default: return is_bank(handler) ? strprintf("BANK%.2d", handler) : "CUSTOM";
    }
}

// `end` is inclusive. The sum is widened to 64 bits first, so 0 to FFFFFFFF gives a length of
// 100000000 hex instead of wrapping to 0, and AllocateSearchBuffers can still see that it is too
// large.
void add_area(SearchRecord& search, Offset start, Offset end, const std::string& label, bool enabled) {
    const int digits = cpu_info(search.cpu).address_digits();
    search.areas.push_back({.name = strprintf("%.*X-%.*X %s", digits, start, digits, end, label.c_str()),
                            .address = start,
                            .length = u64{end - start} + 1,
                            .enabled = enabled});
}

// The size of `copy` decides how much is read, so the empty buffers of a disabled area cost no
// reads. Bytes are stored in address order; read_operand applies the CPU's byte order later.
void copy_live_memory(const SearchRecord& search, const SearchArea& area, std::vector<u8>& copy) {
    for (u32 address = area.address; u8 & byte : copy) byte = ReadCPUValue(search.cpu, address++, 1);
}

/// Calls `visit` with the offset of each candidate until it returns false.
void for_each_candidate(const SearchRecord& search, const SearchArea& area, auto visit) {
    // Status is held per byte, so the size may change between passes: if a byte search left just
    // offset 5, a search of 4 bytes sees the element at offset 4 as a candidate. A tail shorter
    // than one element is skipped. `visit` may clear the element it is given, as elements do not
    // overlap.
    const std::vector<u8>& status = area.results.status;
    const u32 step = search.size().bytes;
    for (u32 offset = 0; offset + step <= status.size(); offset += step) {
        const bool candidate = std::any_of(&status[offset], &status[offset] + step, [](u8 bits) { return bits != 0; });
        if (candidate && !visit(offset)) return;
    }
}

bool holds(const SearchRecord& search, u32 lhs, u32 rhs) {
    const bool less = search.sign ? s32(lhs) < s32(rhs) : lhs < rhs;
    switch (search.comparison) {
    case LESS: return less;
    case GREATER: return !less && lhs != rhs;
    case EQUAL: return lhs == rhs;
    case LESS_OR_EQUAL: return less || lhs == rhs;
    case GREATER_OR_EQUAL: return !less;
    case NOT_EQUAL: return lhs != rhs;
    // The value is sign-extended even in an unsigned search, so a byte value of FF means one less:
    // 5 + FFFFFFFF wraps to 4.
    case INCREASED_BY_VALUE: return lhs == rhs + search.size().sign_extended(search.value);
    default: return lhs == rhs || lhs + 1 == rhs; // a count of lives often leaves out the one in play
    }
}

/// False when the element is a candidate no longer.
bool test_element(const SearchRecord& search, SearchArea& area, u32 offset) {
    const u32 lhs = read_operand(search, area, search.lhs, offset),
              rhs = read_operand(search, area, search.rhs, offset);
    u8* status = &area.results.status[offset];
    // The XOR has a 1 for each bit that differs. With 1010 before and 0010 now it is 1000: EQUAL
    // keeps the other bits and drops that one, NOT_EQUAL keeps just that one. Comparisons other
    // than EQUAL and NEAR_TO act as NOT_EQUAL. The element counts as a result while one of its
    // bits is left.
    if (search.size_index == SIZE_BIT) {
        const bool same = search.comparison == EQUAL || search.comparison == NEAR_TO;
        return *status &= same ? ~(lhs ^ rhs) : lhs ^ rhs;
    }
    const bool candidate = holds(search, lhs, rhs);
    if (!candidate) std::fill_n(status, search.size().bytes, 0);
    return candidate;
}

} // namespace

u32 SearchRecord::result_count() const {
    u32 count = 0;
    for (const SearchArea& area : areas) count += area.results.count;
    return count;
}

void reset_searches() {
    searches = {.list = {{}}};
    BuildSearchAreas(searches.list[0]);
}

// The list must hold at least one search, or the clamp has no valid range; search_list_keys
// refuses to delete the last one. The reference points into the vector, so adding or erasing
// searches ends its life.
SearchRecord& current_search() {
    searches.current = std::clamp<int>(searches.current, 0, searches.list.size() - 1);
    return searches.list[searches.current];
}

void BuildSearchAreas(SearchRecord& search) {
    search.comparison = EQUAL;
    search.areas.clear();
    if (search.speed == SPEED_ALL_MEMORY) {
        // One area spans the CPU's whole address space. With a mask of FFFFFF that is 16 MiB and
        // stays enabled; with FFFFFFFF it exceeds LARGEST_AREA, and AllocateSearchBuffers switches
        // it off.
        add_area(search, 0, cpu_info(search.cpu).address_mask(), strprintf("CPU%.2d ", search.cpu), true);
    } else if (search.cpu < std::ssize(Machine->description->cpus)) {
        Machine->description->cpus[search.cpu].write_map.for_each([&](const auto& row) {
            const HandlerNumber handler = row.handler.number;
            add_area(search, row.start, row.end, handler_name(handler),
                     worth_searching(search, handler, row.base, row.start));
        });
    }
    AllocateSearchBuffers(search);
}

void AllocateSearchBuffers(SearchRecord& search) {
    // The old backup must go too, as its buffers may differ in size from the new ones.
    search.backup_valid = false;
    for (SearchArea& area : search.areas) {
        area.enabled &= area.length <= LARGEST_AREA;
        area.first = std::vector<u8>(area.enabled ? area.length : 0);
        // `first` is all zeros here and serves twice: as the previous memory and as a status in
        // which nothing is a candidate.
        area.results = {area.first, area.first};
        area.backup = {};
    }
}

void StartNewSearch(SearchRecord& search) {
    for (SearchArea& area : search.areas) {
        copy_live_memory(search, area, area.first);
        // FF makes every byte, and in a bit search every bit, a candidate. The count stays 0 until
        // RunSearchPass counts what is left.
        area.results = {area.first, std::vector<u8>(area.first.size(), 0xFF)};
    }
}

// The count is rebuilt from 0 in elements of the current size, so it is right even if the size
// changed since the last pass.
void RunSearchPass(SearchRecord& search) {
    for (SearchArea& area : search.areas) {
        area.results.count = 0;
        for_each_candidate(search, area, [&](u32 offset) {
            area.results.count += test_element(search, area, offset);
            return true;
        });
    }
}

void StoreCurrentMemory(SearchRecord& search) {
    for (SearchArea& area : search.areas) copy_live_memory(search, area, area.results.previous);
}

void SaveSearchBackup(SearchRecord& search) {
    // `first` is left out because a pass does not change it.
    for (SearchArea& area : search.areas) area.backup = area.results;
    search.backup_valid = true;
}

bool RestoreSearchResults(SearchRecord& search) {
    // The exchange uses the backup up: a second restore without a new SaveSearchBackup returns
    // false.
    if (!std::exchange(search.backup_valid, false)) return false;
    for (SearchArea& area : search.areas) area.results = area.backup;
    return true;
}

u32 read_operand(const SearchRecord& search, const SearchArea& area, int operand, u32 offset) {
    const int bytes = search.size().bytes;
    // The copies hold raw bytes, so they are read in the CPU's byte order to match what
    // ReadCPUValue gives for live memory.
    const MemoryInfo copy_info = {.big_endian = cpu_info(search.cpu).big_endian};
    u32 value = search.value;
    if (operand == CURRENT_DATA)
        value = ReadCPUValue(search.cpu, area.address + offset, bytes, search.swap);
    else if (operand != GIVEN_VALUE)
        value = ReadBufferValue(operand == FIRST_DATA ? area.first : area.results.previous, offset, bytes, copy_info,
                                search.swap);
    else if (search.size_index == SIZE_BIT)
        value = value ? ALL_BITS : 0;
    // Both sides of a comparison come through here, so they are extended alike: a byte FF in
    // memory and a given FF both become FFFFFFFF and still match.
    return search.sign ? search.size().sign_extended(value) : value;
}

std::vector<u32> find_results(const SearchRecord& search, const SearchArea& area, u64 skip, u32 limit) {
    std::vector<u32> offsets;
    u64 seen = 0;
    for_each_candidate(search, area, [&](u32 offset) {
        // The offset is added before the limit is tested, so a limit of 0 would still yield one.
        // Callers pass at least 1.
        if (seen++ >= skip) offsets.push_back(offset);
        return offsets.size() < limit;
    });
    return offsets;
}

void remove_result(const SearchRecord& search, SearchArea& area, u32 offset) {
    std::fill_n(&area.results.status[offset], search.size().bytes, 0);
    // Right after StartNewSearch there are candidates while the count is 0; the test keeps it from
    // wrapping below 0.
    if (area.results.count > 0) --area.results.count;
}

void remove_all_results(SearchArea& area) {
    std::ranges::fill(area.results.status, 0);
    area.results.count = 0;
}

void MakeCheatFromResult(const SearchRecord& search, const SearchArea& area, u32 offset) {
    const int bytes = search.size().bytes;
    // The cheat gets the value from when the search began, not the current one.
    const u32 value = read_operand(search, area, FIRST_DATA, offset) & low_mask(8 * bytes);
    append_write_cheat(search.cpu, area.address + offset, bytes, value, search.size().hex_digits);
    // A search with "Swap" reads its values in the other byte order; the cheat writes in that order too, or it would
    // put the bytes of the value found back reversed. Its value is also kept to the size searched, as a signed search
    // extends it.
    cheats.list.back().actions[0].set(SWAPPED, search.swap && bytes > 1);
}

void MakeCheatFromFirstResult(const SearchRecord& search) {
    for (const SearchArea& area : search.areas) {
        // Areas are tried in order and the first candidate ends the search, so at most one cheat
        // is made.
        const std::vector<u32> first = find_results(search, area, 0, 1);
        if (area.results.count > 0 && !first.empty()) return MakeCheatFromResult(search, area, first[0]);
    }
}

void MakeWatchFromResult(const SearchRecord& search, const SearchArea& area, u32 offset) {
    // After a bit search the watch shows the whole byte that holds the bit.
    add_watch(search.cpu, area.address + offset, search.size_index == SIZE_BIT ? SIZE_BYTE : search.size_index);
}

} // namespace cheat
