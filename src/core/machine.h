// The running machine. What only one module needs of it is kept by that module.
//
// The record is meant to hold the 32 memory regions, the samples, the input ports and their defaults, a second
// user-interface font and the colour depth's alpha flag as well. Each of those is kept by the module that fills and
// reads it (core/regions, sound/sample_set, input/port_list, the user interface, video/alpha), where it is reached
// through that module's calls, so that the record names only what several modules share. The run's options are read in
// place in the same way, where the run would copy the recording and playback files and the debug flag into globals
// of its own.
#pragma once

#include "core/driver.h"

struct GfxSet;

constexpr int MAX_GFX_SETS = 32;

struct MachineState {
    const SystemDriver* driver = nullptr;
    const MachineDescription* description = nullptr;

    std::array<GfxSet*, MAX_GFX_SETS> gfx_sets{}; ///< in the order of the decode list
    Bitmap* screen_bitmap = nullptr;
    Rect visible_area;
    Rect display_area; ///< the visible area, or for a vector screen the whole bitmap
    int screen_depth = 16;
    int orientation = 0;

    std::span<Pen> pens;              ///< what to draw for each palette entry
    std::span<u16> driver_colortable; ///< as the machine's `palette_init` wrote it
    std::span<Pen> pen_colortable;    ///< the same as pens

    int sample_rate = 0; ///< 0 while sound is off

    GfxSet* ui_font = nullptr;
    int ui_font_width = 0, ui_font_height = 0;
    int ui_area_x = 0, ui_area_y = 0, ui_area_width = 0, ui_area_height = 0;
    int ui_orientation = 0;
    std::span<Pen> ui_colortable_1, ui_colortable_2;
};

inline MachineState machine_state;
inline constexpr MachineState* Machine = &machine_state;

/// Set once the user has been told why the run fails, so that vaguer messages stay unsaid.
inline bool bailing = false;

/// Set once a cheat has been used in this run.
inline bool he_did_cheat = false;

/// False for a run that is recorded, played back or cheated in.
bool kalp_highscore_enabled();
