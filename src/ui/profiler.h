// Shows how the host's time is shared among the sections of the emulation that are marked for it.
#pragma once

class Bitmap;

// clang-format off
enum ProfilerSection {
    PROFILER_END = -1,
    PROFILER_CPU1, PROFILER_CPU2, PROFILER_CPU3, PROFILER_CPU4, PROFILER_CPU5, PROFILER_CPU6, PROFILER_CPU7,
    PROFILER_CPU8, PROFILER_MEMORY_READ, PROFILER_MEMORY_WRITE, PROFILER_VIDEO, PROFILER_DRAWGFX, PROFILER_COPYBITMAP,
    PROFILER_TILEMAP_DRAW, PROFILER_TILEMAP_DRAW_ROZ, PROFILER_TILEMAP_UPDATE, PROFILER_ARTWORK, PROFILER_BLIT,
    PROFILER_SOUND, PROFILER_MIXER, PROFILER_TIMER_CALLBACK, PROFILER_HISCORE, PROFILER_INPUT, PROFILER_EXTRA,
    PROFILER_USER1, PROFILER_USER2, PROFILER_USER3, PROFILER_USER4,
    PROFILER_PROFILER, PROFILER_IDLE, // these two are no part of the emulation
    PROFILER_SECTION_COUNT
};
// clang-format on

void profiler_start();
void profiler_stop();

/// Enters a section, or with PROFILER_END leaves the one entered last. Time goes to the innermost section. Its name has
/// one underscore, as C++ keeps every name with two in a row for the compiler's own use.
void profiler_mark(ProfilerSection section);

/// Draws the shares of the last six frames, and begins a new frame.
void profiler_show(Bitmap& bitmap);
