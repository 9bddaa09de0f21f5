// The memory search, which finds a program's variables by narrowing down the addresses that behave as described.
#pragma once

#include "ui/cheat/sizes.h"

#include <string>
#include <vector>

namespace cheat {

enum Operand : int { CURRENT_DATA, PREVIOUS_DATA, FIRST_DATA, GIVEN_VALUE };
enum Comparison : int { LESS, GREATER, EQUAL, LESS_OR_EQUAL, GREATER_OR_EQUAL, NOT_EQUAL, INCREASED_BY_VALUE, NEAR_TO };
enum SearchSpeed : int { SPEED_FAST, SPEED_MEDIUM, SPEED_SLOW, SPEED_VERY_SLOW, SPEED_ALL_MEMORY };

/// What a pass changes.
struct AreaResults {
    std::vector<u8> previous; ///< the memory as it was last seen
    std::vector<u8> status;   ///< not 0 for a candidate; in a bit search, the bits that are
    u32 count = 0;
};

/// The buffers are empty while it is disabled.
struct SearchArea {
    std::string name;
    u32 address = 0;
    u64 length = 0;
    bool enabled = false;
    std::vector<u8> first; ///< the memory as it was when the search began
    AreaResults results, backup;
};

struct SearchRecord {
    std::vector<SearchArea> areas;
    std::string name;
    int cpu = 0;
    int speed = SPEED_MEDIUM;
    bool backup_valid = false;

    int size_index = SIZE_BYTE;
    bool swap = false, sign = false;
    int lhs = CURRENT_DATA, rhs = CURRENT_DATA;
    int comparison = EQUAL;
    u32 value = 0;

    // What the classic dialog was last told.
    u32 lives = 0, timer_delta = 0;
    int energy_choice = 0, status_choice = 0, slow_choice = 0;

    const ValueSize& size() const { return value_sizes[size_index]; }
    u32 result_count() const;
};

struct Searches {
    std::vector<SearchRecord> list;
    int current = 0;
};

inline Searches searches;

/// One search, ready to start.
void reset_searches();
SearchRecord& current_search();

/// For the search's CPU and speed, with fresh buffers.
void BuildSearchAreas(SearchRecord& search);

/// Forgets all results.
void AllocateSearchBuffers(SearchRecord& search);

void StartNewSearch(SearchRecord& search);
void RunSearchPass(SearchRecord& search);
void StoreCurrentMemory(SearchRecord& search);
void SaveSearchBackup(SearchRecord& search);

/// False when there is no backup.
bool RestoreSearchResults(SearchRecord& search);

u32 read_operand(const SearchRecord& search, const SearchArea& area, int operand, u32 offset);

/// The offsets of up to `limit` candidates, after the first `skip`.
std::vector<u32> find_results(const SearchRecord& search, const SearchArea& area, u64 skip, u32 limit);

void remove_result(const SearchRecord& search, SearchArea& area, u32 offset);
void remove_all_results(SearchArea& area);

void MakeCheatFromResult(const SearchRecord& search, const SearchArea& area, u32 offset);
void MakeCheatFromFirstResult(const SearchRecord& search);
void MakeWatchFromResult(const SearchRecord& search, const SearchArea& area, u32 offset);

} // namespace cheat
