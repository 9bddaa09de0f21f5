// Cheats: lists of actions on memory, each described by the type word that the database holds too.
#pragma once

#include "base/bits.h"
#include "host/control_codes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace cheat {

struct Field {
    int position, width;

    constexpr u32 of(u32 word) const { return bits(word, position, width); }

    /// A value too large for the field wraps around in it.
    constexpr void set(u32& word, u32 value) const {
        const u32 mask = low_mask(width) << position;
        word = (word & ~mask) | (value << position & mask);
    }
};

// The type word.
constexpr Field ONE_SHOT{0, 1};
constexpr Field KIND{1, 2};
constexpr Field OPERATION{3, 2}, OPERATION_HIGH{19, 1};
constexpr Field DELAY{5, 3}; ///< in seconds, or the decrement to ignore
constexpr Field WATCH_FORMAT{5, 2}, WATCH_LABEL{7, 1};
constexpr Field USER_SELECT{8, 1}, SHOWN_PLUS_ONE{9, 1}, MINIMUM{10, 1}, BCD{11, 1};
constexpr Field PREFILL{12, 2};
constexpr Field COMMAND{14, 1}, LINK{16, 1}, COPY_PREVIOUS{17, 1};
constexpr Field INVERSE{18, 1}; ///< subtract or clear, instead of add or set
constexpr Field BYTES_LESS_ONE{20, 2}, SWAPPED{22, 1}, RESTORE{23, 1};
constexpr Field PARAMETER{24, 5}; ///< the CPU, region or custom kind
constexpr Field POINTER_BYTES_LESS_ONE{24, 2}, POINTER_CPU{26, 3};
constexpr Field LOCATION{29, 3};

// A watch's data and extended data, and a range's extended data.
constexpr Field WATCH_COUNT_LESS_ONE{0, 8}, WATCH_SKIP{8, 8}, WATCH_PER_LINE{16, 8}, WATCH_ADD{24, 8};
constexpr Field WATCH_Y{0, 16}, WATCH_X{16, 16};
constexpr Field RANGE_MAXIMUM{0, 8}, RANGE_MINIMUM{8, 8};

constexpr u32 ALL_BITS = 0xFFFFFFFF;

enum Kind : u32 { KIND_NORMAL, KIND_WAIT, KIND_IGNORE_DECREMENT, KIND_WATCH };
enum Operation : u32 { OP_WRITE, OP_ADD, OP_FORCE_RANGE, OP_SET_BITS, OP_NULL = 7 };
enum Location : u32 { AT_CPU, AT_REGION, AT_MAPPED_MEMORY, AT_CUSTOM, AT_POINTER };
enum Custom : u32 { CUSTOM_COMMENT, CUSTOM_EEPROM, CUSTOM_SELECT, CUSTOM_SET_KEY, CUSTOM_ENABLE, CUSTOM_CLOCK_SCALE };

/// How far an action has come since its cheat was switched on.
struct Progress {
    bool change_seen = false, done = false;
    bool prefill_written = false, prefill_finished = false;
};

struct CheatAction {
    u32 type = 0;
    u32 address = 0;
    u32 data = 0;
    u32 extended_data = 0; ///< the mask, boundary, range, pointer offset or watch position
    u32 file_data = 0;     ///< `data` as it is saved; the user's choice does not change it
    std::string label;     ///< of one choice of a select cheat

    Progress progress;
    int frame_timer = 0;
    u32 last_value = 0;
    bool can_restore = false;

    u32 operator[](Field field) const { return field.of(type); }
    void set(Field field, u32 value) { field.set(type, value); }

    u32 operation() const { return OPERATION.of(type) | OPERATION_HIGH.of(type) << OPERATION.width; }
    int bytes() const { return static_cast<int>(BYTES_LESS_ONE.of(type)) + 1; }
    bool is_custom(Custom custom) const { return LOCATION.of(type) == AT_CUSTOM && PARAMETER.of(type) == custom; }
};

struct CheatRecord {
    std::string name, comment;
    std::vector<CheatAction> actions = {{}}; ///< never empty
    std::optional<ControlCode> activation_key;
    int selection = 0; ///< the chosen action of a select cheat; 0 for none
    bool active = false;
    bool key_held = false;
    bool changed = true; ///< since it was loaded or saved
    int id = ++last_id;  ///< by which watches know their cheat, wherever it moves in the list

    /// Its first action is only a heading, and the others are choices.
    bool is_select() const { return actions[0].is_custom(CUSTOM_SELECT); }
    bool has_selection() const { return selection > 0 && selection < std::ssize(actions); }

    bool is_one_shot() const {
        return std::ranges::all_of(actions, [](const CheatAction& action) { return action[ONE_SHOT]; });
    }
    bool is_comment() const {
        return std::ranges::all_of(actions, [](const CheatAction& action) { return action.is_custom(CUSTOM_COMMENT); });
    }
    bool asks_for_value() const {
        return std::ranges::any_of(actions, [](const CheatAction& action) { return action[USER_SELECT]; });
    }

    static inline int last_id = 0;
};

struct CheatState {
    std::vector<CheatRecord> list;
    bool cheats_disabled = false, watches_disabled = false;

    bool advanced_search = false;
    bool show_search_labels = true;
    bool auto_save = false;
};

inline CheatState cheats;

/// Adds a cheat that keeps `value` at an address.
void append_write_cheat(int cpu, u32 address, int bytes, u32 value, int digits);

void EnableCheat(CheatRecord& cheat);
void DisableCheat(CheatRecord& cheat);

/// Also takes the cheat's watches off the screen.
void RemoveCheat(int index);

} // namespace cheat
