// Watches: live values of emulated memory, written over the picture.
#pragma once

#include "ui/cheat/records.h"
#include "ui/cheat/sizes.h"

namespace cheat {

enum WatchLabel : int { LABEL_NONE, LABEL_ADDRESS, LABEL_STRING };
enum WatchFormat : int { FORMAT_HEX, FORMAT_DECIMAL, FORMAT_BINARY, FORMAT_ASCII };

inline constexpr const char* kWatchLabelStringList[] = {"None", "Address", "String"};
inline constexpr const char* kWatchDisplayTypeStringList[] = {"Hex", "Decimal", "Binary", "ASCII"};

struct WatchRecord {
    u32 address = 0;
    int cpu = 0;
    int element_count = 0; ///< 0 in a free slot
    int element_size = SIZE_BYTE;
    int label_type = LABEL_NONE;
    int display_type = FORMAT_HEX;
    int skip = 0;              ///< bytes after each element
    int elements_per_line = 0; ///< 0 for all on one
    int add_value = 0;
    int address_shift = 0; ///< only for showing and editing the address
    int data_shift = 0;
    u32 xor_value = 0;
    int x = 0, y = 0;
    int cheat_id = 0; ///< of the cheat that it comes and goes with
    std::string label;

    const ValueSize& size() const { return value_sizes[element_size]; }
};

inline std::vector<WatchRecord> watches;

/// Twenty free slots, each a line below the one before.
void reset_watches();
void insert_watch_slot(int index);

/// A single value, in the first free slot.
WatchRecord& add_watch(int cpu, u32 address, int element_size);

/// Nothing for an action that is not on a CPU's bus.
void WatchFromAction(const CheatAction& action, const CheatRecord* cheat = nullptr);
void DeleteCheatWatches(const CheatRecord& cheat);

/// Adds a cheat that keeps the watched value as it is now.
void MakeCheatFromWatch(const WatchRecord& watch);

/// The cheat that brings the watch back.
CheatRecord MakeWatchCheat(const WatchRecord& watch);

} // namespace cheat
