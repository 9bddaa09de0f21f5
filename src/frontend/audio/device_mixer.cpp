// The volume controls of the host's sound device.
#include "frontend/audio/device_mixer.h"

#include "frontend/config.h"

#include <cstdlib>

namespace frontend {

// Each available channel's level is read once here and kept as both current and at_opening, so
// that sysdep_mixer_destroy has something to put back and sysdep_mixer_get something to compare
// with.
std::optional<DeviceMixer> sysdep_mixer_create(std::span<const MixerPlugin> plugins, const std::string& device_name) {
    const auto device = plugin_manager_create_instance("sysdep_mixer", plugins, config.sound.mixer_plugin, device_name);
    if (!device) return std::nullopt;

    DeviceMixer mixer{*device};
    for (int channel = 0; channel < DEVICE_MIXER_CHANNELS; ++channel) {
        if (!device->available[channel]) continue;
        const auto levels = device->get(channel);
        // One unreadable channel gives up the whole mixer, and the device is closed first because
        // no DeviceMixer will own it.
        if (!levels) {
            device->destroy();
            return std::nullopt;
        }
        mixer.channels[channel] = {.current = *levels, .at_opening = *levels};
    }
    return mixer;
}

void sysdep_mixer_destroy(std::optional<DeviceMixer>& mixer) {
    if (!mixer) return;
    for (int channel = 0; channel < DEVICE_MIXER_CHANNELS; ++channel) {
        // Called for its side effect: where the level has moved by other hands, it replaces the
        // channel's record, which clears set_by_us and so prevents the restore below.
        sysdep_mixer_get(*mixer, channel);
        if (mixer->channels[channel].set_by_us) mixer->device.set(channel, mixer->channels[channel].at_opening);
    }
    mixer->device.destroy();
    mixer.reset();
}

bool sysdep_mixer_set(DeviceMixer& mixer, int channel, MixerLevels levels) {
    // A refused level leaves the record as it was.
    if (!mixer.device.available[channel] || !mixer.device.set(channel, levels)) return false;
    mixer.channels[channel].current = levels;
    mixer.channels[channel].set_by_us = true;
    return true;
}

std::optional<MixerLevels> sysdep_mixer_get(DeviceMixer& mixer, int channel) {
    const auto reported = mixer.device.available[channel] ? mixer.device.get(channel) : std::nullopt;
    if (!reported) return std::nullopt;

    // Devices round levels to their own steps. A larger difference is someone else's doing.
    constexpr int ROUNDING = 5;
    DeviceMixer::Channel& known = mixer.channels[channel];
    // After 50 was set, a reported 47 still returns 50, while 40 becomes both the current level
    // and the one to restore.
    if (std::abs(reported->left - known.current.left) > ROUNDING ||
        std::abs(reported->right - known.current.right) > ROUNDING)
        known = {.current = *reported, .at_opening = *reported};
    return known.current;
}

} // namespace frontend
