// The way of the sound from the core's mixer to the device. The core's calls are in host/audio.h.
#pragma once

namespace frontend {

/// Once a frame: gives the device as much queued sound as it has room for.
void feed_sound_device();

/// The sample frames that wait for the device.
int queued_sound_frames();

} // namespace frontend
