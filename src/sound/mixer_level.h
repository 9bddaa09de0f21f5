// The word with which a chip asks for a mixer channel.
#pragma once

/// Bits 0-7 are the default mixing level: a percentage or, above 100, a share of 255 that stands for 25 percent.
/// Bits 8-9 are the pan and bits 10-11 the gain, so a plain percentage is a centred channel without gain.
using MixerLevel = int;

enum MixerPan { MIXER_PAN_CENTER, MIXER_PAN_LEFT, MIXER_PAN_RIGHT };
enum MixerGain { MIXER_GAIN_1X, MIXER_GAIN_2X, MIXER_GAIN_4X, MIXER_GAIN_8X };

constexpr MixerLevel mixer_level(int level, MixerPan pan, MixerGain gain = MIXER_GAIN_1X) {
    return (level & 0xFF) | pan << 8 | gain << 10;
}
