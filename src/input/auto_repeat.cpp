// The timing of keys that repeat while held.
#include "input/auto_repeat.h"

#include "core/machine.h"

namespace {

constexpr int FIRST_WAIT_MULTIPLIER = 3;

} // namespace

bool AutoRepeat::fires(bool pressed, bool& consumed, int speed) {
    const bool was_held = consumed;
    consumed = pressed;
    if (!pressed) return false;
    // At 60 frames a second and speed 8, a held key fires at once, again on the 25th frame after
    // that, then on every 9th.
    if (was_held && ++frames <= speed * multiplier * double{Machine->description->frame_rate} / 60) return false;
    frames = 0;
    multiplier = was_held ? 1 : FIRST_WAIT_MULTIPLIER;
    return true;
}
