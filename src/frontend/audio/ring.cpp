// The ring between the emulation and a device that fetches its sound from another thread.
#include "frontend/audio/ring.h"

#include <bit>

namespace frontend {

// The ring and each fetch of the device follow the buffer length asked for, where a fixed ring of 5,880 bytes would be
// shorter than a fetch of 5,880 sample frames and leave a gap in each; the ring plays once it holds its reserve, and
// what a fetch lacks is silence rather than whatever the device's buffer held.
SoundRing make_sound_ring(const DspRequest& request) {
    constexpr int SMALLEST_RING = 5880;
    const int frame_bytes = request.format.frame_bytes();
    const int reserve = static_cast<int>(request.rate * request.buffer_seconds);
    return {
        .bytes = std::vector<u8>(std::max(SMALLEST_RING, 2 * reserve * frame_bytes)),
        .reserve = static_cast<std::size_t>(reserve * frame_bytes),
        .frame_bytes = frame_bytes,
        .fetch_frames = static_cast<int>(std::bit_floor<unsigned>(std::clamp(reserve / 3, 64, 4096))),
    };
}

int sound_ring_write(SoundRing& ring, std::span<const u8> bytes) {
    const std::size_t size = ring.bytes.size();
    if (ring.fill == size) return 0;

    const std::size_t count = std::min(bytes.size(), size - ring.fill);
    const std::size_t position = (ring.read_position + ring.fill) % size;
    const std::size_t before_wrap = std::min(count, size - position);
    std::copy_n(bytes.begin(), before_wrap, ring.bytes.begin() + position);
    std::copy_n(bytes.begin() + before_wrap, count - before_wrap, ring.bytes.begin());
    ring.fill += count;
    ring.playing |= ring.fill >= ring.reserve;
    return static_cast<int>(bytes.size()) / ring.frame_bytes;
}

void sound_ring_read(SoundRing& ring, std::span<u8> output) {
    const std::size_t size = ring.bytes.size();
    const std::size_t count = ring.playing ? std::min(output.size(), ring.fill) : 0;
    const std::size_t before_wrap = std::min(count, size - ring.read_position);
    std::copy_n(ring.bytes.begin() + ring.read_position, before_wrap, output.begin());
    std::copy_n(ring.bytes.begin(), count - before_wrap, output.begin() + before_wrap);
    std::ranges::fill(output.subspan(count), 0);
    ring.read_position = (ring.read_position + count) % size;
    ring.fill -= count;
    ring.playing = count == output.size();
}

} // namespace frontend
