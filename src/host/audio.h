// The host's sound output: one frame of signed 16-bit samples for each emulated frame.
#pragma once

#include "base/types.h"

#include <span>

/// Opens the output, sets the machine's sample rate to the one in use (0 with the sound off), and returns how many
/// samples a frame is to have on each side.
int osd_start_audio_stream(bool stereo);
/// Takes a frame, with left and right interleaved in stereo, and returns how many samples the next is to have.
/// The number goes up and down by one, so that it averages out at the sample rate.
int osd_update_audio_stream(std::span<const s16> samples);
void osd_stop_audio_stream();

/// The three calls above as a record, so that the mixer's frames can go elsewhere.
struct SoundOutput {
    int (*start)(bool stereo) = nullptr;
    int (*update)(std::span<const s16> samples) = nullptr;
    void (*stop)() = nullptr;
};
inline constexpr SoundOutput host_sound_output = {osd_start_audio_stream, osd_update_audio_stream,
                                                  osd_stop_audio_stream};

/// Switches the output off for a pause or a notice, and on again.
void osd_sound_enable(bool enable);

/// In decibels, from -32 to 0.
void osd_set_mastervolume(int attenuation);
int osd_get_mastervolume();
