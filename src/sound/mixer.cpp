// The mixer's channels, their levels, and the sums that become each frame.
#include "sound/mixer.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "base/text.h"
#include "core/machine.h"
#include "sound/resampler.h"
#include "sound/sound.h"
#include "sound/sums.h"

#include <cstdlib>
#include <variant>
#include <vector>

namespace {

enum Side { LEFT, RIGHT };

// Also what a number without a channel reports, so the settings file holds 255 for unused
// channels. Being above 100, it can never be taken as a saved level.
constexpr int UNUSED_LEVEL = 0xFF;
// The volumes multiply without a bound in the documented mixer, and a negative one wraps to a huge one; here the
// product stops at 0 and at 256 times unity, which times a 16-bit sample still fits 32 bits.
constexpr int LOUDEST = 0xFFFF;
constexpr int SPARE_SUMS = 8192; // room for what channels mix beyond the end of the frame

struct MixerChannel {
    std::string name;
    std::array<int, 2> volume{};
    // A shift count: 0 to 3 stand for 1, 2, 4 and 8 times.
    int gain = 0;
    int pan = MIXER_PAN_CENTER;
    int mixing_level = UNUSED_LEVEL;
    int default_mixing_level = UNUSED_LEVEL;
    int lowpass_frequency = 0;

    int frame_position = 0; ///< output samples of this frame that it has been mixed into
    // One for each side. Both are restarted and retuned together, because mix() takes the progress
    // of one as that of both.
    std::array<Resampler, 2> resamplers;

    bool is_stream = false;
    bool is_playing = false;
    bool is_looping = false;
    std::variant<std::span<const s8>, std::span<const s16>> sample;
    // Counted in samples of the source, not of the output.
    std::size_t sample_position = 0;
};

// Channels are mixed into `sums`, each at its own pace. Once a frame, mixer_sh_update completes
// the playing samples, clips the sums into `frame`, hands that to the output and moves what lies
// beyond it to the front for the next frame.
struct Mixer {
    std::array<MixerChannel, MIXER_MAX_CHANNELS> channels;
    int channels_in_use = 0;
    bool stereo = false;
    bool enabled = true;
    // Samples for each side, as last requested by the output. It can change with every frame but
    // stays below the length of the sums.
    int samples_this_frame = 0;
    std::array<std::vector<s32>, 2> sums; ///< from the start of this frame; the right side only in stereo
    int sums_in_use = 0;                  ///< all later ones are zero
    std::vector<s16> frame;
    SoundOutput output;
} mixer;

/// From the settings file, for as long as they fit the channels that this run allocates.
std::optional<std::array<u8, MIXER_CONFIG_SIZE>> saved_levels;

std::span<MixerChannel> channels_in_use() { return std::span(mixer.channels).first(mixer.channels_in_use); }

MixerChannel* find_channel(int number) {
    return number >= 0 && number < mixer.channels_in_use ? &mixer.channels[number] : nullptr;
}

int sums_length() { return static_cast<int>(mixer.sums[LEFT].size()); }

/// 256 is unity.
int loudness(const MixerChannel& channel, Side side) {
    // A disabled mixer still mixes, at loudness 0, so samples keep their pace and go on from the
    // right place when it is enabled again.
    if (!mixer.enabled) return 0;
    // Volume 100, level 25 and 2x gain give 100 * 25 * 256 * 2 / 10000 = 128, half of unity.
    // Dividing last keeps the precision.
    const s64 product = (s64{channel.volume[side]} * channel.mixing_level * 256 << channel.gain) / 10000;
    return static_cast<int>(std::clamp<s64>(product, 0, LOUDEST));
}

bool is_heard_on(const MixerChannel& channel, Side side) {
    // In mono everything goes to the left sums, whatever the pan, and the right sums are empty.
    if (!mixer.stereo) return side == LEFT;
    return channel.pan != (side == LEFT ? MIXER_PAN_RIGHT : MIXER_PAN_LEFT);
}

std::span<s32> sums_ahead(const MixerChannel& channel, Side side, int end) {
    // `end` counts from the start of the frame, not from the channel's position, and must not lie
    // before that position.
    return std::span(mixer.sums[side]).first(end).subspan(channel.frame_position);
}

/// Mixes until the source ends or the frame position reaches `end`; returns how much of the source that took.
template <typename Sample> std::size_t mix(MixerChannel& channel, std::span<const Sample> source, int end) {
    Resampler::Progress done;
    // A centred channel in stereo mixes the same source twice. The position moves only after both
    // sides are done, so that they write to the same stretch of the frame.
    for (const Side side : {LEFT, RIGHT})
        if (is_heard_on(channel, side))
            done = channel.resamplers[side].mix(source, loudness(channel, side), sums_ahead(channel, side, end));
    channel.frame_position += static_cast<int>(done.produced);
    // carry_over moves and clears sums only up to this mark, so every write to the sums has to
    // raise it.
    mixer.sums_in_use = std::max(mixer.sums_in_use, channel.frame_position);
    return done.consumed;
}

void set_frequency(MixerChannel& channel, int frequency) {
    for (Resampler& resampler : channel.resamplers)
        resampler.set_frequencies(frequency, Machine->sample_rate, channel.lowpass_frequency);
}

void end_sample(MixerChannel& channel) {
    channel.is_playing = false;
    for (const Side side : {LEFT, RIGHT}) {
        if (!is_heard_on(channel, side)) continue;
        // The resampler's tail may run past the end of the frame, so it gets the rest of the
        // buffer. The channel's position stays put, and whatever plays next is mixed over the
        // tail.
        const std::size_t tail = channel.resamplers[side].flush(sums_ahead(channel, side, sums_length()));
        mixer.sums_in_use = std::max(mixer.sums_in_use, channel.frame_position + static_cast<int>(tail));
    }
}

void mix_sample_until(MixerChannel& channel, int end) {
    const auto mix_to_its_end = [&](auto data) {
        // The sample position is kept across calls, so a sample can be spread over many frames or
        // over several catch-ups in one frame.
        channel.sample_position += mix(channel, data.subspan(channel.sample_position), end);
        return channel.sample_position == data.size();
    };
    while (channel.is_playing && channel.frame_position < end) {
        if (!std::visit(mix_to_its_end, channel.sample)) continue;
        // A looping sample goes round as often as the stretch needs. The resampler is not
        // restarted here, so it runs on across the seam.
        channel.sample_position = 0;
        if (!channel.is_looping) end_sample(channel);
    }
}

/// The channel, with its sample mixed up to the present so that a change affects only what follows.
MixerChannel* caught_up_channel(int number) {
    MixerChannel* channel = find_channel(number);
    // Streams are never caught up, since their is_playing is false; they advance only when samples
    // are handed over.
    if (channel && channel->is_playing) mix_sample_until(*channel, sound_scalebufferpos(mixer.samples_this_frame));
    return channel;
}

template <typename Sample> void play_sample(int number, std::span<const Sample> data, int frequency, bool loop) {
    // Catching up first lets the old sample sound up to this moment before it is replaced.
    MixerChannel* channel = caught_up_channel(number);
    if (!channel || channel->is_stream || Machine->sample_rate == 0) return;

    // Both sides start afresh, even one that the pan leaves unheard.
    for (Resampler& resampler : channel->resamplers) resampler.restart();
    set_frequency(*channel, frequency);
    channel->sample = data;
    channel->sample_position = 0;
    channel->is_playing = true;
    channel->is_looping = loop;
    // A sample of no length ends where it begins, having replaced the one before. Looped, it would never end.
    if (data.empty()) end_sample(*channel);
}

/// Either every channel of a run takes its saved level or none does.
void apply_saved_level(int number) {
    if (!saved_levels) return;
    // The defaults come first and the levels 16 bytes later, so channel 3 uses bytes 3 and 19.
    const int saved_default = (*saved_levels)[number];
    const int saved_level = (*saved_levels)[MIXER_MAX_CHANNELS + number];
    // A default that differs means the settings were saved for another set of channels. The
    // channel's own default must therefore be set before this is called.
    if (saved_default == mixer.channels[number].default_mixing_level && saved_level <= 100) {
        mixer.channels[number].mixing_level = saved_level;
        return;
    }
    // Dropping the table keeps later channels at their defaults; the loop puts back those that had
    // already taken a saved level.
    saved_levels.reset();
    for (int earlier = 0; earlier < number; ++earlier)
        mixer_set_mixing_level(earlier, mixer.channels[earlier].default_mixing_level);
}

// The result views the mixer's own buffer and holds only until the next frame is clipped.
std::span<const s16> clip_frame() {
    const std::size_t count = mixer.samples_this_frame;
    const s32* left = mixer.sums[LEFT].data();
    const s32* right = mixer.sums[RIGHT].data();
    s16* frame = mixer.frame.data();
    if (!mixer.stereo) {
        std::transform(left, left + count, frame, clip_sample);
        return {frame, count};
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Stereo is interleaved, left first, so the frame holds twice as many values as there are
        // samples for each side.
        frame[2 * i] = clip_sample(left[i]);
        frame[2 * i + 1] = clip_sample(right[i]);
    }
    return {frame, 2 * count};
}

/// Moves what was mixed beyond the finished frame to the start of the next.
void carry_over() {
    // With 735 samples finished and 750 sums in use, 15 move to the front, the rest up to 750 are
    // zeroed, and 15 remain in use. If fewer sums are in use than the frame is long, all are
    // simply cleared.
    const int finished = std::min(mixer.samples_this_frame, mixer.sums_in_use);
    if (finished == 0) return;
    for (std::vector<s32>& sums : mixer.sums) {
        // The right side has no sums in mono.
        if (sums.empty()) continue;
        const auto end = sums.begin() + mixer.sums_in_use;
        std::fill(std::copy(sums.begin() + finished, end, sums.begin()), end, 0);
    }
    mixer.sums_in_use -= finished;
}

} // namespace

void mixer_sh_start(const SoundOutput& output) {
    // This drops all channels, so they must be allocated after the start. The saved levels live
    // outside the mixer and survive it.
    mixer = {.output = output};
    mixer.stereo = Machine->description->sound_flags & SOUND_SUPPORTS_STEREO;
    mixer.samples_this_frame = std::max(output.start(mixer.stereo), 0);

    const int length = mixer.samples_this_frame + SPARE_SUMS;
    mixer.sums[LEFT].resize(length);
    mixer.sums[RIGHT].resize(mixer.stereo ? length : 0);
    // Room for both sides interleaved, at the longest frame that mixer_sh_update allows.
    mixer.frame.resize(2 * length);
}

void mixer_sh_update() {
    for (MixerChannel& channel : channels_in_use()) {
        mix_sample_until(channel, mixer.samples_this_frame);
        // A channel that ran 15 samples past the frame starts the next one at 15. One that fell
        // short starts at 0, and its gap stays silent.
        channel.frame_position = std::max(channel.frame_position - mixer.samples_this_frame, 0);
    }
    // The order matters: the frame is clipped before carry_over overwrites its sums, and
    // carry_over still needs the old frame length, which is replaced last.
    const int wanted_next = mixer.output.update(clip_frame());
    carry_over();
    mixer.samples_this_frame = std::clamp(wanted_next, 0, sums_length() - 1);
}

void mixer_sh_stop() {
    mixer.output.stop();
    // The channels keep their levels, so mixer_save_config can still read them after the stop.
    for (MixerChannel& channel : mixer.channels) channel.is_playing = false;
    saved_levels.reset();
}

int mixer_allocate_channels(std::span<const MixerLevel> levels) {
    const int first = mixer.channels_in_use;
    const int wanted = first + static_cast<int>(levels.size());
    if (wanted > MIXER_MAX_CHANNELS) {
        logerror("Too many mixer channels (requested %d, available %d)\n", wanted, MIXER_MAX_CHANNELS);
        std::exit(1);
    }
    for (const MixerLevel word : levels) {
        // The count rises before the channel is filled in, because mixer_set_name finds only
        // channels in use.
        const int number = mixer.channels_in_use++;
        MixerChannel& channel = mixer.channels[number];
        const int level = bits(word, 0, 8);
        // A level of 255 becomes 25 and one of 128 becomes 12.
        channel.mixing_level = channel.default_mixing_level = level > 100 ? level * 25 / 255 : level;
        channel.pan = bits(word, 8, 2);
        channel.gain = bits(word, 10, 2);
        channel.volume = {100, 100};
        apply_saved_level(number);
        // This comes after the pan is set, because the name's ending depends on it.
        mixer_set_name(number, nullptr);
    }
    return first;
}

int mixer_allocate_channel(MixerLevel level) { return mixer_allocate_channels({&level, 1}); }

void mixer_set_name(int number, const char* name) {
    MixerChannel* channel = find_channel(number);
    if (!channel) return;
    channel->name = name ? name : strprintf("<channel #%d>", number);
    if (channel->pan == MIXER_PAN_LEFT) channel->name += " (Lt)";
    if (channel->pan == MIXER_PAN_RIGHT) channel->name += " (Rt)";
}

const char* mixer_get_name(int number) {
    const MixerChannel* channel = find_channel(number);
    // The pointer is into the channel's name and is good only until that name is set again.
    return channel && !channel->name.empty() ? channel->name.c_str() : nullptr;
}

void mixer_set_volume(int number, int volume) { mixer_set_stereo_volume(number, volume, volume); }

void mixer_set_stereo_volume(int number, int left, int right) {
    if (MixerChannel* channel = caught_up_channel(number)) channel->volume = {left, right};
}

void mixer_set_mixing_level(int number, int level) {
    if (MixerChannel* channel = caught_up_channel(number)) channel->mixing_level = level;
}

int mixer_get_mixing_level(int number) {
    const MixerChannel* channel = find_channel(number);
    return channel ? channel->mixing_level : UNUSED_LEVEL;
}

int mixer_get_default_mixing_level(int number) {
    const MixerChannel* channel = find_channel(number);
    return channel ? channel->default_mixing_level : UNUSED_LEVEL;
}

void mixer_set_lowpass_frequency(int number, int frequency) {
    if (MixerChannel* channel = find_channel(number)) channel->lowpass_frequency = frequency;
}

void mixer_sound_enable_global_w(bool enable) {
    // Loudness is read at the time of mixing, so every playing sample must be mixed up to now
    // under the old setting before the flag changes.
    for (int number = 0; number < mixer.channels_in_use; ++number) caught_up_channel(number);
    mixer.enabled = enable;
}

int mixer_samples_this_frame() { return mixer.samples_this_frame; }

int mixer_need_samples_this_frame(int number, int frequency) {
    const MixerChannel* channel = find_channel(number);
    if (!channel || Machine->sample_rate == 0) return 0;
    // A channel already mixed past the frame's end needs none, where an unsigned count would ask for some four billion,
    // and the product is taken in 64 bits, where 32 would overflow at a few seconds' worth.
    const s64 missing = mixer.samples_this_frame - channel->frame_position;
    // With 735 samples missing, a stream at 22050 into an output at 44100 needs 367 and a half;
    // the division drops the half and the added one covers it.
    return missing < 0 ? 0 : static_cast<int>(missing * frequency / Machine->sample_rate + 1);
}

int mixer_most_samples_per_frame(int frequency) {
    // Based on the whole buffer, since no frame is longer and no channel's position is below 0.
    return Machine->sample_rate == 0 ? 0 : static_cast<int>(s64{sums_length()} * frequency / Machine->sample_rate + 1);
}

void mixer_play_streamed_sample_16(int number, std::span<const s16> samples, int frequency) {
    MixerChannel* channel = find_channel(number);
    if (!channel || Machine->sample_rate == 0) return;
    // This stays set until the mixer is started again, and play_sample refuses the channel from
    // then on.
    channel->is_stream = true;
    channel->is_playing = false;
    set_frequency(*channel, frequency);
    // The limit is the end of the buffer, not of the frame, so the extra sample that was asked for
    // is kept for the next frame. Input beyond the buffer is dropped.
    mix(*channel, samples, sums_length());
}

void mixer_play_sample(int number, std::span<const s8> data, int frequency, bool loop) {
    play_sample(number, data, frequency, loop);
}

void mixer_play_sample_16(int number, std::span<const s16> data, int frequency, bool loop) {
    play_sample(number, data, frequency, loop);
}

void mixer_stop_sample(int number) {
    // The check has already caught the channel up, so the tail is flushed at the present position.
    // It also proves the number valid for the direct index.
    if (mixer_is_sample_playing(number)) end_sample(mixer.channels[number]);
}

bool mixer_is_sample_playing(int number) {
    // Asking advances the sample, because one that was playing at the last catch-up may have ended
    // since.
    const MixerChannel* channel = caught_up_channel(number);
    return channel && channel->is_playing;
}

void mixer_set_sample_frequency(int number, int frequency) {
    if (mixer_is_sample_playing(number)) set_frequency(mixer.channels[number], frequency);
}

void mixer_load_config(std::span<const u8, MIXER_CONFIG_SIZE> bytes) { copy_bytes(saved_levels.emplace(), bytes); }

void mixer_save_config(std::span<u8, MIXER_CONFIG_SIZE> bytes) {
    // All sixteen entries are written, in use or not, so the table has a fixed size.
    for (int number = 0; number < MIXER_MAX_CHANNELS; ++number) {
        bytes[number] = static_cast<u8>(mixer_get_default_mixing_level(number));
        bytes[MIXER_MAX_CHANNELS + number] = static_cast<u8>(mixer_get_mixing_level(number));
    }
}

void mixer_read_config(FileHandle& file) {
    // A short read would leave part of the table unfilled, so all of it is discarded.
    if (kalp_fread(file, saved_levels.emplace()) != MIXER_CONFIG_SIZE) saved_levels.reset();
}

bool mixer_write_config(FileHandle& file) {
    std::array<u8, MIXER_CONFIG_SIZE> bytes;
    mixer_save_config(bytes);
    return kalp_fwrite(file, bytes) == bytes.size();
}
