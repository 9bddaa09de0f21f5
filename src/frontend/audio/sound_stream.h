// The short queue between the core's frames of sound and the device.
#pragma once

#include "frontend/audio/dsp.h"

#include <array>

namespace frontend {

struct SoundStream {
    std::array<std::vector<s16>, 3> buffers; ///< a frame in each, the oldest first
    std::size_t filled = 0;
    std::size_t position = 0; ///< in the oldest, which is kept after its end until another follows
};

/// Queues a frame, or drops it when the queue is full.
void sound_stream_write(SoundStream& stream, std::span<const s16> samples);

/// Gives the device as much as it has room for. When that is more than there is, the last frame is played again.
void sound_stream_update(SoundStream& stream, Dsp& dsp);

/// The samples of all channels that the device has not had yet.
int sound_stream_pending(const SoundStream& stream);

} // namespace frontend
