// The timing of keys that repeat while held.
#pragma once

struct AutoRepeat {
    int frames = 0;
    int multiplier = 1;

    /// One frame. `consumed` is the input's own memory of its press; `speed` is in sixtieths of a second.
    bool fires(bool pressed, bool& consumed, int speed);
};
