// The step sizes of 12-bit ADPCM, which OKI's and Yamaha's decoders share.
#pragma once

constexpr int geometric(double first, double ratio, int index) {
    while (index-- > 0) first *= ratio;
    return static_cast<int>(first);
}

constexpr int ADPCM_LAST_STEP = 48;
constexpr int adpcm_step_size(int step) { return geometric(16, 1.1, step); }
