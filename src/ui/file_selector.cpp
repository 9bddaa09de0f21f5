// The built-in file selector.
#include "ui/file_selector.h"

#include "base/log.h"
#include "core/machine.h"
#include "host/files.h"
#include "input/codes.h"
#include "media/image.h"
#include "media/startup.h"
#include "ui/page.h"
#include "ui/text_entry.h"

#include <algorithm>

namespace {

constexpr size_t MOST_ROWS = 4094;
constexpr size_t LONGEST_PATTERN = 31;

/// Drives, directories and files are listed in this order.
enum class RowKind { LABEL, QUIT, PATTERN, EMPTY_SLOT, DRIVE, DIRECTORY, FILE };

struct Row {
    RowKind kind;
    std::string name;

    bool operator<(const Row& other) const { return kind != other.kind ? kind < other.kind : name < other.name; }
};

/// The rows are a list that grows as it needs, where arrays of 512 entries would grow by 256, each step logged, and the
/// program would end with its own message and exit code -1 when one could not be had: it ends as on any other lack of
/// memory. A chosen name is not cut at 511 characters either.
struct FileSelector {
    std::string directory; ///< Ends in a separator.
    std::string pattern = "*.*";
    std::optional<TextEntry> pattern_entry;
    std::vector<Row> rows;
    int selected = 0;
} selector;

/// Lets the host resolve a move, and then puts the program's own working directory back, where the selector would move
/// the working directory as it browses and leave it there: search paths, and the files that a run writes, depend on it.
void move_directory(auto move) {
    const std::string working_directory = osd_get_cwd();
    osd_change_directory(selector.directory);
    move();
    selector.directory = osd_get_cwd();
    osd_change_directory(working_directory);
}

void enter_directory(std::string_view name) {
    move_directory([name] { osd_change_directory(name); });
}

void list_directory() {
    std::vector<Row>& rows = selector.rows;
    const Row separator = {RowKind::LABEL, "-"};
    rows = {
        {RowKind::QUIT, ui_getstring(STR_QUIT_SELECTOR)},
        separator,
        {RowKind::LABEL, selector.directory},
        separator,
        {RowKind::PATTERN, ui_getstring(STR_FILE_SPECIFICATION)},
        separator,
        {RowKind::EMPTY_SLOT, ui_getstring(STR_EMPTY_SLOT)},
    };
    const size_t fixed_rows = rows.size();

    logerror("fs_generate_filelist: %d devices\n", osd_num_devices());
    for (int i = 0; i < osd_num_devices(); ++i) rows.push_back({RowKind::DRIVE, osd_get_device_name(i)});
    if (auto directory = osd_dir_open(selector.directory, selector.pattern)) {
        while (rows.size() < MOST_ROWS) {
            const auto entry = osd_dir_get_entry(*directory);
            if (!entry) break;
            rows.push_back({entry->is_directory ? RowKind::DIRECTORY : RowKind::FILE, entry->name});
        }
    }

    logerror("fs_generate_filelist: sorting %d entries\n", int(rows.size() - fixed_rows));
    std::sort(rows.begin() + fixed_rows, rows.end());
    selector.selected = std::min(selector.selected, int(rows.size()) - 1);
}

MenuItem item_of(const Row& row) {
    switch (row.kind) {
    case RowKind::PATTERN:
        return {row.name, selector.pattern_entry ? selector.pattern_entry->text : selector.pattern,
                selector.pattern_entry.has_value()};
    case RowKind::DRIVE: return {row.name, "[DRIVE]"};
    case RowKind::DIRECTORY: return {row.name, "[DIR]"};
    case RowKind::FILE: return {row.name, "[FILE]"};
    default: return {row.name};
    }
}

void draw(Bitmap& bitmap) {
    std::vector<MenuItem> items;
    for (const Row& row : selector.rows) items.push_back(item_of(row));
    const bool on_file = selector.rows[selector.selected].kind == RowKind::FILE;
    ui_displaymenu(bitmap, items, selector.selected, on_file ? MARKERS_NONE : MARKER_LEFT);
}

void move_selection() {
    const int count = int(selector.rows.size());
    const int stride = control_pressed() ? count : shift_pressed() ? std::max(ui_menu_lines() - 1, 1) : 1;
    if (input_ui_pressed_repeat(UI_DOWN, MENU_REPEAT_SPEED)) selector.selected += stride;
    if (input_ui_pressed_repeat(UI_UP, MENU_REPEAT_SPEED)) selector.selected -= stride;
    selector.selected = std::clamp(selector.selected, 0, count - 1);
}

FileChoice choose(const Row row) {
    switch (row.kind) {
    case RowKind::LABEL: return {};
    case RowKind::QUIT: return {.closed = true};
    case RowKind::EMPTY_SLOT: return {.closed = true, .name = ""};
    case RowKind::FILE: return {.closed = true, .name = selector.directory + row.name};
    case RowKind::PATTERN: selector.pattern_entry = start_text_entry(selector.pattern, LONGEST_PATTERN); return {};
    case RowKind::DRIVE: move_directory([&] { osd_change_device(row.name); }); break;
    case RowKind::DIRECTORY: enter_directory(row.name); break;
    }
    list_directory();
    return {};
}

} // namespace

void reset_file_selector() { selector = {}; }

void open_file_selector(const ImageSlot& slot) {
    selector = {.directory = osd_get_cwd(), .pattern = selector.pattern};
    if (image_exists(slot)) {
        enter_directory(image_filedir(slot));
    } else {
        for (const char* name : {dorv_path.c_str(), "software", Machine->driver->name}) enter_directory(name);
    }
    list_directory();
}

FileChoice run_file_selector(Bitmap& bitmap) {
    draw(bitmap);

    if (auto& entry = selector.pattern_entry) {
        if (!continue_text_entry(*entry)) return {};
        selector.pattern = entry->text.empty() ? "*" : entry->text;
        entry.reset();
        list_directory();
        return {};
    }

    move_selection();
    if (input_ui_pressed(UI_SELECT)) return choose(selector.rows[selector.selected]);
    return {.closed = page_result(PAGE_ENTERED) != PAGE_ENTERED};
}
