// The volume controls of the host's sound device. Levels run from 0 to 100.
#pragma once

#include "frontend/audio/plugins.h"

#include <array>
#include <string>

namespace frontend {

constexpr int DEVICE_MIXER_CHANNELS = 10;

struct MixerLevels {
    int left = 0, right = 0;
    bool operator==(const MixerLevels&) const = default;
};

/// What a plugin provides.
struct MixerDevice {
    std::array<bool, DEVICE_MIXER_CHANNELS> available{};
    bool (*set)(int channel, MixerLevels levels) = nullptr;
    std::optional<MixerLevels> (*get)(int channel) = nullptr;
    void (*destroy)() = nullptr;
};

/// It is given the name of the device.
using MixerPlugin = PluginRecord<MixerDevice, std::string>;

/// No platform has one yet, which leaves the master volume without effect.
inline constexpr std::span<const MixerPlugin> sysdep_mixer_plugins;

struct DeviceMixer {
    struct Channel {
        MixerLevels current, at_opening;
        bool set_by_us = false;
    };
    MixerDevice device;
    std::array<Channel, DEVICE_MIXER_CHANNELS> channels{};
};

std::optional<DeviceMixer> sysdep_mixer_create(std::span<const MixerPlugin> plugins, const std::string& device_name);
/// Restores the levels that this program changed, unless someone else has changed them since.
void sysdep_mixer_destroy(std::optional<DeviceMixer>& mixer);

bool sysdep_mixer_set(DeviceMixer& mixer, int channel, MixerLevels levels);
std::optional<MixerLevels> sysdep_mixer_get(DeviceMixer& mixer, int channel);

} // namespace frontend
