// The sound plugin on SDL. Its callback is the program's only other thread, and shares nothing but the ring.
#include "frontend/audio/ring.h"
#include "frontend/sysdep.h"

#include <SDL.h>

namespace frontend {
namespace {

// Carries sound from the run to SDL through one ring, which write_sound fills and fetch_sound
// drains. open_sound prepares the ring, starts the device and returns the functions that write to
// it and close it.
SoundRing ring;

/// SDL holds the audio lock meanwhile.
void fetch_sound(void*, Uint8* output, int length) {
    sound_ring_read(ring, {output, static_cast<std::size_t>(length)});
}

int write_sound(std::span<const u8> bytes) {
    // Holds off fetch_sound, so that it never reads a ring that is half written.
    SDL_LockAudio();
    const int taken = sound_ring_write(ring, bytes);
    SDL_UnlockAudio();
    return taken;
}

std::optional<DspDevice> open_sound(const DspRequest& request) {
    // Comes before the device opens: wanted.samples is taken from the ring, and the callback reads
    // it.
    ring = make_sound_ring(request);
    SDL_AudioSpec wanted{};
    wanted.freq = request.rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = request.format.channels;
    wanted.samples = ring.fetch_frames;
    wanted.callback = fetch_sound;
    // With no obtained spec asked for, SDL converts to the wanted one, so the request's rate and
    // channels hold below.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 || SDL_OpenAudio(&wanted, nullptr) < 0) {
        std::fputs("failed opening audio device\n", stderr);
        return std::nullopt;
    }
    // SDL opens a device paused; the callback gets its first call only after this.
    SDL_PauseAudio(0);

    std::fprintf(stderr, "info: audiodevice %s set to %dbit linear %s %dHz\n",
                 request.device.empty() ? "default" : request.device.c_str(), 16,
                 request.format.channels == 2 ? "stereo" : "mono", request.rate);
    return DspDevice{.rate = request.rate,
                     .format = {.channels = request.format.channels},
                     .write = write_sound,
                     .destroy = SDL_CloseAudio};
}

constexpr DspPlugin dsp_plugins[] = {{"sdl", "Simple Direct Library DSP plugin", open_sound, 3}};

} // namespace

std::span<const DspPlugin> sysdep_dsp_plugins() { return dsp_plugins; }

} // namespace frontend
