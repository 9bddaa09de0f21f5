// The Motorola 6845 CRT controller, for machines that step it a character at a time and draw from its outputs; a
// machine has one. Those that only ask for the screen's geometry use chips/video/crtc6845.h instead.
//
// Call `crtc6845_config` at the start, `crtc6845_reset` at each reset, `crtc6845_clock` for each character and
// `crtc6845_frameclock` once a frame.
#pragma once

#include "base/types.h"

#include <array>

/// Each may be null. They are called from within `crtc6845_clock`.
struct Crtc6845Outputs {
    using Output = void (*)(int value);

    Output memory_address = nullptr; ///< at every clock
    Output row_address = nullptr;    ///< at the start of every line
    Output horizontal_sync = nullptr;
    Output vertical_sync = nullptr;
    Output display_enable = nullptr;
    Output cursor = nullptr;       ///< 1 where the cursor begins, in the visible half of its blink; 0 where it ends
    Output cursor_state = nullptr; ///< 3 where it begins, or 2 in the hidden half; 0 where it ends
};

/// Plain data, so that a machine can keep it as bytes; any contents are safe. The defaults are those of a reset.
struct Crtc6845State {
    u8 address_register = 0;
    std::array<u8, 32> registers{};

    u8 column = 0, row_address = 0, row = 0;
    u8 horizontal_sync_count = 0, vertical_sync_count = 0, adjust_count = 0;
    u8 frame_count = 0;
    u16 memory_address = 0, row_start = 0, next_row_start = 0;

    // Flags. The first three make the first clock begin a frame.
    u8 end_of_line = 1, end_of_row = 1, last_row = 1;
    u8 in_adjust = 0;
    u8 horizontal_sync = 0, vertical_sync = 0;
    u8 horizontal_display = 0, vertical_display = 0;
    u8 display_output = 0, cursor_output = 0;

    // In how many clocks, this one included, a skewed output changes; 0 for never.
    u8 cursor_delay = 0, display_on_delay = 0, display_off_delay = 0;
};

/// Takes the outputs and resets the chip.
void crtc6845_config(const Crtc6845Outputs& outputs);
void crtc6845_reset();

void crtc6845_address_w(Offset, u8 data);
void crtc6845_register_w(Offset, u8 data);

/// All but R14 to R17 read 0.
u8 crtc6845_register_r(Offset);

void crtc6845_clock();

/// Takes up to `limit` clocks at once, so long as they would only move the memory address and the column on: none
/// reaches a register that the column or the address is compared with, and no output would be reported. Returns how
/// many it took, which may be none. Only for a machine that takes no memory address output.
int crtc6845_clock_quietly(int limit);

/// Drives the cursor's blink, which takes 50 frames.
void crtc6845_frameclock();

Crtc6845State crtc6845_get_state();
void crtc6845_set_state(const Crtc6845State& state);

int crtc6845_memory_address_r(); ///< 14 bits
int crtc6845_row_address_r();    ///< 5 bits
bool crtc6845_horizontal_sync_r();
bool crtc6845_vertical_sync_r();
bool crtc6845_display_enabled_r();
bool crtc6845_cursor_enabled_r();
