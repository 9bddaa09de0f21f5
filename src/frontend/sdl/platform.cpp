// The start and the end of SDL, and the clock.
#include "frontend/sysdep.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace frontend {

bool sysdep_init() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL: Error: %s\n", SDL_GetError());
        return false;
    }
    std::fputs("SDL: Info: SDL initialized\n", stderr);
    std::atexit(SDL_Quit);
    return true;
}

void sysdep_close() { SDL_Quit(); }

// Microseconds since the first call, in 64 bits and from a clock that never goes back: a count of 32 bits would pass
// from its highest value to its lowest after 36 minutes, and the time of day jumps when the host's clock is set.
s64 uclock() {
    using namespace std::chrono;
    static const auto base = steady_clock::now();
    return duration_cast<microseconds>(steady_clock::now() - base).count();
}

void sysdep_wait_until(s64 time, bool may_sleep) {
    for (s64 left = time - uclock(); left > 0; left = time - uclock()) {
        if (may_sleep) std::this_thread::sleep_for(std::chrono::microseconds(left));
    }
}

} // namespace frontend
