// Runs the cheats, frame by frame.
#include "ui/cheat/cheat.h"

#include "base/text.h"
#include "core/machine.h"
#include "core/message.h"
#include "input/codes.h"
#include "input/defaults.h"
#include "ui/cheat/access.h"
#include "ui/cheat/database.h"
#include "ui/cheat/menu.h"
#include "ui/cheat/search.h"
#include "ui/cheat/watches.h"
#include "video/screen.h"

#include <cstdio>
#include <utility>

using namespace cheat;

namespace {

void ApplyCheatOperation(const CheatAction& action) {
    const u32 data = action.data, extended = action.extended_data;
    // A pointer's offset takes the place of the mask, the boundary and the range.
    if (action[LOCATION] == AT_POINTER && action.operation() != OP_SET_BITS) {
        if (action.operation() == OP_WRITE) WriteActionValue(action, data);
        return;
    }
    if (action.operation() > OP_SET_BITS) return;

    const u32 value = ReadActionValue(action);
    switch (action.operation()) {
    case OP_WRITE: return WriteActionValue(action, (data & extended) | (value & ~extended));
    case OP_SET_BITS: return WriteActionValue(action, action[INVERSE] ? value & ~data : value | data);
    case OP_ADD:
        if (action[INVERSE]) return WriteActionValue(action, s32(value) > s32(extended + data) ? value - data : value);
        return WriteActionValue(action, s32(value) < s32(extended - data) ? value + data : value);
    default:
        if (value < RANGE_MINIMUM.of(extended) || value > RANGE_MAXIMUM.of(extended)) WriteActionValue(action, data);
    }
}

void perform(CheatAction& action) {
    ApplyCheatOperation(action);
    action.progress.done = action[ONE_SHOT];
}

/// True until the program has overwritten the value that was put there first.
bool awaits_prefill(CheatAction& action) {
    constexpr u32 values[] = {0, 0xFF, 0x00, 0x01};
    Progress& progress = action.progress;
    if (!action[PREFILL] || progress.prefill_finished) return false;

    if (!std::exchange(progress.prefill_written, true))
        WriteActionValue(action, values[action[PREFILL]]);
    else
        progress.prefill_finished = ReadActionValue(action) != values[action[PREFILL]];
    return !progress.prefill_finished;
}

// "Wait" and "Ignore Decrement" compare the low bytes only. What they remember is the whole value, though, not its low
// byte alone: the value remembered is also the one that "Restore Previous Value" writes back, and a low byte alone
// would clear the upper bytes of a wider value when the cheat is switched off. The documented engine remembers the
// whole value at switching on and the low byte afterwards, and so compares the first frame's low byte with the whole
// value: one of 0x100 or more is seen as changed although nothing wrote it. Here low byte meets low byte from the
// first frame on, so that a change is one that the program made.
void wait_for_change(CheatAction& action, float delay_frames) {
    const bool waiting = !action.progress.change_seen;
    if (!waiting && action.frame_timer-- <= 0) {
        perform(action);
        action.progress.change_seen = false;
    }
    const u32 value = ReadActionValue(action);
    if (waiting && low_byte(value) != low_byte(action.last_value)) {
        action.frame_timer = static_cast<int>(delay_frames);
        action.progress.change_seen = true;
    }
    action.last_value = value;
}

void RunCheatAction(CheatAction& action) {
    if (action.progress.done || awaits_prefill(action)) return;

    const float delay_frames = action[DELAY] * Machine->description->frame_rate;
    if (action[KIND] == KIND_NORMAL) {
        if (action.frame_timer++ < delay_frames) return;
        action.frame_timer = 0;
        perform(action);
    } else if (action[KIND] == KIND_WAIT) {
        wait_for_change(action, delay_frames);
    } else if (action[KIND] == KIND_IGNORE_DECREMENT) {
        const u32 value = ReadActionValue(action);
        if (low_byte(value) + action[DELAY] != low_byte(action.last_value)) perform(action);
        action.last_value = value;
    }
}

bool key_struck(CheatRecord& cheat) {
    const bool was_held = std::exchange(cheat.key_held, cheat.activation_key && code_pressed(*cheat.activation_key));
    return cheat.key_held && !was_held;
}

void run_select_cheat(CheatRecord& cheat) {
    if (key_struck(cheat)) {
        const bool wraps = ++cheat.selection >= std::ssize(cheat.actions);
        if (wraps) cheat.selection = cheat.is_one_shot() && cheat.actions.size() > 1;
        if (!cheat.is_one_shot()) wraps ? DisableCheat(cheat) : EnableCheat(cheat);
    }
    if (cheat.has_selection()) RunCheatAction(cheat.actions[cheat.selection]);
}

void run_cheat(CheatRecord& cheat) {
    if (cheat.is_select()) return run_select_cheat(cheat);
    if (key_struck(cheat) && !cheat.asks_for_value())
        cheat.active && !cheat.is_one_shot() ? DisableCheat(cheat) : EnableCheat(cheat);
    if (!cheat.active) return;

    for (CheatAction& action : cheat.actions) RunCheatAction(action);
    if (std::ranges::all_of(cheat.actions, [](const CheatAction& action) { return action.progress.done; }))
        DisableCheat(cheat);
}

void restore_values(const CheatRecord& cheat) {
    for (const CheatAction& action : cheat.actions)
        if (action[RESTORE] && action.can_restore) WriteActionValue(action, action.last_value);
}

void toggle(UiString what, bool& disabled) {
    disabled = !disabled;
    usrintf_showmessage_secs(1, "%s %s", ui_getstring(what), on_off(!disabled));
    schedule_full_refresh();
}

} // namespace

// The documented engine gives each "Watch" action a watch whenever the cheat is switched on, so that a cheat switched
// on again while it is on (by its key or from the list) holds one more watch each time, drawn over the others, until
// the slots run out. Here its old watches go first, and a cheat has one watch for each such action.
void cheat::EnableCheat(CheatRecord& cheat) {
    DeleteCheatWatches(cheat);
    for (CheatAction& action : cheat.actions) {
        action.frame_timer = 0;
        action.last_value = ReadActionValue(action);
        action.progress = {.change_seen = action.progress.change_seen};
        action.can_restore = true;
        if (action[KIND] == KIND_WATCH) WatchFromAction(action, &cheat);
    }
    cheat.active = he_did_cheat = true;
}

void cheat::DisableCheat(CheatRecord& cheat) {
    restore_values(cheat);
    for (CheatAction& action : cheat.actions) action.can_restore = false;
    DeleteCheatWatches(cheat);
    cheat.active = false;
}

void cheat::RemoveCheat(int index) {
    DeleteCheatWatches(cheats.list[index]);
    cheats.list.erase(cheats.list.begin() + index);
}

void cheat::append_write_cheat(int cpu, u32 address, int bytes, u32 value, int digits) {
    CheatAction action = {.address = address, .data = value, .extended_data = ALL_BITS, .file_data = value};
    action.set(PARAMETER, cpu);
    action.set(BYTES_LESS_ONE, bytes - 1);
    cheats.list.push_back({.name = strprintf("%.8X (%d) = %.*X", address, cpu, digits, value), .actions = {action}});
}

void InitCheat(std::span<u8> eeprom) {
    cheats = {};
    he_did_cheat = false;
    eeprom_data = eeprom;
    reset_watches();
    reset_searches();
    reset_menus();
    InitDorvCheats();
    ReadCheatDatabases();
}

void StopCheat() {
    // The documented auto-save at the end says nothing when the file cannot be written, and the cheats are lost
    // unseen; a save that fails is told, and here there is no screen left to tell it on.
    if (cheats.auto_save && !AppendChangedCheatsToDatabase())
        for (const CheatRecord& cheat : cheats.list)
            if (cheat.changed)
                std::fprintf(stderr, "warning: the cheat \"%s\" could not be saved\n", cheat.name.c_str());
    cheats = {};
    searches = {};
    watches.clear();
    reset_menus();
}

void DoCheat(Bitmap& bitmap) {
    if (input_ui_pressed(UI_TOGGLE_CHEAT)) {
        const bool for_watches = shift_pressed();
        for_watches ? toggle(STR_WATCHPOINTS, cheats.watches_disabled) : toggle(STR_CHEATS, cheats.cheats_disabled);
        for (const CheatRecord& cheat : cheats.list)
            if (!for_watches && cheats.cheats_disabled && cheat.active) restore_values(cheat);
    }
    DisplayWatches(bitmap);
    if (!cheats.cheats_disabled) std::ranges::for_each(cheats.list, run_cheat);
}
