// The table of control codes.
#include "input/codes.h"

#include "host/input.h"
#include "input/auto_repeat.h"

#include <algorithm>
#include <vector>

namespace {

/// The top four bits of a saved code.
enum SavedKind : u32 { SAVED_STANDARD = 1, SAVED_HOST_KEY, SAVED_HOST_JOYSTICK };
constexpr int SAVED_KIND_SHIFT = 28;
constexpr u32 SAVED_VALUE_MASK = 0x0FFFFFFF;

/// Mouse buttons count as joystick inputs.
enum class Device : u8 { KEYBOARD, JOYSTICK };

struct CodeTableEntry {
    const char* name = nullptr; ///< Null when the host does not list the input.
    u32 host_code = 0;
    Device device = Device::KEYBOARD;
    bool connected = false; ///< Whether there is a host code to ask about.
    // Set once the present press has been taken; cleared when a later poll finds the input up.
    bool consumed = false;
};

// A code is its index in the table: the standard codes fill the first STANDARD_CODE_COUNT places
// and inputs known only to the host are appended. Nothing is removed before the next reset, so a
// code handed out keeps its meaning. One repeat timer serves all codes.
struct CodeState {
    std::vector<CodeTableEntry> table;
    AutoRepeat repeat;
} state;

std::span<const HostInputEntry> host_list(Device device) {
    return device == Device::KEYBOARD ? osd_get_key_list() : osd_get_joy_list();
}

Device standard_device(ControlCode code) { return code < KEYBOARD_CODE_COUNT ? Device::KEYBOARD : Device::JOYSTICK; }

// CODE_NONE lies past the end and gives null. The pointer holds only until find_or_make_code
// appends, which may move the table.
CodeTableEntry* entry_of(ControlCode code) { return code < state.table.size() ? &state.table[code] : nullptr; }

bool is_down(const CodeTableEntry& entry) {
    // A standard code that the host lacks keeps host code 0, which could be a real input's number,
    // so the host is not asked.
    if (!entry.connected) return false;
    return entry.device == Device::KEYBOARD ? osd_is_key_pressed(entry.host_code) : osd_is_joy_pressed(entry.host_code);
}

void connect_standard_codes(Device device) {
    for (const HostInputEntry& input : host_list(device)) {
        CodeTableEntry* entry = entry_of(input.standard_code);
        // The first input listed for a standard code keeps it, and an input listed under the other
        // device's codes is passed over.
        if (!entry || entry->connected || standard_device(input.standard_code) != device) continue;
        *entry = {.name = input.name, .host_code = input.host_code, .device = device, .connected = true};
    }
}

// Searches the appended codes, then the host's list, and appends only when both fail to give a
// code. An input that the host does not list still gets an entry, without a name, so its binding
// can be saved again unchanged.
ControlCode find_or_make_code(Device device, u32 host_code) {
    for (ControlCode code = STANDARD_CODE_COUNT; code < state.table.size(); ++code) {
        if (state.table[code].device == device && state.table[code].host_code == host_code) return code;
    }

    const char* name = nullptr;
    for (const HostInputEntry& input : host_list(device)) {
        if (input.host_code != host_code) continue;
        if (input.standard_code != CODE_OTHER) return input.standard_code;
        name = input.name;
        break;
    }

    // Before code_init the table is empty, and an appended entry would land among the standard
    // codes. The upper bound keeps every index below CODE_NONE.
    if (state.table.size() < STANDARD_CODE_COUNT || state.table.size() >= CODE_NONE) return CODE_NONE;
    state.table.push_back({.name = name, .host_code = host_code, .device = device, .connected = true});
    return ControlCode(state.table.size() - 1);
}

} // namespace

void code_init() {
    state = {};
    state.table.resize(STANDARD_CODE_COUNT);
    for (const Device device : {Device::KEYBOARD, Device::JOYSTICK}) connect_standard_codes(device);

    // Every other input gets its code now, rather than before each look for a new press, so that the menus can see it
    // pressed. Such codes are saved by their host codes, so the number each gets matters to no file.
    for (const Device device : {Device::KEYBOARD, Device::JOYSTICK}) {
        for (const HostInputEntry& input : host_list(device)) {
            if (input.standard_code == CODE_OTHER) find_or_make_code(device, input.host_code);
        }
    }
}

void code_close() { state = {}; }

ControlCode keyoscode_to_code(u32 host_code) { return find_or_make_code(Device::KEYBOARD, host_code); }

ControlCode joyoscode_to_code(u32 host_code) { return find_or_make_code(Device::JOYSTICK, host_code); }

// Standard code 5 is saved as 0x10000005, and an appended key with host code 0x41 as 0x20000041.
// Host codes must leave the top four bits clear, since they are not masked here.
u32 code_to_savecode(ControlCode code) {
    const CodeTableEntry* entry = entry_of(code);
    if (!entry || code < STANDARD_CODE_COUNT) return code | SAVED_STANDARD << SAVED_KIND_SHIFT;
    const SavedKind kind = entry->device == Device::KEYBOARD ? SAVED_HOST_KEY : SAVED_HOST_JOYSTICK;
    return entry->host_code | kind << SAVED_KIND_SHIFT;
}

ControlCode savecode_to_code(u32 saved) {
    const u32 value = saved & SAVED_VALUE_MASK;
    switch (saved >> SAVED_KIND_SHIFT) {
    // The number is not checked against the table; lookups through entry_of treat one past its end
    // as never pressed.
    case SAVED_STANDARD: return value;
    case SAVED_HOST_KEY: return keyoscode_to_code(value);
    case SAVED_HOST_JOYSTICK: return joyoscode_to_code(value);
    default: return CODE_NONE;
    }
}

const char* code_name(ControlCode code) {
    if (const CodeTableEntry* entry = entry_of(code); entry && entry->name) return entry->name;
    switch (code) {
    case CODE_NONE: return "None";
    case CODE_NOT: return "not";
    case CODE_OR: return "or";
    default: return UNAVAILABLE_CODE_NAME;
    }
}

bool code_pressed(ControlCode code) {
    const CodeTableEntry* entry = entry_of(code);
    return entry && is_down(*entry);
}

bool code_pressed_memory(ControlCode code) {
    if (!code_pressed_unconsumed(code)) return false;
    // The call above returns true only for a code with an entry, so the index is in range.
    state.table[code].consumed = true;
    return true;
}

bool code_pressed_memory_repeat(ControlCode code, int speed) {
    CodeTableEntry* entry = entry_of(code);
    return entry && state.repeat.fires(is_down(*entry), entry->consumed, speed);
}

// Leaves a new press for others to take, but does forget a taken press once the input is up. A
// release between two polls goes unnoticed.
bool code_pressed_unconsumed(ControlCode code) {
    CodeTableEntry* entry = entry_of(code);
    if (!entry) return false;
    if (is_down(*entry)) return !entry->consumed;
    entry->consumed = false;
    return false;
}

bool shift_pressed() { return code_pressed(KEYCODE_LSHIFT) || code_pressed(KEYCODE_RSHIFT); }

bool control_pressed() { return code_pressed(KEYCODE_LCONTROL) || code_pressed(KEYCODE_RCONTROL); }

bool alt_pressed() { return code_pressed(KEYCODE_LALT) || code_pressed(KEYCODE_RALT); }

ControlCode code_read_async() {
    for (ControlCode code = 0; code < state.table.size(); ++code) {
        // The lowest code wins; other new presses stay untaken for the next call.
        if (code_pressed_memory(code)) return code;
    }
    return CODE_NONE;
}

std::optional<int> code_read_hex_async() {
    const ControlCode code = code_read_async();
    // With no lower bound tested, this needs A to F to be the lowest codes, in order: C gives 12.
    // Any other press is used up too.
    if (code <= KEYCODE_F) return 10 + code - KEYCODE_A;
    if (code >= KEYCODE_0 && code <= KEYCODE_9) return code - KEYCODE_0;
    return std::nullopt;
}

void code_consume_all() {
    // Inputs held now must be released, and seen up by a poll, before they count as new presses.
    for (CodeTableEntry& entry : state.table) entry.consumed = is_down(entry);
}

bool is_joystick_axis_code(ControlCode code) {
    const CodeTableEntry* entry = entry_of(code);
    return entry && entry->device == Device::JOYSTICK && osd_is_joystick_axis_code(entry->host_code);
}

u32 return_os_joycode(ControlCode code) {
    const CodeTableEntry* entry = entry_of(code);
    // 0 may also be a real host code, so callers should test the code first, as with
    // is_joystick_axis_code.
    return entry && entry->device == Device::JOYSTICK ? entry->host_code : 0;
}
