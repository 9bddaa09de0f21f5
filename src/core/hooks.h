// The calls that go against the order of the folders. run/ fills them in; until then they do nothing.
#pragma once

struct RunHooks {
    void (*before_reset)() = [] {}; ///< a pass begins, before the frame's timers are made
    void (*sound_reset)() = [] {};
    void (*start_of_frame)() = [] {};
    bool (*updatescreen)() = [] { return false; }; ///< true ends the run
    void (*end_of_vblank)() = [] {};
    void (*end_of_pass)() = [] {}; ///< before the machine's own `machine_stop`
    void (*pause)(bool paused) = [](bool) {};
};

inline RunHooks run_hooks;

/// Dims the picture and silences the sound, or brings both back.
inline void kalp_pause(bool paused) { run_hooks.pause(paused); }
