// The choice of a video mode.
#pragma once

#include "frontend/blit/surface.h"
#include "frontend/config.h"

#include <optional>
#include <span>

namespace frontend {

/// The mode that the options force, else in full screen the tightest of `modes` around the picture, else the first,
/// and in a window the picture's own size. Without modes any size is possible. Bad options are reported and give no
/// mode.
std::optional<Size> choose_mode(std::span<const Size> modes, Size picture, const ScreenConfig& screen);

} // namespace frontend
