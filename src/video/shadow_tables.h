// What the palette and its shadow tables need of each other. Private to them.
#pragma once

#include <array>

#include "base/types.h"

namespace coloring {

enum class ColorMode { indexed, direct15, direct32 };

/// Red, green and blue.
using Channels = std::array<u32, 3>;

/// Multiplies channels that end at `most` by a factor with `fraction_bits`, clipping each at `most`; above 1, with
/// `spread_excess` (highlight method 1), what the channels lose there is shared out among all three instead.
Channels scale_channels(Channels channels, u32 most, u32 factor, int fraction_bits, bool spread_excess);
/// The other way to brighten (highlight methods 2 and up): every channel goes up by `lift`, to `most` at the most.
Channels lift_channels(Channels channels, u32 most, u32 lift);

/// Makes the tables that the machine's video flags ask for, for its `color_count` colours.
void shadow_tables_start(ColorMode mode, u32 video_flags, u32 color_count);
void shadow_tables_stop();

u8 highlight_method();

} // namespace coloring
