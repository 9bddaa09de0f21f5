// The streams' buffers, and how far into the frame each has been generated.
#include "sound/streams.h"

#include "base/text.h"
#include "core/machine.h"
#include "sound/mixer.h"
#include "sound/sound.h"

#include <cmath>
#include <vector>

namespace {

struct Stream {
    std::vector<s16> buffer;
    double filter_seconds = 0; ///< the RC filter's time constant; 0 for none
    int filter_memory = 0;

    // The first stream of a group keeps these for all of them.
    int joined = 0; ///< 0 in the others, and in free slots
    int sample_rate = 0;
    int position = 0;
    int parameter = 0;
    StreamCallback generate = nullptr;
    StreamMultiCallback generate_joined = nullptr;
    bool generating = false;
};

/// By mixer channel.
std::array<Stream, MIXER_MAX_CHANNELS> streams;

bool is_channel(int channel) { return channel >= 0 && channel < MIXER_MAX_CHANNELS; }

int open_streams(std::initializer_list<StreamChannel> channels, int sample_rate, int parameter) {
    sample_rate = std::max(sample_rate, 0);
    int first = NO_STREAM;
    for (const auto& [name, level] : channels) {
        const int channel = mixer_allocate_channel(level);
        if (!name.empty()) mixer_set_name(channel, name.c_str());
        streams[channel].buffer.resize(mixer_most_samples_per_frame(sample_rate));
        if (first == NO_STREAM) first = channel;
    }
    // With the sound off the channels exist, for the sake of their levels, but nothing is ever generated.
    streams[first].joined = Machine->sample_rate == 0 ? 0 : static_cast<int>(channels.size());
    streams[first].sample_rate = sample_rate;
    streams[first].parameter = parameter;
    return first;
}

void generate(int channel, int length) {
    Stream& stream = streams[channel];
    const auto next_samples = [&](int i) {
        return std::span(streams[channel + i].buffer).subspan(stream.position, length);
    };

    // A generator that reads the bus or raises an interrupt can come back to its own chip's handlers.
    stream.generating = true;
    if (stream.generate) {
        stream.generate(stream.parameter, next_samples(0));
    } else {
        std::array<std::span<s16>, MIXER_MAX_CHANNELS> outputs;
        for (int i = 0; i < stream.joined; ++i) outputs[i] = next_samples(i);
        stream.generate_joined(stream.parameter, std::span(outputs).first(stream.joined));
    }
    stream.generating = false;
    stream.position += length;
}

void apply_RC_filter(Stream& stream, std::span<s16> samples, int sample_rate) {
    if (stream.filter_seconds <= 0) return;
    // The documented filter sums in int, where a full-scale step times a constant near unity passes 31 bits; these are
    // in 64 bits.
    const auto kept = static_cast<s64>(0x10000 * std::exp(-1 / stream.filter_seconds / sample_rate));
    for (s16& sample : samples) {
        sample = static_cast<s16>(sample + (stream.filter_memory - sample) * kept / 0x10000);
        stream.filter_memory = sample;
    }
}

void finish_frame(int first) {
    Stream& group = streams[first];
    const int length = mixer_need_samples_this_frame(first, group.sample_rate);
    if (length > group.position) generate(first, length - group.position);
    group.position = 0;

    for (int channel = first; channel < first + group.joined; ++channel) {
        const auto frame = std::span(streams[channel].buffer).first(length);
        apply_RC_filter(streams[channel], frame, group.sample_rate);
        mixer_play_streamed_sample_16(channel, frame, group.sample_rate);
    }
}

} // namespace

void streams_sh_start() { streams = {}; }

void streams_sh_stop() { streams = {}; }

void streams_sh_update() {
    for (int channel = 0; channel < MIXER_MAX_CHANNELS; ++channel)
        if (streams[channel].joined != 0) finish_frame(channel);
}

std::string stream_name(const char* kind, int index, int count) {
    return count == 1 ? kind : strprintf("%s #%d", kind, index + 1);
}

int stream_init(const std::string& name, MixerLevel level, int sample_rate, int parameter, StreamCallback generate) {
    const int channel = open_streams({{name, level}}, sample_rate, parameter);
    streams[channel].generate = generate;
    return channel;
}

int stream_init_multi(std::initializer_list<StreamChannel> channels, int sample_rate, int parameter,
                      StreamMultiCallback generate) {
    const int first = open_streams(channels, sample_rate, parameter);
    streams[first].generate_joined = generate;
    return first;
}

void stream_update(int channel, int min_interval) {
    if (!is_channel(channel)) return;
    const Stream& stream = streams[channel];
    if (stream.joined == 0 || stream.generating) return;

    const int due = sound_scalebufferpos(mixer_need_samples_this_frame(channel, stream.sample_rate));
    const int length = std::max(due - stream.position, 0);
    // The documented test weighs each sample as whole microseconds, a million divided by the rate and truncated; this
    // weighs it exactly, so a chip's interval is met up to a sample sooner at rates that do not divide a million.
    if (s64{length} * 1'000'000 > s64{min_interval} * stream.sample_rate) generate(channel, length);
}

void set_RC_filter(int channel, int r1, int r2, int r3, int capacitance) {
    if (!is_channel(channel)) return;
    const double load = double(r2) + r3;
    streams[channel].filter_seconds = r1 + load > 0 ? r1 * load / (r1 + load) * capacitance * 1e-12 : 0;
}
