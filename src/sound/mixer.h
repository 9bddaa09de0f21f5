// Adds up to sixteen channels into each frame of sound for the host. A channel is fed by a stream, a frame at a time,
// or plays a sample from memory. Calls with a number that is no channel's do nothing.
#pragma once

#include "files/file.h"
#include "host/audio.h"
#include "sound/mixer_level.h"

#include <span>

constexpr int MIXER_MAX_CHANNELS = 16;

/// Opens the output.
void mixer_sh_start(const SoundOutput& output);
void mixer_sh_update();
void mixer_sh_stop();

/// Returns the first of the new, consecutive channels. Asking for more than there are ends the program.
int mixer_allocate_channels(std::span<const MixerLevel> levels);
int mixer_allocate_channel(MixerLevel level);

/// Null gives the channel a name made of its number. The name of a panned channel ends in its side.
void mixer_set_name(int channel, const char* name);
/// Null for a channel that is not in use.
const char* mixer_get_name(int channel);

// The volume is the machine's to set and the mixing level the user's. Both are percentages.
void mixer_set_volume(int channel, int volume);
void mixer_set_stereo_volume(int channel, int left, int right);
void mixer_set_mixing_level(int channel, int level);
int mixer_get_mixing_level(int channel);
int mixer_get_default_mixing_level(int channel);

/// Takes effect when the channel's frequency is next set, and only with the filter option; 0 is automatic.
void mixer_set_lowpass_frequency(int channel, int frequency);
void mixer_sound_enable_global_w(bool enable);

int mixer_samples_this_frame();
/// How many samples at `frequency` fill the rest of the channel's frame, and one more.
int mixer_need_samples_this_frame(int channel, int frequency);
/// The most that `mixer_need_samples_this_frame` can answer in this run.
int mixer_most_samples_per_frame(int frequency);
/// Hands over a frame of a stream. The channel plays no samples from memory after this.
void mixer_play_streamed_sample_16(int channel, std::span<const s16> samples, int frequency);

// The data must last as long as it plays.
void mixer_play_sample(int channel, std::span<const s8> data, int frequency, bool loop);
void mixer_play_sample_16(int channel, std::span<const s16> data, int frequency, bool loop);
void mixer_stop_sample(int channel);
bool mixer_is_sample_playing(int channel);
void mixer_set_sample_frequency(int channel, int frequency);

/// The mixer's bytes in a settings file: every channel's default level, then every channel's level.
constexpr int MIXER_CONFIG_SIZE = 2 * MIXER_MAX_CHANNELS;

/// Comes before the sound starts. The levels are used only if all the defaults are still the machine's.
void mixer_load_config(std::span<const u8, MIXER_CONFIG_SIZE> bytes);
void mixer_save_config(std::span<u8, MIXER_CONFIG_SIZE> bytes);
/// The same bytes at a file's position. A file that is cut short leaves every channel at its default.
void mixer_read_config(FileHandle& file);
bool mixer_write_config(FileHandle& file);
