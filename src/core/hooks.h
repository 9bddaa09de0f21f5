// The calls that go against the order of the folders. run/ fills them in; until then they do nothing.
#pragma once

#include "base/types.h"

#include <string>

struct RunHooks {
    void (*before_reset)() = [] {}; ///< a pass begins, before the frame's timers are made
    void (*sound_reset)() = [] {};
    void (*start_of_frame)() = [] {};
    bool (*updatescreen)() = [] { return false; }; ///< true ends the run
    void (*end_of_vblank)() = [] {};
    void (*end_of_pass)() = [] {}; ///< before the machine's own `machine_stop`
    void (*pause)(bool paused) = [](bool) {};
    /// What a state is made with besides the machine: the name that its slots take from the images, empty for the
    /// system's own; and a CRC of the images that the machine only reads.
    std::string (*state_image_name)() = [] { return std::string(); };
    u32 (*state_images_crc)() = [] { return u32{0}; };
};

inline RunHooks run_hooks;

/// Dims the picture and silences the sound, or brings both back.
inline void kalp_pause(bool paused) { run_hooks.pause(paused); }
