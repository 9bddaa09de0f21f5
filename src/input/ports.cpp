// Turns the host's inputs into port values once per frame, and records or plays back those values.
#include "input/ports.h"

#include "base/bits.h"
#include "base/log.h"
#include "core/coins.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "files/file.h"
#include "host/input.h"
#include "host/options.h"
#include "input/analog.h"
#include "input/port_values.h"
#include "input/typing.h"

#include <cstdlib>

namespace {

// Computes the port values that the emulated machine reads. At each vertical blank
// update_input_ports reads the keys, sets each port to its rest value and inverts the bits of the
// active inputs; a playback then replaces the result, and a recording stores it.
// inputport_vblank_end later takes back the vblank bits and moves the analog controls, whose
// values are worked out when readinputport asks for them. All this works on `state`, which
// reset_port_values builds from the port list and which points into that list, so it must be
// rebuilt whenever the list is replaced.
constexpr int STICKS_PER_PLAYER = 3;
constexpr int DIRECTIONS_PER_STICK = 4;
// Masks over the bits that direction_of gives: up 1 and down 2, left 4 and right 8.
constexpr u8 VERTICAL = 0x3;
constexpr u8 HORIZONTAL = 0xC;

/// Each holds a bit for up, down, left and right.
struct Stick {
    u8 pressed = 0; ///< As the keys stand.
    u8 held = 0;    ///< Without opposites, which no real stick can give.
    // `held` cut down to one direction, for IPF_4WAY entries. The choice stands until `held`
    // changes.
    u8 four_way = 0;
};

/// An entry that keys can press.
struct DigitalInput {
    InputPort* entry = nullptr;
    int port = 0;
    int impulse_frames_left = 0;
    bool pressed = false; ///< in this frame
    // Also set while an impulse runs, so that a press during the pulse does not start another.
    bool was_pressed = false;
    // Used for IPF_RESETCPU entries during playback, to find the frame in which a recorded press
    // begins.
    bool was_played_back = false;
};

struct Port {
    // In table order, and including switches and the analog control. Where masks overlap, the
    // later entry decides the bit.
    std::vector<const InputPort*> rest_entries;
    u16 vblank_mask = 0;
    const InputPort* analog = nullptr;
    std::optional<AnalogPosition> position; ///< From the first update, which follows the loading of the settings.
};

struct PortState {
    std::array<u16, MAX_INPUT_PORTS> values{};
    std::array<Port, MAX_INPUT_PORTS> ports;
    std::vector<DigitalInput> inputs;
    std::array<Stick, MAX_PLAYERS * STICKS_PER_PLAYER> sticks;
    bool in_vblank = false;
} state;

/// Goes up whenever the values may have changed, and is never reset, so that a number once seen is not seen again.
u32 value_changes = 0;

// For joystick types only. P1_JOYSTICKRIGHT_UP (0x07) of player 2 gives stick (7 - 3) / 4 = 1 and
// element 1 * 3 + 1 = 4.
Stick& stick_of(PortType type) {
    const int stick = (port_kind(type) - P1_JOYSTICK_UP) / DIRECTIONS_PER_STICK;
    return state.sticks[port_player_index(type) * STICKS_PER_PLAYER + stick];
}

// The remainder is taken before the shift: P1_JOYSTICKRIGHT_DOWN (0x08) gives 5 % 4 = 1, so bit 2.
u8 direction_of(PortType type) { return 1 << (port_kind(type) - P1_JOYSTICK_UP) % DIRECTIONS_PER_STICK; }

bool is_diagonal(u8 directions) { return (directions & VERTICAL) && (directions & HORIZONTAL); }

void filter_stick(Stick& stick) {
    u8 held = stick.pressed;
    for (const u8 opposites : {VERTICAL, HORIZONTAL}) {
        if ((held & opposites) == opposites) held &= ~opposites;
    }
    // Keeps the four-way choice while a diagonal is held. Without this return, the next frame
    // would find no new direction and leave `four_way` at 0.
    if (held == stick.held) return;

    // A four-way stick follows the direction pressed last, and chance when both came together.
    stick.four_way = is_diagonal(held) ? held & ~stick.held : held;
    if (is_diagonal(stick.four_way)) stick.four_way &= std::rand() % 2 ? VERTICAL : HORIZONTAL;
    stick.held = held;
}

/// Asks once for the keys of each input, which its stick may need before the input itself.
void read_keys() {
    for (Stick& stick : state.sticks) stick.pressed = 0;
    for (DigitalInput& input : state.inputs) {
        input.pressed = seq_pressed(input_port_seq(*input.entry));
        const PortType type = input.entry->type;
        if (input.pressed && is_joystick_type(type)) stick_of(type).pressed |= direction_of(type);
    }
    // Waits until all inputs have been read, because opposites and diagonals show only in the
    // complete set of directions.
    for (Stick& stick : state.sticks) filter_stick(stick);
}

u16 rest_value(Port& port) {
    u16 value = 0;
    for (const InputPort* entry : port.rest_entries) {
        // Reads the entry's default value anew each frame, so a toggle or a changed switch shows
        // from the next update on.
        value = (value & ~entry->mask) | (entry->default_value & entry->mask);
    }
    if (port.analog && !port.position) port.position = analog_rest_position(*port.analog);
    if (port.vblank_mask != 0 && Machine->description->vblank_duration_us == 0) {
        logerror("Warning: you are using IPT_VBLANK with vblank_duration = 0. You need to increase vblank_duration "
                 "for IPT_VBLANK to work.\n");
    }
    // The vblank bits start out inverted; inputport_vblank_end inverts them back.
    return value ^ port.vblank_mask;
}

bool is_locked_out(PortType kind) {
    if (kind == KEYBOARD) return osd_keyboard_disabled();
    if (kind >= COIN1 && kind <= COIN4) return coin_state.coinlockedout[kind - COIN1];
    // The second four coins have type numbers apart from the first four but follow them in the
    // lockout array: COIN6 is element 5.
    if (kind >= COIN5 && kind <= COIN8) return coin_state.coinlockedout[kind - COIN5 + 4];
    return false;
}

void reset_first_cpu() { cpunum_set_reset_line(0, PULSE_LINE); }

/// One frame of an input whose keys are held. True when its bits are to be inverted.
bool hold(DigitalInput& input) {
    InputPort& entry = *input.entry;
    const bool new_press = !input.was_pressed;
    // During playback the resets come from the recorded values, in play_back_resets, and not from
    // the live keys.
    if ((entry.type & IPF_RESETCPU) && new_press && !options.playback_file) reset_first_cpu();

    if (entry.type & IPF_IMPULSE) {
        const int length = u8(entry.type >> PORT_IMPULSE_SHIFT);
        if (length == 0) logerror("error in input port definition: IPF_IMPULSE with length = 0\n");
        if (new_press) input.impulse_frames_left = length;
        // The countdown in update_digital_input inverts the bits, also after the key is released.
        return false;
    }
    if (entry.type & IPF_TOGGLE) {
        // The flipped default lasts, but this frame's value was already built from the old one.
        // Returning true for the first frame inverts the bits there too; from the next frame
        // rest_value supplies the new state.
        if (new_press) entry.default_value ^= entry.mask;
        return new_press;
    }
    if (is_joystick_type(entry.type)) {
        const Stick& stick = stick_of(entry.type);
        return (entry.type & IPF_4WAY ? stick.four_way : stick.held) & direction_of(entry.type);
    }
    return true;
}

void update_digital_input(DigitalInput& input) {
    const InputPort& entry = *input.entry;
    const bool pressed = input.pressed;
    // Leaves `was_pressed` alone, so a key first pressed during a lockout and still down when it
    // ends counts as a new press then.
    if (pressed && is_locked_out(port_kind(entry.type))) return;

    // Inverting suits both rest levels: a bit resting at 1 becomes 0 and one resting at 0 becomes
    // 1.
    if (pressed && hold(input)) state.values[input.port] ^= entry.mask;
    input.was_pressed = pressed;

    // An impulse of 2 set in this frame inverts the bits now and in the next frame. Holding the
    // key longer adds nothing; a new pulse needs a frame without the key after the old one ends.
    if (input.impulse_frames_left > 0) {
        --input.impulse_frames_left;
        input.was_pressed = true;
        state.values[input.port] ^= entry.mask;
    }
}

// A recording is a stream of big-endian words. Where it ends, the live values stand.

void play_back(std::span<u16> values) {
    for (u16& value : values) {
        u8 word[2];
        // Words are read one by one, so a short read leaves this value and those before it intact.
        if (kalp_fread(*options.playback_file, word) == sizeof word) value = load_be<u16>(word);
    }
}

void record(std::span<const u16> values) {
    // Room for one full frame; `values` must not hold more than MAX_INPUT_PORTS words.
    std::array<u8, 2 * MAX_INPUT_PORTS> words;
    for (size_t i = 0; i < values.size(); ++i) store_be<u16>(&words[2 * i], values[i]);
    kalp_fwrite(*options.record_file, std::span(words).first(2 * values.size()));
}

void play_back_resets() {
    for (DigitalInput& input : state.inputs) {
        const InputPort& entry = *input.entry;
        if (!(entry.type & IPF_RESETCPU)) continue;
        // A recorded press shows as a difference from the rest value within the entry's mask.
        const bool pressed = (state.values[input.port] ^ entry.default_value) & entry.mask;
        if (pressed && !input.was_played_back) reset_first_cpu();
        input.was_played_back = pressed;
    }
}

[[gnu::noinline]] u16 read_analog_port(const Port& port, u16& value) {
    const u16 mask = port.analog->mask;
    value = (value & ~mask) | (analog_port_value(*port.analog, *port.position) & mask);
    // Each read of an analog port takes or adds a word of its own, between the per-frame blocks. A
    // playback therefore stays in step only if the machine makes the same reads in the same order.
    if (options.playback_file) play_back({&value, 1});
    if (options.record_file) record({&value, 1});
    return value;
}

void add_entry(int number, InputPort& entry) {
    const PortType kind = port_kind(entry.type);
    // Settings only list a switch's possible values, and an extension's mask is a minimum, not a
    // set of bits, so none of them may contribute to the port.
    if (kind == PORT_START || kind == DIPSWITCH_SETTING || kind == CONFIG_SETTING || kind == EXTENSION) return;

    Port& port = state.ports[number];
    port.rest_entries.push_back(&entry);
    if (kind == IPT_VBLANK) {
        port.vblank_mask ^= entry.mask;
    } else if (is_analog_type(kind)) {
        port.analog = &entry;
    } else {
        state.inputs.push_back({.entry = &entry, .port = number});
    }
}

} // namespace

void reset_port_values() {
    state = {};
    ++value_changes;
    reset_analog_devices();
    int number = -1;
    for (InputPort& entry : input_ports()) {
        // Ports beyond MAX_INPUT_PORTS are left out. The list begins with PORT_START, so `number`
        // is 0 or more by the time add_entry uses it as an index.
        if (entry.type == PORT_START && ++number == MAX_INPUT_PORTS) break;
        add_entry(number, entry);
    }
}

void update_input_ports() {
    if (input_ports().empty()) return;
    ++value_changes;

    // The sticks must be complete before any input is updated, and the rest values must be in
    // place before the inputs invert bits in them.
    read_keys();
    for (int number = 0; number < MAX_INPUT_PORTS; ++number) state.values[number] = rest_value(state.ports[number]);
    state.in_vblank = true;
    for (DigitalInput& input : state.inputs) update_digital_input(input);

    if (options.playback_file) {
        play_back(state.values);
        play_back_resets();
    }
    // Runs after playback and before recording, so whatever it changes in the values is recorded
    // too.
    inputx_update(state.values);
    if (options.record_file) record(state.values);
}

void inputport_vblank_end() {
    ++value_changes;
    read_analog_devices();
    for (int number = 0; number < MAX_INPUT_PORTS; ++number) {
        Port& port = state.ports[number];
        // Only after an update has inverted these bits; a second call without one would switch
        // them on again.
        if (state.in_vblank) state.values[number] ^= port.vblank_mask;
        if (port.position) update_analog_port(*port.analog, *port.position);
    }
    state.in_vblank = false;
}

u32 input_port_changes() { return value_changes; }

u16 readinputport(int port) {
    if (port < 0 || port >= MAX_INPUT_PORTS) return 0;
    // A position exists only for a port with an analog control, and from the first update on.
    // Until then such a port returns its stored value.
    if (state.ports[port].position) return read_analog_port(state.ports[port], state.values[port]);
    return state.values[port];
}
