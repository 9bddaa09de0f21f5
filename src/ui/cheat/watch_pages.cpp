// The list of watches and their editor.
#include "base/text.h"
#include "core/cpu.h"
#include "input/codes.h"
#include "ui/cheat/access.h"
#include "ui/cheat/database.h"
#include "ui/cheat/menu.h"
#include "ui/cheat/watches.h"

namespace cheat {
namespace {

// Builds two menu pages over the shared list of watches, one with a line for each slot and one
// that edits a single slot. Both make their menu anew on each call, and the lines carry functions
// that write straight into the records. The list passes the editor a slot number, and the editor
// looks the record up again on each call. A record with an element count of 0 is a free slot, so
// most deleting here only clears the count.
constexpr const char* element_size_names[] = {"8 Bit", "16 Bit", "32 Bit"};
// These bound what can be typed. Stepping has its own limits: a length can be stepped on to 255,
// and a position over the range of s16.
constexpr int LONGEST_TYPED_LENGTH = 99, FURTHEST_POSITION = 1000, LONGEST_SHIFT = 31;

/// The keys that do the same in the list and in the editor.
void watch_keys(WatchRecord& watch) {
    // A free slot cannot be saved, because the cheat stores the element count less one.
    if (input_ui_pressed(UI_SAVE_CHEAT) && watch.element_count > 0) {
        CheatRecord cheat = MakeWatchCheat(watch);
        AppendCheatToDatabase(cheat);
    } else if (input_ui_pressed(UI_ADD_CHEAT)) {
        MakeCheatFromWatch(watch);
    } else if (input_ui_pressed(UI_DELETE_CHEAT)) {
        // The watch is recognised by its address, so it has to be a record in the list itself and
        // not a copy. The slots stay, and with control held all of them are freed.
        for (WatchRecord& other : watches)
            if (&other == &watch || control_pressed()) other.element_count = 0;
    }
}

/// Wraps upwards, and stops at 0.
Line& add_count(Menu& menu, const char* label, int& count) {
    Line& line = menu.add(label, std::to_string(count));
    // From 255 a step up gives 256, whose low byte is 0. From 0 a step down gives -1, which is
    // raised to 0.
    line.adjust = [&count](int direction) { count = low_byte(std::max(count + direction, 0)); };
    return line;
}

/// Stops at both ends.
void add_setting(Menu& menu, const char* label, int& setting, std::span<const char* const> names) {
    // The setting picks its name directly, so it has to be a valid index before the line is made.
    menu.add(label, names[setting]).adjust = [&setting, names](int direction) {
        setting = std::clamp<int>(setting + direction, 0, names.size() - 1);
    };
}

void add_position(Menu& menu, const char* label, int& position) {
    Line& line = menu.add(label, std::to_string(position));
    line.adjust = [&position](int direction) { position = s16(position + (direction < 0 ? -1 : key_step(direction))); };
    line.edit = [&position] { position = EditDecimalValue(position, -FURTHEST_POSITION, FURTHEST_POSITION); };
}

void add_shift(Menu& menu, const char* label, int& shift) {
    Line& line = menu.add(label, std::to_string(shift));
    line.adjust = [&shift](int direction) {
        shift += direction;
        if (shift * direction >= LONGEST_SHIFT) shift = -direction * LONGEST_SHIFT;
    };
    line.edit = [&shift] { shift = EditDecimalValue(shift, -LONGEST_SHIFT, LONGEST_SHIFT); };
}

void add_place_lines(Menu& menu, WatchRecord& watch) {
    // The number on the line is the shifted address, while the record keeps the unshifted one.
    const u32 shown = ShiftValue(watch.address, watch.address_shift);
    // Shifting there and back can lose bits: 1235 hex moved right by one is 91A, which comes back
    // as 1234. An entry that leaves the number alone therefore must not write the address.
    const auto show = [&watch, shown](u32 address) {
        if (address != shown)
            watch.address = ShiftValue(address, -watch.address_shift) & cpu_info(watch.cpu).address_mask();
    };
    Line& address = menu.add("Address", strprintf("%.*X", cpu_info(watch.cpu).address_digits(), shown));
    address.adjust = [=](int direction) { show(shown + key_step(direction)); };
    address.edit = [=] { show(EditHexValue(shown)); };

    // Counting at least one CPU keeps the range from 0 to the last CPU from being empty.
    const int cpus = std::max(totalcpu, 1);
    const auto move_to = [&watch](int cpu) {
        watch.cpu = cpu;
        // The new CPU may have a narrower address range, so the bits beyond it are dropped at
        // once.
        watch.address &= cpu_info(cpu).address_mask();
    };
    Line& cpu = menu.add("CPU", std::to_string(watch.cpu));
    cpu.adjust = [=, &watch](int direction) { move_to(wrapped(watch.cpu + direction, cpus)); };
    cpu.edit = [=, &watch] { move_to(EditDecimalValue(watch.cpu, 0, cpus - 1)); };
}

int run_watch_editor(Bitmap& bitmap, int page_value, WatchRecord& watch) {
    Menu menu{.last_line_keys = [&watch] { watch_keys(watch); }};
    add_place_lines(menu, watch);
    // The line comes back with its stepping set, and typing is added to it here.
    add_count(menu, "Length", watch.element_count).edit = [&watch] {
        watch.element_count = EditDecimalValue(watch.element_count, 0, LONGEST_TYPED_LENGTH);
    };
    add_setting(menu, "Element Size", watch.element_size, element_size_names);
    add_setting(menu, "Label Type", watch.label_type, kWatchLabelStringList);
    menu.add("Text Label", text_or_none(watch.label)).edit = [&watch] { EditText(watch.label); };
    add_setting(menu, "Display Type", watch.display_type, kWatchDisplayTypeStringList);
    add_position(menu, "X", watch.x);
    add_position(menu, "Y", watch.y);
    add_count(menu, "Skip Bytes", watch.skip);
    add_count(menu, "Elements Per Line", watch.elements_per_line);

    Line& add = menu.add("Add Value", signed_hex(watch.add_value, 2));
    // The sum is kept to a signed byte, so a step up from 127 goes to -128.
    add.adjust = [&watch](int direction) { watch.add_value = s8(watch.add_value + direction); };
    add.edit = [&watch] { watch.add_value = EditSignedHexValue(s8(watch.add_value)); };
    add_shift(menu, "Address Shift", watch.address_shift);
    add_shift(menu, "Data Shift", watch.data_shift);
    // Drawing applies this last, after the add value, the mask and the data shift.
    Line& flip = menu.add("XOR", strprintf("%.*X", watch.size().hex_digits, watch.xor_value));
    flip.adjust = [&watch](int direction) { watch.xor_value += key_step(direction); };
    flip.edit = [&watch] { watch.xor_value = EditHexValue(watch.xor_value); };

    // The watch keys act on this one watch whichever line is selected.
    for (Line& line : menu.lines) line.keys = menu.last_line_keys;
    const int result = menu.run(bitmap, page_value);
    // Stepping and typing can leave bits beyond the element size, and so can choosing a smaller
    // size. For 8 bits, a step up from FF gives 100, which becomes 0 here. This has to follow the
    // run, which is where the changes happen.
    watch.xor_value &= watch.size().mask;
    return result;
}

void open_watch_editor(int slot) {
    // The page keeps the number and not a reference, since inserting into the list can move its
    // records in memory.
    open_page([slot](Bitmap& bitmap, int page_value) { return run_watch_editor(bitmap, page_value, watches[slot]); });
}

// Shift decides between the record and its slot: without it the add and delete keys work on the
// watch, with it they insert a slot here or take this one out. A slot number equal to the size of
// the list stands for the place after the last watch, where only inserting does anything.
void slot_keys(int slot) {
    const bool exists = slot < std::ssize(watches);
    if (input_ui_pressed(UI_EDIT_CHEAT) && exists)
        open_watch_editor(slot);
    else if (!shift_pressed() && exists)
        watch_keys(watches[slot]);
    else if (input_ui_pressed(UI_ADD_CHEAT) && shift_pressed())
        insert_watch_slot(slot);
    else if (input_ui_pressed(UI_DELETE_CHEAT) && exists)
        watches.erase(watches.begin() + slot);
}

} // namespace

int run_watch_list(Bitmap& bitmap, int page_value) {
    // The size is read when the key is handled, so it counts the slots as they are then.
    Menu menu{.last_line_keys = [] { slot_keys(watches.size()); }};
    for (int slot = 0; const WatchRecord& watch : watches) {
        // CPU 0, address 1F40 and two elements give "0:1F40 (2)" with four address digits. The
        // address is the unshifted one, unlike in the editor, and a free slot ends in "(0)".
        Line& line = menu.add(strprintf("%d:%.*X (%d)", watch.cpu, cpu_info(watch.cpu).address_digits(), watch.address,
                                        watch.element_count));
        line.choose = [slot] { open_watch_editor(slot); };
        line.keys = [slot] { slot_keys(slot); };
        ++slot;
    }
    return menu.run(bitmap, page_value);
}

} // namespace cheat
