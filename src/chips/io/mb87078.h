// The MB87078 electronic volume control: four attenuators in steps of half a decibel. There are four chips.
#pragma once

#include "base/types.h"

struct MB87078Interface {
    void (*gain_changed_cb)(int channel, int percent) = nullptr;
};

/// Every channel starts at full gain. A new chip reports nothing; one started again, as at a machine reset, reports
/// each channel that comes back to full gain.
void MB87078_start(int which, const MB87078Interface& interface);

/// While low, it holds the channels at full gain.
void MB87078_reset_comp_w(int which, bool level);
/// With `dsel` a control word, which also chooses the channel; otherwise that channel's attenuation.
void MB87078_data_w(int which, u8 data, bool dsel);

/// -256 for a channel that is off.
float MB87078_gain_decibel_r(int which, int channel);
int MB87078_gain_percent_r(int which, int channel);
