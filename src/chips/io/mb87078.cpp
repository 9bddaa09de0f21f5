// The MB87078 electronic volume control.
#include "chips/io/mb87078.h"

#include "chips/io/pins.h"

#include <array>
#include <cmath>
#include <utility>

namespace {

// Turns control and attenuation writes into a gain for each channel and passes changed gains to
// the callback as percentages. Writes and resets only alter the registers; update_gains then works
// out the gains again and compares them with those kept from last time. Data goes to the channel
// that the last control word chose, so the control word comes first.
enum Control : u8 { CHANNEL = 0x03, ENABLE = 0x04, FULL_GAIN = 0x08, LEAST_GAIN = 0x10 };

constexpr u8 NO_ATTENUATION = 0x3F;

struct Channel {
    u8 control = ENABLE, data = NO_ATTENUATION;
    float decibels = 0;
};

struct Mb87078Chip {
    MB87078Interface interface;
    std::array<Channel, 4> channels;
    int chosen = 0;
    bool in_reset = false;
};

std::array<Mb87078Chip, 4> chips;

// The order of the tests decides: a disabled channel is off whatever its other bits say, and least
// gain beats full gain. Data 0x33 gives (51 - 63) * 0.5 = -6 dB, which percent_of cuts to 50.
float gain_of(const Channel& channel) {
    if (!(channel.control & ENABLE)) return -256;
    if (channel.control & LEAST_GAIN) return -32;
    if (channel.control & FULL_GAIN) return 0;
    return (channel.data - NO_ATTENUATION) * 0.5f;
}

int percent_of(float decibels) { return static_cast<int>(100 * std::pow(10.0, decibels / 20.0)); }

void update_gains(Mb87078Chip& chip) {
    for (int number = 0; number < 4; ++number) {
        const float gain = gain_of(chip.channels[number]);
        // The new gain is stored before the callback runs, so a callback that reads the gain back
        // gets the new one.
        if (std::exchange(chip.channels[number].decibels, gain) != gain)
            notify(chip.interface.gain_changed_cb, number, percent_of(gain));
    }
}

} // namespace

void MB87078_start(int which, const MB87078Interface& interface) {
    if (unsigned(which) >= chips.size()) return;
    chips[which].interface = interface;
    MB87078_reset_comp_w(which, false);
    MB87078_reset_comp_w(which, true);
}

void MB87078_reset_comp_w(int which, bool level) {
    Mb87078Chip& chip = chips[which & 3];
    chip.in_reset = !level;
    // The decibels survive the clearing, or update_gains could not tell which channels had
    // changed.
    if (chip.in_reset)
        for (Channel& channel : chip.channels) channel = {.decibels = channel.decibels};
    update_gains(chip);
}

void MB87078_data_w(int which, u8 data, bool dsel) {
    Mb87078Chip& chip = chips[which & 3];
    if (chip.in_reset) return;
    if (dsel) {
        chip.chosen = data & CHANNEL;
        chip.channels[chip.chosen].control = data;
    } else {
        chip.channels[chip.chosen].data = data & NO_ATTENUATION;
    }
    update_gains(chip);
}

float MB87078_gain_decibel_r(int which, int channel) { return chips[which & 3].channels[channel & 3].decibels; }
int MB87078_gain_percent_r(int which, int channel) { return percent_of(MB87078_gain_decibel_r(which, channel)); }
