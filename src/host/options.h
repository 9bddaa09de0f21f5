// The options of a run: filled by the front end, read by everything else.
#pragma once

#include "base/types.h"

#include <string>
#include <string_view>
#include <vector>

struct FileHandle;
enum DeviceType : u8;

/// An image that a run starts with, and the type of device that is to mount it.
struct ImageFileOption {
    std::string name;
    DeviceType type;
};

struct RunOptions {
    // Open files, or null; the front end owns them.
    FileHandle* record_file = nullptr;
    FileHandle* playback_file = nullptr;
    FileHandle* language_file = nullptr;

    bool debugger_on = false;
    bool cheats_on = false;
    bool no_prompts = true; ///< do not wait for a key after a ROM warning
    bool skip_disclaimer = false;
    bool skip_gameinfo = false;
    bool disable_normal_ui = false;

    int sample_rate = 0; ///< 0 turns sound off
    bool use_samples = false;
    bool use_filter = false;

    float brightness = 1;
    float pause_brightness = 1;
    float gamma = 1;
    int color_depth = 0; ///< 0 leaves the choice to the machine
    int ui_orientation = 0;
    int min_width = 0, min_height = 0;

    int vector_width = 0, vector_height = 0;
    int beam = 0x10000; ///< width in 16.16 fixed point
    float vector_flicker = 0;
    float vector_intensity = 1;
    bool translucency = false;
    bool antialias = false;

    int use_artwork = 0; ///< 1 backdrops, 2 overlays, 4 bezels
    int artwork_resolution = 0;
    bool artwork_crop = false;

    char savegame = 0; ///< the state slot to load at the start, or 0
    bool crc_only = false;
    std::string bios;
    std::string cheat_file = "cheat.dat"; ///< the name of the cheat database
    u32 ram = 0;                          ///< in bytes; 0 for the system's default

    /// Receives the device layer's text for the user; null means standard output.
    void (*printf_output)(std::string_view text) = nullptr;
};

inline RunOptions options;

/// Whether the cheats or the debugger may write a machine's memory itself, past its map: a machine then keeps each
/// part of its memory where the processor's region holds it.
inline bool memory_edited_directly() { return options.cheats_on || options.debugger_on; }
