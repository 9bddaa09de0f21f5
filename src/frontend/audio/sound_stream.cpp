// The short queue between the core's frames of sound and the device.
#include "frontend/audio/sound_stream.h"

namespace frontend {
namespace {

bool oldest_is_played(const SoundStream& stream) {
    return stream.filled > 0 && stream.position == stream.buffers[0].size();
}

void release_oldest(SoundStream& stream) {
    std::rotate(stream.buffers.begin(), stream.buffers.begin() + 1, stream.buffers.end());
    --stream.filled;
    stream.position = 0;
}

} // namespace

// A queue that ran dry would start its last frame again at once and, when the next frame came, finish playing that
// repeat before it. Here the last frame is started again only when the device asks for more before the next frame
// comes, and a frame that comes first takes its place, so that a frame is repeated only where the device would
// otherwise go without.
void sound_stream_write(SoundStream& stream, std::span<const s16> samples) {
    if (samples.empty()) return;
    if (oldest_is_played(stream)) release_oldest(stream);
    if (stream.filled < stream.buffers.size()) stream.buffers[stream.filled++].assign(samples.begin(), samples.end());
}

void sound_stream_update(SoundStream& stream, Dsp& dsp) {
    // A device that goes by the clock starts counting at the first frame, which so stays in hand as a reserve.
    if (stream.filled == 0) return;

    for (int room = sysdep_dsp_get_freespace(dsp); room > 0;) {
        if (oldest_is_played(stream) && stream.filled > 1) release_oldest(stream);
        if (oldest_is_played(stream)) stream.position = 0;

        const auto rest = std::span(stream.buffers[0]).subspan(stream.position);
        const int count = std::min(room, static_cast<int>(rest.size()) / dsp.channels);
        const int written = sysdep_dsp_write(dsp, rest.first(count * dsp.channels));
        if (written <= 0) return;
        stream.position += written * dsp.channels;
        if (written < count) return;
        room -= written;
    }
}

int sound_stream_pending(const SoundStream& stream) {
    std::size_t samples = 0;
    for (const auto& buffer : std::span(stream.buffers).first(stream.filled)) samples += buffer.size();
    return static_cast<int>(samples - stream.position);
}

} // namespace frontend
