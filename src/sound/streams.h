// Streams let a chip generate its samples late, and still in step with the program: before it changes anything that
// can be heard it calls `stream_update`, and the end of each frame generates the rest.
#pragma once

#include "base/types.h"
#include "sound/mixer_level.h"

#include <initializer_list>
#include <span>
#include <string>

/// Fills the whole of `samples`.
using StreamCallback = void (*)(int parameter, std::span<s16> samples);

/// A buffer for each of a group of joined streams, all of one length.
using StreamOutputs = std::span<const std::span<s16>>;
using StreamMultiCallback = void (*)(int parameter, StreamOutputs outputs);

struct StreamChannel {
    std::string name;
    MixerLevel level = 0;
};

/// For a chip that is not started. `stream_update` ignores it.
constexpr int NO_STREAM = -1;

void streams_sh_start();
void streams_sh_update();
void streams_sh_stop();

/// The name alone for the only one of its kind, and numbered from 1 among several.
std::string stream_name(const char* kind, int index, int count);

/// Opens a stream on a new mixer channel and returns that channel's number. It cannot fail, whatever the rate.
/// Without a name, the channel goes by its number.
int stream_init(const std::string& name, MixerLevel level, int sample_rate, int parameter, StreamCallback generate);
/// Opens streams that one routine generates together, on consecutive channels, and returns the first.
int stream_init_multi(std::initializer_list<StreamChannel> channels, int sample_rate, int parameter,
                      StreamMultiCallback generate);

/// Generates the samples that are due by now, if they span more than `min_interval` microseconds. With a negative
/// interval the generator runs even when none is due. A group goes by its first channel.
void stream_update(int channel, int min_interval = 0);

/// A one-pole low-pass filter behind a stream, in ohms and picofarads. A capacitance of 0 removes it.
void set_RC_filter(int channel, int r1, int r2, int r3, int capacitance);
