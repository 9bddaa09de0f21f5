// Moves analog controls by their keys and by the host's axes, mouse and light guns.
#include "input/analog.h"

#include "core/frame_timing.h"
#include "host/input.h"
#include "input/codes.h"

#include <algorithm>
#include <cmath>

namespace {

/// Far beyond any port's range, and safe to multiply.
constexpr s64 POSITION_LIMIT = 1 << 30;

enum Axis { AXIS_X, AXIS_Y, AXIS_Z, AXIS_PEDAL };
using AxisValues = std::array<int, HOST_ANALOG_AXES>;

/// Players beyond HOST_ANALOG_PLAYERS have no devices, so theirs stay at rest.
struct PlayerDevices {
    std::array<u32, HOST_ANALOG_AXES> axis_codes = {CODE_NONE, CODE_NONE, CODE_NONE, CODE_NONE};
    AxisValues axes{};
    AxisValues axes_before{};
    AxisValues trackball{};
    AxisValues light_gun{};
};

std::array<PlayerDevices, MAX_PLAYERS> players;

Axis axis_of(PortType type) {
    switch (port_kind(type)) {
    case P1_PADDLE_V:
    case P1_DIAL_V:
    case P1_TRACKBALL_Y:
    case P1_AD_STICK_Y:
    case P1_LIGHTGUN_Y: return AXIS_Y;
    case P1_AD_STICK_Z:
    case P1_PEDAL2: return AXIS_Z;
    case P1_PEDAL: return AXIS_PEDAL;
    default: return AXIS_X;
    }
}

bool is_relative(PortType type) { return port_kind(type) >= P1_DIAL && port_kind(type) <= P1_TRACKBALL_Y; }
bool is_light_gun(PortType type) { return port_kind(type) == P1_LIGHTGUN_X || port_kind(type) == P1_LIGHTGUN_Y; }
bool is_pedal(PortType type) { return port_kind(type) == P1_PEDAL || port_kind(type) == P1_PEDAL2; }
bool is_wide(const InputPort& control) { return control.mask > 0xFF; }

PlayerDevices& devices_of(const InputPort& control) { return players[port_player_index(control.type)]; }

/// Halves are rounded away from zero.
s64 divide_rounded(s64 value, int divisor) { return (value + (value < 0 ? -divisor : divisor) / 2) / divisor; }

s64 rest_value(const InputPort& control) { return control.default_value * 100 / analog_range(control).sensitivity; }

int signed_minimum(const InputPort& control) {
    const AnalogRange range = analog_range(control);
    if (range.minimum <= range.maximum) return range.minimum;
    return range.minimum - (is_wide(control) ? 0x10000 : 0x100);
}

std::optional<u32> first_host_axis(const ControlSequence& keys) {
    bool negated = false;
    for (const ControlCode code : keys.used()) {
        if (!negated && is_joystick_axis_code(code)) return return_os_joycode(code);
        negated = code == CODE_NOT && !negated;
    }
    return std::nullopt;
}

/// How far the mouse and the keys move the control this frame.
s64 relative_motion(const InputPort& control) {
    const int key_delta = analog_range(control).key_delta;
    const ControlSequence& second_keys = input_port_seq(*(&control + 1));

    s64 motion = devices_of(control).trackball[axis_of(control.type)];
    if (seq_pressed(input_port_seq(control))) motion -= key_delta;
    if (is_pedal(control.type)) {
        // A pedal's second sequence is never pressed: it reads "Y" when the pedal is to rise by itself.
        if (motion == 0 && second_keys.first() == KEYCODE_Y) motion = key_delta;
        motion = -motion;
    } else if (seq_pressed(second_keys)) {
        motion += key_delta;
    }
    return control.type & IPF_REVERSE ? -motion : motion;
}

/// The position that a host axis stands for. Sensitivity shapes the curve; 100 is a straight line.
s64 position_of_axis(const InputPort& control, double deflection, int sensitivity) {
    if (is_pedal(control.type)) deflection = -deflection;
    if (control.type & IPF_REVERSE) deflection = is_pedal(control.type) ? 128 - deflection : -deflection;

    const double full_deflection = is_wide(control) ? 32768 : 128;
    const int end = deflection > 0 ? analog_range(control).maximum : signed_minimum(control);
    const double share =
        std::min<double>(std::pow(std::abs(deflection) / full_deflection, 100.0 / sensitivity), POSITION_LIMIT);
    return s64((share * (end - control.default_value) + control.default_value) * 100 / sensitivity);
}

s64 within_limits(const InputPort& control, s64 position, int sensitivity) {
    const s64 value = divide_rounded(std::clamp(position, -POSITION_LIMIT, POSITION_LIMIT) * sensitivity, 100);
    const s64 limited = std::min<s64>(std::max<s64>(value, signed_minimum(control)), analog_range(control).maximum);
    return limited == value ? position : divide_rounded(limited * 100, sensitivity);
}

void move_stick(const InputPort& control, AnalogPosition& position, s64 motion) {
    PlayerDevices& devices = devices_of(control);
    const Axis axis = axis_of(control.type);
    int sensitivity = analog_range(control).sensitivity;

    if (is_light_gun(control.type) && (devices.light_gun[AXIS_X] != 0 || devices.light_gun[AXIS_Y] != 0)) {
        devices.axes_before[axis] = 0;
        devices.axes[axis] = devices.light_gun[axis];
        position.scaled = false;
        sensitivity = 100;
    }

    if (motion == 0 && (control.type & IPF_CENTER)) {
        const s64 rest = rest_value(control);
        if (position.current != rest) motion = (position.current > rest ? -100 : 100) / sensitivity;
    }

    const bool follows_axis = devices.axes[axis] != 0 || devices.axes_before[axis] != 0;
    const s64 target =
        follows_axis ? position_of_axis(control, devices.axes[axis], sensitivity) : position.current + motion;
    position.current = within_limits(control, target, sensitivity);
}

} // namespace

void reset_analog_devices() { players = {}; }

void init_analog_seq() {
    for (PlayerDevices& devices : players) devices.axis_codes.fill(CODE_NONE);
    for (const InputPort& entry : input_ports()) {
        if (!is_analog_type(entry.type)) continue;
        if (const auto host_code = first_host_axis(input_port_seq(entry))) {
            devices_of(entry).axis_codes[axis_of(entry.type)] = *host_code;
        }
    }
}

void read_analog_devices() {
    for (int player = 0; player < HOST_ANALOG_PLAYERS; ++player) {
        PlayerDevices& devices = players[player];
        const PointerReading motion = osd_trak_read(player);
        const PointerReading aim = osd_lightgun_read(player);
        devices.axes_before = devices.axes;
        devices.axes = osd_analogjoy_read(player, devices.axis_codes);
        devices.trackball = {motion.x, motion.y};
        devices.light_gun = {aim.x, aim.y};
    }
}

AnalogPosition analog_rest_position(const InputPort& control) {
    return {.current = rest_value(control), .previous = rest_value(control)};
}

void update_analog_port(const InputPort& control, AnalogPosition& position) {
    if (!input_port_available(control)) return;
    position.previous = position.current;
    const s64 motion = relative_motion(control);
    if (is_relative(control.type)) {
        position.current = (control.type & IPF_CENTER ? rest_value(control) : position.current) + motion;
    } else {
        move_stick(control, position, motion);
    }
}

u16 analog_port_value(const InputPort& control, const AnalogPosition& position) {
    const s64 distance = position.current - position.previous;
    const int covered = distance == 0 ? 0 : cpu_scalebyfcount(int(std::min(std::abs(distance), POSITION_LIMIT)));
    const s64 now = position.previous + (distance < 0 ? -covered : covered);
    if (!position.scaled) return u16(now);

    const AnalogRange range = analog_range(control);
    const s64 value = divide_rounded(now * range.sensitivity, 100);
    // Above 100 percent an internal unit is coarser than the port's, and the last step could wrap past a limit: the
    // documented read only scales and masks, so that a paddle of sensitivity 200 held at its maximum of 0xFF reads 256,
    // which its mask makes 0. Here a control that has limits reads within them.
    const bool coarse = range.sensitivity > 100 && !is_relative(control.type);
    return u16(coarse ? std::min<s64>(std::max<s64>(value, signed_minimum(control)), range.maximum) : value);
}
