// The way of the sound from the core's mixer to the device.
#include "frontend/audio/output.h"

#include "core/machine.h"
#include "frontend/audio/sound_stream.h"
#include "frontend/audio/usable_plugins.h"
#include "frontend/config.h"
#include "frontend/sysdep.h"
#include "host/audio.h"
#include "host/options.h"

#include <cmath>

using namespace frontend;

namespace {

constexpr int MASTER_CHANNEL = 1;
constexpr int VOLUME_RANGE = 32; ///< in dB

struct Output {
    std::optional<DspRequest> request; ///< what opened the device, which a pause closes
    std::optional<Dsp> dsp;
    std::optional<DeviceMixer> mixer;
    SoundStream stream;
    double samples_per_frame = 0;
    double fraction_owed = 0;
} output;

/// Each frame would be the rate over the frame rate, cut to a whole sample (367 at 22050 Hz and 60 Hz, where the
/// device plays 367.5), so that the device runs short and plays its last frame again now and then; here frames are a
/// sample longer now and then, so that the core makes exactly as many as the device plays.
int next_frame_length() {
    double whole = 0;
    output.fraction_owed = std::modf(output.fraction_owed + output.samples_per_frame, &whole);
    return static_cast<int>(whole);
}

void open_device(bool stereo) {
    const DspRequest request{
        .buffer_seconds = config.sound.bufsize / Machine->description->frame_rate,
        .device = config.sound.audiodevice,
        .rate = options.sample_rate,
        .format = {.channels = stereo ? 2 : 1},
    };
    output.dsp = sysdep_dsp_create(usable_dsp_plugins, request);
    if (!output.dsp) return;

    output.request = request;
    output.mixer = sysdep_mixer_create(usable_mixer_plugins, config.sound.mixerdevice);
    if (config.sound.volume_given) osd_set_mastervolume(config.sound.volume);
}

} // namespace

std::vector<DspPlugin> frontend::usable_dsp_plugins(sysdep_dsp_plugins().begin(), sysdep_dsp_plugins().end());
std::vector<MixerPlugin> frontend::usable_mixer_plugins;

void frontend::sound_plugins_init(OptionRegistry& registry) {
    usable_dsp_plugins = plugin_manager_init_plugins("dsp", sysdep_dsp_plugins(), registry);
    usable_mixer_plugins = plugin_manager_init_plugins("mixer", sysdep_mixer_plugins, registry);
}

void frontend::sound_plugins_exit(OptionRegistry& registry) {
    plugin_manager_exit_plugins(usable_mixer_plugins, registry);
    plugin_manager_exit_plugins(usable_dsp_plugins, registry);
}

void frontend::feed_sound_device() {
    if (output.dsp) sound_stream_update(output.stream, *output.dsp);
}

int frontend::queued_sound_frames() {
    return output.dsp ? sound_stream_pending(output.stream) / output.dsp->channels : 0;
}

int osd_start_audio_stream(bool stereo) {
    osd_stop_audio_stream();
    if (config.sound.enabled) open_device(stereo);

    options.sample_rate = output.dsp ? output.dsp->device.rate : config.sound.silent_rate();
    Machine->sample_rate = options.sample_rate;
    output.samples_per_frame = static_cast<double>(options.sample_rate) / Machine->description->frame_rate;
    return next_frame_length();
}

int osd_update_audio_stream(std::span<const s16> samples) {
    if (output.dsp) sound_stream_write(output.stream, samples);
    return next_frame_length();
}

void osd_stop_audio_stream() {
    sysdep_dsp_destroy(output.dsp);
    sysdep_mixer_destroy(output.mixer);
    output = {};
}

void osd_sound_enable(bool enable) {
    if (!enable) {
        sysdep_dsp_destroy(output.dsp);
    } else if (output.request && !output.dsp) {
        output.dsp = sysdep_dsp_create(usable_dsp_plugins, *output.request);
        output.stream = {};
    }
}

void osd_set_mastervolume(int attenuation) {
    const int level = ((attenuation + VOLUME_RANGE) * 100 + VOLUME_RANGE / 2) / VOLUME_RANGE;
    if (output.mixer) sysdep_mixer_set(*output.mixer, MASTER_CHANNEL, {level, level});
}

int osd_get_mastervolume() {
    const auto levels = output.mixer ? sysdep_mixer_get(*output.mixer, MASTER_CHANNEL) : std::nullopt;
    return levels ? static_cast<int>(levels->left * VOLUME_RANGE / 100.0 - VOLUME_RANGE - 0.5) : -VOLUME_RANGE;
}
