// The TLC34076 palette DAC, which sets the first 256 colours of the machine's palette. There is one.
#pragma once

#include "core/handlers.h"

/// At machine init, and at a reset of the board. Colour components have 6 or 8 bits. The colours already written, the
/// addresses and the registers that it does not set stay as they were.
void tlc34076_reset(int dac_width);

/// Sixteen registers, mirrored.
u8 tlc34076_r(Offset offset);
void tlc34076_w(Offset offset, u8 data);

inline constexpr auto tlc34076_lsb_r = lane_r<tlc34076_r, 0>;
inline constexpr auto tlc34076_lsb_w = lane_w<tlc34076_w, 0>;
inline constexpr auto tlc34076_msb_r = lane_r<tlc34076_r, 8>;
inline constexpr auto tlc34076_msb_w = lane_w<tlc34076_w, 8>;
