// Image information, the file manager and tape control.
#include "ui/image_pages.h"

#include "core/machine.h"
#include "core/message.h"
#include "host/files.h"
#include "host/options.h"
#include "input/codes.h"
#include "media/cassette.h"
#include "media/ram.h"
#include "ui/file_selector.h"
#include "ui/page.h"
#include "ui/text_entry.h"

namespace {

// Shows what is mounted in a system's slots and lets the user change it, one step for each call.
// The pages rebuild their text or menu on every call, so what must last between calls sits in
// file_manager and tape_deck, and the selected row in page_value. filemanager hands a chosen slot
// to begin_choosing_image; a name from the host, the keyboard or the file list then ends in mount.
// tapecontrol turns a row into a cassette call through press_tape_button.
constexpr char NO_IMAGE[] = "---";
constexpr size_t LONGEST_FILE_NAME = 511;

/// The selected slot's new image is being either typed or picked from a list.
struct FileManager {
    // Holds a value only while a name is being typed. It and selector_open are not both set:
    // begin_choosing_image sets one of them, and filemanager does not reach it while either is
    // set.
    std::optional<TextEntry> name_entry;
    bool selector_open = false;
} file_manager;

int tape_deck = 0;

MenuItem slot_item(const ImageSlot& slot) {
    return {device_typename_id(slot), image_exists(slot) ? image_filename(slot) : NO_IMAGE};
}

std::string slot_description(ImageSlot& slot) {
    const std::string file = image_exists(slot) ? image_basename(slot) : NO_IMAGE;
    std::string text = device_typename_id(slot) + ": " + file + '\n';
    if (!image_exists(slot)) return text;

    const std::string& title = image_longname(slot);
    // The title is left out when it only repeats the file name without its extension, whatever the
    // case: for "Chess.rom" a title of "chess" adds no line. A name with no dot is compared whole,
    // since rfind then gives npos.
    if (!title.empty() && !equal_ignoring_case(title, file.substr(0, file.rfind('.')))) text += title + '\n';
    if (const std::string& maker = image_manufacturer(slot); !maker.empty()) {
        const std::string year(trim(image_year(slot)));
        text += maker + (year.empty() ? "" : ", " + year) + '\n';
    }
    if (!image_playable(slot).empty()) text += image_playable(slot) + '\n';
    return text;
}

std::vector<ImageSlot*> slots_in_device_order() {
    std::vector<ImageSlot*> slots;
    for (const DeviceDescriptor& device : running_devices()) {
        // Compares addresses, so of several descriptors with the same type only the one that
        // device_find returns is used, and the type's slots are not listed twice. The loop
        // variable must stay a reference for this.
        if (device_find(device.type) != &device) continue;
        for (int i = 0; i < device.count; ++i) slots.push_back(&image_from_device_and_index(device, i));
    }
    return slots;
}

/// An empty name unmounts. A name that is not there leaves the slot as it was, with a message, where the load would
/// take the old image out first and leave the slot empty: a mistyped name should not cost the image that is in. A file
/// that is there but is refused still empties the slot, and where the page is meant only to show the slot empty
/// afterwards, it also says "Could not load NAME": an empty row alone would not tell a file that the device refused
/// from a choice that did nothing.
void mount(ImageSlot& slot, const std::string& name) {
    if (!name.empty() && !image_found(slot, name))
        usrintf_showmessage("Could not find %s", name.c_str());
    else if (!image_load(slot, name) && !name.empty())
        usrintf_showmessage("Could not load %s", osd_basename(name).c_str());
}

void begin_choosing_image(ImageSlot& slot) {
    // A name from the host, even an empty one, goes straight to mount. Without one, Shift decides
    // between typing a name and the built-in list.
    if (const auto name = osd_select_file(&slot)) {
        mount(slot, *name);
    } else if (shift_pressed()) {
        file_manager.name_entry = start_text_entry(image_filename(slot), LONGEST_FILE_NAME, TextKind::FILE_NAME);
    } else {
        open_file_selector(slot);
        file_manager.selector_open = true;
    }
}

// The values are indices into the items of tapecontrol, so both must keep the same order. The
// closing line, index 7, has no name here and press_tape_button ignores it.
enum TapeRow { DECK_ROW, STATE_ROW, STOP_ROW, PLAY_ROW, RECORD_ROW, REWIND_ROW, FORWARD_ROW };

MenuItem tape_state_item(ImageSlot& deck) {
    const CassetteState state = cassette_get_state(deck);
    const bool motor_off = state & CASSETTE_MOTOR_DISABLED;
    UiString mode = STR_STOPPED;
    if ((state & CASSETTE_MODE_MASK) == CASSETTE_PLAY) mode = motor_off ? STR_PLAYING_MOTOR_OFF : STR_PLAYING;
    if ((state & CASSETTE_MODE_MASK) == CASSETTE_RECORD) mode = motor_off ? STR_RECORDING_MOTOR_OFF : STR_RECORDING;

    const double length = cassette_get_length(deck);
    const double position = length > 0 ? cassette_get_position(deck) : 0;
    // Both numbers are cut, not rounded, to whole ones: 75.9 of 1800 reads "0075/1800".
    return {ui_getstring(mode), strprintf("%04d/%04d", int(position), int(length))};
}

void press_tape_button(ImageSlot& deck, int row) {
    switch (row) {
    case STOP_ROW: return cassette_change_state(deck, CASSETTE_STOPPED, CASSETTE_MODE_MASK);
    case PLAY_ROW: return cassette_change_state(deck, CASSETTE_PLAY, CASSETTE_MODE_MASK);
    case RECORD_ROW: return cassette_change_state(deck, CASSETTE_RECORD, CASSETTE_MODE_MASK);
    case REWIND_ROW: return cassette_seek(deck, -1, SeekFrom::CURRENT);
    case FORWARD_ROW: return cassette_seek(deck, 1, SeekFrom::CURRENT);
    }
}

} // namespace

std::string image_info_text() {
    std::string text = strprintf("%s\n\n", Machine->driver->description);
    if (options.ram != 0) text += "RAM: " + ram_string(options.ram) + "\n\n";
    for (int number = 0; number < DEVICE_TYPE_COUNT; ++number) {
        const auto type = DeviceType(number);
        for (int i = 0; i < device_count(type); ++i) text += slot_description(image_from_devtype_and_index(type, i));
    }
    return text;
}

int displayimageinfo(Bitmap& bitmap, int page_value) {
    ui_displaymessagewindow(bitmap, image_info_text() + '\n' + return_to_main_menu_line());
    return page_result(page_value, input_ui_pressed(UI_SELECT));
}

void reset_file_manager() {
    file_manager = {};
    reset_file_selector();
}

int filemanager(Bitmap& bitmap, int page_value) {
    const std::vector<ImageSlot*> slots = slots_in_device_order();
    std::vector<MenuItem> items;
    items.reserve(slots.size() + 1);
    for (const ImageSlot* slot : slots) items.push_back(slot_item(*slot));
    // Added last so that a row's index is also its slot's index in slots.
    items.push_back(return_to_main_menu());
    MenuCursor cursor(page_value, items.size());

    if (file_manager.selector_open) {
        const FileChoice choice = run_file_selector(bitmap);
        file_manager.selector_open = !choice.closed;
        if (choice.name) mount(*slots[cursor.selected], *choice.name);
        // The cursor is not moved while the list is open, so the next call finds the same slot
        // again.
        return cursor.page_value();
    }

    if (auto& entry = file_manager.name_entry) {
        items[cursor.selected].value = entry->text;
        items[cursor.selected].inverse = true;
        ui_displaymenu(bitmap, items, cursor.selected, MARKER_LEFT);
        if (continue_text_entry(*entry)) {
            mount(*slots[cursor.selected], entry->text);
            // Must follow mount, which reads the text inside the entry by reference.
            entry.reset();
        }
        return cursor.page_value();
    }

    ui_displaymenu(bitmap, items, cursor.selected, MARKER_LEFT);
    cursor.move();
    const bool chosen = input_ui_pressed(UI_SELECT);
    if (!chosen || cursor.on_last()) return cursor.result(chosen);
    begin_choosing_image(*slots[cursor.selected]);
    return cursor.page_value();
}

void reset_tape_control() { tape_deck = 0; }

int tapecontrol(Bitmap& bitmap, int page_value) {
    const int decks = device_count(DEVICE_CASSETTE);
    // Also keeps the remainder below from dividing by zero.
    if (decks == 0) return PAGE_BACK;
    ImageSlot& deck = cassette_slot(tape_deck);

    const MenuItem items[] = {
        slot_item(deck),
        tape_state_item(deck),
        {ui_getstring(STR_PAUSE_STOP)},
        {ui_getstring(STR_PLAY)},
        {ui_getstring(STR_RECORD)},
        {ui_getstring(STR_REWIND)},
        {ui_getstring(STR_FAST_FORWARD)},
        return_to_main_menu(),
    };
    MenuCursor cursor(page_value, std::size(items));
    ui_displaymenu(bitmap, items, cursor.selected);

    cursor.move();
    const int step = menu_adjustment();
    const bool chosen = input_ui_pressed(UI_SELECT);
    // Adding decks keeps the sum from going negative: with two decks, a step of -1 from deck 0
    // gives (0 + 2 - 1) % 2 = 1. The reference taken above still means the former deck, so the new
    // one shows from the next call.
    if (cursor.selected == DECK_ROW) tape_deck = (tape_deck + decks + (chosen ? 1 : step)) % decks;
    if (chosen) press_tape_button(deck, cursor.selected);
    return cursor.result(chosen && cursor.on_last());
}
