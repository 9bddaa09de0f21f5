// The Motorola 6845 CRT controller as a set of registers, for machines that draw whole frames from its geometry; a
// machine has one. Those that draw from its outputs, clock by clock, use chips/video/crtc6845_clocked.h instead.
//
// Call `crtc6845_init` once at the start, map the port handlers, and call `crtc6845_time` once a frame. Writing any
// register but the cursor's schedules a full refresh. The registers are part of saved states.
#pragma once

#include "base/types.h"

struct Crtc6845Cursor {
    bool on = false;         ///< follows the blink
    int address = 0;         ///< in characters; 14 bits
    int top = 0, bottom = 0; ///< 0 to 31
    bool operator==(const Crtc6845Cursor&) const = default;
};

enum Crtc6845Personality {
    CRTC6845_GENUINE = 0,
    /// R0 to R8 are fixed at the CGA's 80 columns, but R6 follows R9 so that the rows make 200 lines.
    CRTC6845_FIXED_TIMING = 1,
};

struct Crtc6845Config {
    int clock_hz = 0; ///< of characters; it times the blink
    /// When a cursor register is written, and just before each change of the blink.
    void (*cursor_callback)(const Crtc6845Cursor& cursor) = nullptr;
    Crtc6845Personality personality = CRTC6845_GENUINE;
};

struct Crtc6845Chip;

/// The chip; never null.
extern Crtc6845Chip* const crtc6845;

/// Starts the chip afresh and returns it. A state load marks all of `dirtybuffer`.
Crtc6845Chip* crtc6845_init(const Crtc6845Config& config);
void crtc6845_set_clock(Crtc6845Chip* chip, int clock_hz);

/// An even offset is the index register, and an odd one the register that it selects.
u8 crtc6845_port_r(const Crtc6845Chip* chip, Offset offset);
void crtc6845_port_w(Crtc6845Chip* chip, Offset offset, u8 data);
u8 crtc6845_0_port_r(Offset offset);
void crtc6845_0_port_w(Offset offset, u8 data);

/// Changes the cursor's blink every 16 of the programmed frames, or every 32 when it is slow.
void crtc6845_time(Crtc6845Chip* chip);

int crtc6845_get_char_columns(const Crtc6845Chip* chip); ///< 0 to 255
int crtc6845_get_char_lines(const Crtc6845Chip* chip);   ///< 0 to 255
int crtc6845_get_char_height(const Crtc6845Chip* chip);  ///< 1 to 32
int crtc6845_get_start(const Crtc6845Chip* chip);        ///< in characters; 14 bits
Crtc6845Personality crtc6845_get_personality(const Crtc6845Chip* chip);
Crtc6845Cursor crtc6845_get_cursor(const Crtc6845Chip* chip);

// These write the register whatever the personality.
void crtc6845_set_char_columns(Crtc6845Chip* chip, u8 columns);
void crtc6845_set_char_lines(Crtc6845Chip* chip, u8 lines);
