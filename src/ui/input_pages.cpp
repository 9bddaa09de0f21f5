// The pages that change a machine's inputs.
#include "ui/input_pages.h"

#include "base/text.h"
#include "host/input.h"
#include "input/analog.h"
#include "ui/page.h"

#include <algorithm>

namespace {

struct InputPagesState {
    bool recording_keys = false;
    bool replace_keys = true; ///< False right after an assignment: another one for the same input is added to it.
    bool calibrating = false;
    std::optional<std::string> calibration_step;
} state;

// Switches

struct Switch {
    InputPort& entry;
    std::span<const InputPort> settings;
    const InputPort* next_entry; ///< right after the switch, a setting or not; null at the end of the list

    /// Null when the switch stands at a value that none of its settings has. The machine compares a setting's whole
    /// value with the switch's, whose value a step makes the setting's within the switch's bits: a setting with a bit
    /// beyond them would read "INVALID" as soon as it was chosen. Here only the switch's bits are compared.
    const InputPort* current() const {
        for (const InputPort& setting : settings) {
            if (((setting.default_value ^ entry.default_value) & entry.mask) == 0) return &setting;
        }
        return nullptr;
    }

    /// Where a step to the left (-1) or right (1) leads, if anywhere. A switch that stands at none of its settings
    /// takes, either way, the value of the entry right after it, which is its first setting when it has any.
    const InputPort* neighbour(int step) const {
        if (!current()) return next_entry;
        const size_t index = current() - settings.data() + step;
        return index < settings.size() && input_port_available(settings[index]) ? &settings[index] : nullptr;
    }

    /// Both ways are open to a switch at none of its settings.
    bool can_step(int step) const { return !current() || neighbour(step); }

    std::string setting_name() const {
        const char* name = current() ? input_port_name(*current()) : nullptr;
        return name ? name : ui_getstring(STR_INVALID);
    }
};

std::vector<Switch> listed_switches(PortType name_kind, PortType setting_kind) {
    const std::span<InputPort> ports = input_ports();
    std::vector<Switch> switches;
    for (auto entry = ports.begin(); entry != ports.end(); ++entry) {
        if (port_kind(entry->type) != name_kind || (entry->type & IPF_UNUSED)) continue;
        if (!input_port_name(*entry) || !input_port_available(*entry)) continue;
        const auto is_setting = [&](const InputPort& other) { return port_kind(other.type) == setting_kind; };
        const auto next = entry + 1;
        switches.push_back(
            {*entry, {next, std::find_if_not(next, ports.end(), is_setting)}, next == ports.end() ? nullptr : &*next});
    }
    return switches;
}

int run_switch_page(Bitmap& bitmap, int page_value, PortType name_kind, PortType setting_kind) {
    const std::vector<Switch> switches = listed_switches(name_kind, setting_kind);
    if (switches.empty()) return PAGE_BACK;

    std::vector<MenuItem> items;
    items.reserve(switches.size() + 1);
    for (const Switch& each : switches) items.push_back({input_port_name(each.entry), each.setting_name()});
    items.push_back(return_to_main_menu());

    MenuCursor cursor(page_value, items.size());
    const auto neighbour = [&](int step) {
        return cursor.on_last() ? nullptr : switches[cursor.selected].neighbour(step);
    };
    const auto can_step = [&](int step) { return !cursor.on_last() && switches[cursor.selected].can_step(step); };
    ui_displaymenu(bitmap, items, cursor.selected, menu_markers(can_step(-1), can_step(1)));

    cursor.move();
    if (const int step = menu_adjustment(); step != 0 && neighbour(step)) {
        InputPort& entry = switches[cursor.selected].entry;
        entry.default_value = neighbour(step)->default_value & entry.mask;
    }
    return cursor.result(input_ui_pressed(UI_SELECT) && cursor.on_last());
}

// Analog controls

enum AnalogLine { KEY_DELTA_LINE, REVERSE_LINE, SENSITIVITY_LINE, LINES_PER_CONTROL };

std::vector<InputPort*> listed_analog_controls() {
    std::vector<InputPort*> controls;
    for (InputPort& entry : input_ports()) {
        if (is_analog_type(entry.type) && input_port_available(entry)) controls.push_back(&entry);
    }
    return controls;
}

void adjust_analog_control(InputPort& control, int line, int step) {
    const auto stepped = [step](u8 value) { return u8(std::clamp(value + step, 1, 255)); };
    AnalogRange range = analog_range(control);
    if (line == KEY_DELTA_LINE) range.key_delta = stepped(range.key_delta);
    if (line == REVERSE_LINE) control.type ^= IPF_REVERSE;
    if (line == SENSITIVITY_LINE) range.sensitivity = stepped(range.sensitivity);
    set_analog_range(control, range);
}

// Key assignments

/// The lines of a page, and the sequence that each one edits.
struct KeyList {
    std::vector<MenuItem> items;
    std::vector<ControlSequence*> sequences;
    ControlSequence when_cleared;
};

bool is_assignable(PortType type) { return port_kind(type) != UNKNOWN && port_kind(type) != OSD_RESERVED; }

void record_keys(ControlSequence& sequence, const ControlSequence& when_cleared) {
    const SequenceRecording outcome = seq_read_async(sequence, state.replace_keys);
    if (outcome == SequenceRecording::IN_PROGRESS) return;

    const bool cleared = outcome == SequenceRecording::CANCELLED || sequence.empty();
    if (cleared) sequence = when_cleared;
    state.replace_keys = cleared;
    state.recording_keys = false;
    // The analog controls take the new keys once the recording ends rather than in each of its frames: a sequence
    // half recorded is not one that the user means to steer with.
    init_analog_seq();
}

int run_keys_page(Bitmap& bitmap, int page_value, KeyList list) {
    if (list.items.empty() || input_ports().empty()) return PAGE_BACK;
    list.items.push_back(return_to_main_menu());
    MenuCursor cursor(page_value, list.items.size());

    if (state.recording_keys && !cursor.on_last()) {
        list.items[cursor.selected].value = "    ";
        ui_displaymenu(bitmap, list.items, cursor.selected, MARKERS_BOTH);
        record_keys(*list.sequences[cursor.selected], list.when_cleared);
        page_claim_keyboard();
        return cursor.page_value();
    }

    ui_displaymenu(bitmap, list.items, cursor.selected);
    if (cursor.move()) state.replace_keys = true;
    const bool chosen = input_ui_pressed(UI_SELECT);
    if (chosen && !cursor.on_last()) {
        seq_read_async_start();
        state.recording_keys = true;
        page_claim_keyboard();
        return cursor.page_value();
    }
    const int result = cursor.result(chosen);
    if (result < PAGE_ENTERED) state.replace_keys = true;
    return result;
}

} // namespace

void reset_input_pages() { state = {}; }

bool has_dip_switches() { return !listed_switches(DIPSWITCH_NAME, DIPSWITCH_SETTING).empty(); }

bool has_analog_controls() { return !listed_analog_controls().empty(); }

int run_dip_switch_page(Bitmap& bitmap, int page_value) {
    return run_switch_page(bitmap, page_value, DIPSWITCH_NAME, DIPSWITCH_SETTING);
}

int run_configuration_page(Bitmap& bitmap, int page_value) {
    return run_switch_page(bitmap, page_value, CONFIG_NAME, CONFIG_SETTING);
}

int run_analog_page(Bitmap& bitmap, int page_value) {
    const std::vector<InputPort*> controls = listed_analog_controls();
    if (controls.empty()) return PAGE_BACK;

    std::vector<MenuItem> items;
    for (const InputPort* control : controls) {
        const char* name = input_port_name(*control);
        const auto label = [name](UiString what) { return strprintf("%s %s", name ? name : "", ui_getstring(what)); };
        const AnalogRange range = analog_range(*control);
        items.push_back({label(STR_KEY_SPEED), strprintf("%d", range.key_delta)});
        items.push_back({label(STR_REVERSE), ui_getstring(control->type & IPF_REVERSE ? STR_ON : STR_OFF)});
        items.push_back({label(STR_SENSITIVITY), strprintf("%3d%%", range.sensitivity)});
    }
    items.push_back(return_to_main_menu());

    MenuCursor cursor(page_value, items.size());
    ui_displaymenu(bitmap, items, cursor.selected, MARKERS_BOTH);
    cursor.move();
    if (const int step = menu_adjustment(); step != 0 && !cursor.on_last()) {
        adjust_analog_control(*controls[cursor.selected / LINES_PER_CONTROL], cursor.selected % LINES_PER_CONTROL,
                              step);
    }
    return cursor.result(input_ui_pressed(UI_SELECT) && cursor.on_last());
}

int run_calibration_page(Bitmap& bitmap, int page_value) {
    if (!state.calibrating) osd_joystick_start_calibration();
    state.calibrating = true;

    if (!state.calibration_step) {
        const char* step = osd_joystick_calibrate_next();
        if (!step) {
            state.calibrating = false;
            osd_joystick_end_calibration();
            return PAGE_BACK;
        }
        state.calibration_step = step;
    }
    ui_displaymessagewindow(bitmap, *state.calibration_step);

    const int result = page_result(page_value);
    if (result == PAGE_BACK) {
        state.calibrating = false;
        state.calibration_step.reset();
    } else if (input_ui_pressed(UI_SELECT)) {
        osd_joystick_calibrate();
        state.calibration_step.reset();
    }
    return result;
}

int run_default_keys_page(Bitmap& bitmap, int page_value) {
    KeyList list;
    for (DefaultPortEntry& row : inputport_defaults()) {
        if (!is_assignable(row.type)) continue;
        list.items.push_back({row.name, seq_name(row.seq)});
        list.sequences.push_back(&row.seq);
    }
    return run_keys_page(bitmap, page_value, std::move(list));
}

int run_machine_keys_page(Bitmap& bitmap, int page_value) {
    KeyList list = {.when_cleared = {CODE_DEFAULT}};
    for (InputPort& entry : input_ports()) {
        const char* name = input_port_name(entry);
        if (!name || entry.seq.empty() || !is_assignable(entry.type)) continue;
        list.items.push_back({name, seq_name(input_port_seq(entry)), entry.seq.first() != CODE_DEFAULT});
        list.sequences.push_back(&entry.seq);
    }
    return run_keys_page(bitmap, page_value, std::move(list));
}
