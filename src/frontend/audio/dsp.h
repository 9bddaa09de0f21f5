// A sound device: what its plugin provides, and the conversion and timing that go on top.
#pragma once

#include "base/types.h"
#include "frontend/audio/plugins.h"

#include <string>

namespace frontend {

/// Amounts of sound are counted in sample frames: one sample for each channel.
struct SampleFormat {
    int channels = 1;
    bool sixteen_bit = true; ///< signed; eight-bit samples are unsigned

    int frame_bytes() const { return channels * (sixteen_bit ? 2 : 1); }
};

struct DspRequest {
    float buffer_seconds = 0;
    std::string device;
    int rate = 0;
    SampleFormat format;
};

struct DspDevice {
    int rate = 0;
    SampleFormat format;
    int buffer_size = 0;                         ///< 0 for the length that was asked for
    int (*get_freespace)() = nullptr;            ///< without it the clock tells
    int (*write)(std::span<const u8>) = nullptr; ///< returns the sample frames taken, or -1
    void (*destroy)() = nullptr;
};

using DspPlugin = PluginRecord<DspDevice, DspRequest>;

struct Dsp {
    DspDevice device;
    int channels = 1; ///< of the 16-bit sound that is written to it
    bool timer_based = false;
    std::optional<s64> last_time;
    s64 millionths_owed = 0; ///< the part of a sample frame that the last reckoning left over
    std::vector<u8> converted;
};

/// Opens the first of `plugins` that works, or the one that the options name. It may settle on another rate.
std::optional<Dsp> sysdep_dsp_create(std::span<const DspPlugin> plugins, const DspRequest& request);
void sysdep_dsp_destroy(std::optional<Dsp>& dsp);

int sysdep_dsp_get_freespace(Dsp& dsp);
/// Returns the sample frames taken, or -1.
int sysdep_dsp_write(Dsp& dsp, std::span<const s16> samples);

} // namespace frontend
