// The platform that the tests run on: a screen in memory, a sound device that records, and a clock that never waits.
// It takes the place of frontend/sdl. Tests of whole runs use it through support/run_program.h.
#pragma once

#include "frontend/sysdep.h"
#include "host/control_codes.h"

#include <functional>

struct Picture {
    int width = 0, height = 0;
    std::vector<u32> pixels; ///< 0xRRGGBB, row by row

    u32 at(int x, int y) const { return pixels.at(x >= 0 && x < width ? y * width + x : -1); }
    bool operator==(const Picture&) const = default;
};

struct SoundRecording {
    int rate = 0;
    int channels = 1;
    std::vector<s16> samples; ///< left and right alternate in stereo
};

/// The kind of computer that the host pretends to be.
struct HostSetup {
    bool has_display = true;
    bool has_sound = true;
    int screen_depth = 32;
    std::vector<frontend::Size> modes;     ///< none: any size will do
    std::optional<frontend::Size> desktop; ///< none: the scale that the options give, or 1
    std::vector<frontend::JoystickShape> joysticks;
    s64 frame_cost = 100; ///< the microseconds that each frame seems to take; nothing else but waiting takes time
    s64 wake_delay = 0;   ///< the microseconds by which every wait ends late
};

struct HeadlessHost {
    HostSetup setup;
    std::function<void()> on_poll;  ///< at the end of every frame: the moment for input
    std::function<void()> on_close; ///< when the display is closed, before the machine's memory goes
    frontend::MouseState mouse;     ///< its motion is cleared when it is read

    s64 now = 0; ///< in microseconds
    s64 time_slept = 0;
    frontend::Size mode;
    int picture_x = 0, picture_y = 0; ///< where in the mode the picture was last shown
    int frames_shown = 0;
    u8 leds = 0;
    SoundRecording sound;
};

inline HeadlessHost headless;

/// A host as new, with no key down.
void headless_reset(const HostSetup& setup = {});

/// Presses or releases a KEYCODE_.
void headless_key(ControlCode key, bool down = true);

/// The frame last shown, without the black border that a larger mode puts around it.
Picture headless_picture();
