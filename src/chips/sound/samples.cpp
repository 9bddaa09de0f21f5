// The sample player.
#include "chips/sound/samples.h"

#include "base/log.h"
#include "base/text.h"
#include "core/machine.h"
#include "sound/mixer.h"

namespace {

// The machine's channel n is mixer channel first_channel + n, with n below `channels`.
struct SamplePlayer {
    SampleSet set;
    int first_channel = 0, channels = 0;
} player;

// With the sound off this refuses every channel without a log entry; otherwise only an
// out-of-range channel is logged, under the caller's name.
bool can_use(int channel, const char* caller) {
    if (Machine->sample_rate == 0) return false;
    if (channel >= 0 && channel < player.channels) return true;
    logerror("error: %s() called with channel = %d, but only %d channels allocated\n", caller, channel,
             player.channels);
    return false;
}

} // namespace

bool samples_sh_start(const SoundSlot& slot) {
    const auto& record = sound_record<SamplesInterface>(slot);
    // All the channels are allocated in one call and share one level, and the rest of the player
    // reaches them by adding to the first.
    player = {
        .set = readsamples(record.names, Machine->driver->name),
        .first_channel = mixer_allocate_channels(std::vector<MixerLevel>(record.channels, record.mixing_level)),
        .channels = record.channels,
    };
    for (int i = 0; i < player.channels; ++i)
        mixer_set_name(player.first_channel + i, strprintf("Sample #%d", i).c_str());
    return true;
}

void sample_start(int channel, int number, bool loop) {
    const int count = static_cast<int>(player.set.size());
    const bool is_listed = number >= 0 && number < count;
    // The quiet refusals come first: no samples at all, or a listed sample whose file did not
    // load. `is_listed` has to be tested before the set is indexed. A number outside the list
    // passes this line on a usable channel and is logged below.
    if (count == 0 || (is_listed && !player.set[number]) || !can_use(channel, "sample_start")) return;
    if (!is_listed) {
        logerror("error: sample_start() called with samplenum = %d, but only %d samples available\n", number, count);
        return;
    }
    const Sample& sample = *player.set[number];
    logerror("play %d bit sample %d, channel %d\n", sample.resolution(), number, channel);
    play_sample(player.first_channel + channel, sample, sample.frequency, loop);
}

void sample_set_freq(int channel, int frequency) {
    if (!player.set.empty() && can_use(channel, "sample_adjust"))
        mixer_set_sample_frequency(player.first_channel + channel, frequency);
}

void sample_set_volume(int channel, int volume) {
    // Scales 0 to 255 down to the mixer's 0 to 100, rounding down: 255 gives 100 and 128 gives 50.
    if (!player.set.empty() && can_use(channel, "sample_adjust"))
        mixer_set_volume(player.first_channel + channel, volume * 100 / 255);
}

void sample_stop(int channel) {
    if (can_use(channel, "sample_stop")) mixer_stop_sample(player.first_channel + channel);
}

bool sample_playing(int channel) {
    // An unusable channel, or a machine with the sound off, reports that nothing is playing.
    return can_use(channel, "sample_playing") && mixer_is_sample_playing(player.first_channel + channel);
}
