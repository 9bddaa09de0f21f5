// What a system draws beside its picture: LEDs and segments, and lines of status text.
#pragma once

#include "base/types.h"

#include <span>
#include <string>
#include <string_view>

class Bitmap;

/// Draws a pattern of one character to a pixel, with '\r' between rows. A '1' is drawn in the pen `value`; a letter
/// from 'a' on in the machine's pen 1 or 0, as that bit of `value` says; anything else is left out.
void draw_led(Bitmap& bitmap, std::string_view pattern, u32 value, int x, int y);

/// Registers, for this run, a routine that calls statetext_display_text for each of its lines.
void statetext_add_function(void (*show_lines)());
/// Runs those routines. Their lines pile up from the bottom of the screen.
void statetext_display(Bitmap& bitmap);
void statetext_display_text(std::string_view text);

/// Draws status lines as the VIC and TED machines do at the end of a frame: from the last row of the visible area
/// upwards, each above the one before and cut at `longest` characters; an empty line takes no room. Their layout, which
/// the shared status lines above do not follow: those leave the last row of the screen free, and take a line of any
/// length.
void status_text_draw(Bitmap& bitmap, std::span<const std::string> lines, std::size_t longest);
