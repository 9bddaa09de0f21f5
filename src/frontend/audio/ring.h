// The ring between the emulation and a device that fetches its sound from another thread. The plugin does the locking.
#pragma once

#include "frontend/audio/dsp.h"

namespace frontend {

struct SoundRing {
    std::vector<u8> bytes;
    std::size_t read_position = 0;
    std::size_t fill = 0;
    std::size_t reserve = 0; ///< the fill at which it starts to play, and starts again after running dry
    bool playing = false;
    int frame_bytes = 1;
    int fetch_frames = 0; ///< how many sample frames the device should fetch at a time
};

/// A ring that keeps the requested length of sound in reserve, with room for as much again.
SoundRing make_sound_ring(const DspRequest& request);

/// What does not fit is dropped. Returns the sample frames dealt with: all of them, or none when the ring is full.
int sound_ring_write(SoundRing& ring, std::span<const u8> bytes);

/// Fills `output` wholly, with silence for what is lacking.
void sound_ring_read(SoundRing& ring, std::span<u8> output);

} // namespace frontend
