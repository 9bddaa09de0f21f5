// Noise for chips whose own generator is not modelled. It is apart from the machine's random numbers, so that a
// recorded run plays back the same whatever the sample rate.
#pragma once

#include "base/types.h"

class RandomBytes {
public:
    u8 next() {
        state = state * 1664525 + 1013904223;
        return static_cast<u8>(state >> 24);
    }

private:
    u32 state = 1;
};
