// Watches: live values of emulated memory, written over the picture.
#include "ui/cheat/watches.h"

#include "base/text.h"
#include "ui/cheat/access.h"
#include "ui/cheat/cheat.h"
#include "ui/draw.h"
#include "video/screen.h"

using namespace cheat;

namespace {

constexpr int FIRST_SLOTS = 20;

std::string format_value(const WatchRecord& watch, u32 value) {
    const ValueSize& size = watch.size();
    std::string text;
    switch (watch.display_type) {
    case FORMAT_HEX: return strprintf("%.*X", size.hex_digits, value);
    case FORMAT_DECIMAL: return strprintf("%.*d", size.decimal_digits, static_cast<s32>(value));
    case FORMAT_BINARY:
        for (int position = 8 * size.bytes; position-- > 0;) text += bit(value, position) ? '1' : '0';
        return text;
    default:
        for (int byte = size.bytes; byte-- > 0;) text += static_cast<char>(value >> 8 * byte);
        return text;
    }
}

void draw(Bitmap& bitmap, const WatchRecord& watch) {
    int x = watch.x, y = watch.y;
    const auto write = [&](const std::string& text) {
        ui_text(bitmap, text, x, y);
        x += ui_text_width(text);
    };
    if (watch.label_type == LABEL_ADDRESS) write(strprintf("%.8X: ", watch.address));
    if (watch.label_type == LABEL_STRING) write(watch.label + ": ");

    u32 address = watch.address;
    for (int element = 0; element < watch.element_count; ++element) {
        if (watch.elements_per_line && element > 0 && element % watch.elements_per_line == 0) {
            x = watch.x;
            y += uirotcharheight;
        }
        // Each element is read, but one whose line lies above or below the interface, or that begins right of it,
        // shows nothing, nor does any after it on its line: a watch of many elements can run far off the screen.
        const u32 value = (ReadCPUValue(watch.cpu, address, watch.size().bytes) + watch.add_value) & watch.size().mask;
        address += watch.size().bytes + watch.skip;
        if (y >= ui_height() || y + uirotcharheight <= 0 || x >= ui_width()) continue;
        write(format_value(watch, ShiftValue(value, watch.data_shift) ^ watch.xor_value));
        if (watch.display_type != FORMAT_ASCII) x += uirotcharwidth;
    }
}

} // namespace

void cheat::insert_watch_slot(int index) {
    const int y = index > 0 ? watches[index - 1].y + uirotcharheight : 0;
    watches.insert(watches.begin() + index, {.y = y});
}

void cheat::reset_watches() {
    watches.clear();
    for (int slot = 0; slot < FIRST_SLOTS; ++slot) insert_watch_slot(slot);
}

/// A slot taken again keeps only its place on the screen. Its shifts, XOR, add value and elements per line start again
/// from nothing: kept from whatever the slot showed before, they would change what the new watch shows.
WatchRecord& cheat::add_watch(int cpu, u32 address, int element_size) {
    const int slot = static_cast<int>(std::ranges::find(watches, 0, &WatchRecord::element_count) - watches.begin());
    if (slot == std::ssize(watches)) insert_watch_slot(slot);
    WatchRecord& watch = watches[slot];
    return watch = {.address = address,
                    .cpu = cpu,
                    .element_count = 1,
                    .element_size = element_size,
                    .x = watch.x,
                    .y = watch.y};
}

void cheat::WatchFromAction(const CheatAction& action, const CheatRecord* cheat) {
    if (action[LOCATION] != AT_CPU) return;
    WatchRecord& watch = add_watch(action[PARAMETER], action.address, std::min<int>(action[BYTES_LESS_ONE], SIZE_LONG));
    watch.cheat_id = cheat ? cheat->id : 0;
    if (action[KIND] != KIND_WATCH) return;

    watch.element_count = WATCH_COUNT_LESS_ONE.of(action.data) + 1;
    watch.skip = WATCH_SKIP.of(action.data);
    watch.elements_per_line = WATCH_PER_LINE.of(action.data);
    watch.add_value = static_cast<s8>(WATCH_ADD.of(action.data));
    watch.display_type = action[WATCH_FORMAT];
    if (action.extended_data != ALL_BITS) {
        watch.x = static_cast<s16>(watch.x + WATCH_X.of(action.extended_data));
        watch.y = static_cast<s16>(watch.y + WATCH_Y.of(action.extended_data));
    }
    if (action[WATCH_LABEL] && cheat && !cheat->comment.empty()) {
        watch.label_type = LABEL_STRING;
        watch.label = cheat->comment;
    }
}

void cheat::DeleteCheatWatches(const CheatRecord& cheat) {
    // The slot stays and goes back to its own line, so that a cheat's watch comes up in the same place each time.
    // Taking the slot out of the list would move every later watch up a line in the watch list, and shorten the list by
    // one each time a cheat is switched off.
    for (int slot = 0; slot < std::ssize(watches); ++slot) {
        if (watches[slot].cheat_id != cheat.id) continue;
        watches[slot] = {.y = slot * uirotcharheight};
        schedule_full_refresh();
    }
}

void cheat::MakeCheatFromWatch(const WatchRecord& watch) {
    const ValueSize& size = watch.size();
    append_write_cheat(watch.cpu, watch.address, size.bytes, ReadCPUValue(watch.cpu, watch.address, size.bytes),
                       size.hex_digits);
}

CheatRecord cheat::MakeWatchCheat(const WatchRecord& watch) {
    CheatAction action = {.address = watch.address, .extended_data = ALL_BITS};
    action.set(PARAMETER, watch.cpu);
    action.set(KIND, KIND_WATCH);
    action.set(BYTES_LESS_ONE, watch.size().bytes - 1);
    action.set(WATCH_FORMAT, watch.display_type);
    action.set(WATCH_LABEL, watch.label_type == LABEL_STRING);
    WATCH_COUNT_LESS_ONE.set(action.data, watch.element_count - 1);
    WATCH_SKIP.set(action.data, watch.skip);
    WATCH_PER_LINE.set(action.data, watch.elements_per_line);
    WATCH_ADD.set(action.data, watch.add_value);
    action.file_data = action.data;
    return {
        .name = strprintf("Watch %.8X (%d)", watch.address, watch.cpu), .comment = watch.label, .actions = {action}};
}

void DisplayWatches(Bitmap& bitmap) {
    if (cheats.watches_disabled) return;
    for (const WatchRecord& watch : watches)
        if (watch.element_count > 0) draw(bitmap, watch);
}
