// What the user chose for the front end. The option tables fill it; a few hot keys change it during a run.
#pragma once

#include "base/types.h"
#include "host/options.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace frontend {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OutputFile = std::unique_ptr<std::FILE, FileCloser>;

constexpr int MAX_SCALE = 8;
constexpr int MAX_FRAMESKIP = 11;
constexpr int NOT_GIVEN = -1;

struct VideoConfig {
    int widthscale = 1, heightscale = 1;
    bool scale_given = false; ///< by an option, or by the effect; else the display chooses one that suits the screen
    int arbheight = 0;        ///< the exact height to stretch to, or 0
    int effect = 0;
    bool autodouble = false;
    bool scanlines = false;

    bool artwork = false, use_backdrops = false, use_overlays = false, use_bezels = false;
    bool norotate = false, ror = false, rol = false, autoror = false, autorol = false, flipx = false, flipy = false;

    std::string vectorres;
    float beam = 1, flicker = 0;
};

struct PacingConfig {
    int frameskipper = 1;
    bool throttle = false;
    bool sleep_idle = false;
    bool autoframeskip = false;
    int max_autoframeskip = 0;
    int frameskip = 0; ///< frames skipped in every twelve
    int frames_to_run = 0;
};

/// A key symbol of the display library and the host key code that it is to stand for.
struct KeyMapping {
    u32 symbol;
    u8 host_code;
};

struct ScreenConfig {
    bool fullscreen = false;
    bool doublebuf = false;
    int vidmode_w = NOT_GIVEN, vidmode_h = NOT_GIVEN, modenumber = NOT_GIVEN;
    std::vector<KeyMapping> key_mappings;
};

struct SoundConfig {
    bool enabled = true;
    int fakesound = 0;
    int samplefreq = 0;
    float bufsize = 3; ///< in video frames
    int volume = 0;    ///< in dB
    bool volume_given = false;
    bool timer = false;
    std::string audiodevice, mixerdevice, dsp_plugin, mixer_plugin;

    /// The rate at which the core makes sound that nobody hears.
    int silent_rate() const { return fakesound ? 8000 : 0; }
};

struct InputConfig {
    int joytype = 0;
    bool analogstick = false;
    bool mouse = true;
    bool ugcicoin = false;
    bool usb_ps_gamepad = false;
    bool rapidfire = false;
    std::string ctrlr;
    std::string recordname, playbackname;
};

struct StartupConfig {
    std::string system_name;
    std::array<std::string, 12> images;      ///< the last one given for each type of device
    std::vector<ImageFileOption> image_list; ///< all of them in order, each with the type of device that mounts it
    std::string ramsize;
    OutputFile stdout_redirection, stderr_redirection, log;

    std::string language;
    bool fuzzycmp = false;
    bool loadconfig = false;
    int showconfig = 0, manhelp = 0, version = 0, help = 0;
    bool answered = false; ///< an option has printed all that the user asked for
};

struct Config {
    VideoConfig video;
    PacingConfig pacing;
    ScreenConfig screen;
    SoundConfig sound;
    InputConfig input;
    StartupConfig startup;
};

inline Config config;

} // namespace frontend
