// The way of the sound from the core's mixer to the device. The core's calls are in host/audio.h.
#pragma once

namespace frontend {

struct OptionRegistry;

// The start and the end of the plugins for devices and mixers, which may have options of their own.
void sound_plugins_init(OptionRegistry& registry);
void sound_plugins_exit(OptionRegistry& registry);

/// Once a frame: gives the device as much queued sound as it has room for.
void feed_sound_device();

/// The sample frames that wait for the device.
int queued_sound_frames();

} // namespace frontend
