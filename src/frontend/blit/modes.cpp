// The choice of a video mode.
#include "frontend/blit/modes.h"

#include <algorithm>

namespace frontend {
namespace {

/// The list's own order decides among modes that fit equally tightly. A mode that fits is taken over the first one when
/// that is too small for the picture, which would otherwise lose its right and bottom edges: where no mode fits, the
/// first stays. (320x240 and 800x600 for a picture of 600x400 give 800x600.)
Size best_fit(std::span<const Size> modes, Size picture) {
    const auto fits = [&](Size mode) { return mode.width >= picture.width && mode.height >= picture.height; };
    Size best = modes.front();
    for (const Size mode : modes) {
        if (mode == picture) return mode;
        if (fits(mode) && (!fits(best) || mode.width < best.width || mode.height < best.height)) best = mode;
    }
    return best;
}

} // namespace

std::optional<Size> choose_mode(std::span<const Size> modes, Size picture, const ScreenConfig& screen) {
    if (modes.empty()) return picture;

    const Size forced{screen.vidmode_w, screen.vidmode_h};
    if (screen.modenumber != NOT_GIVEN) {
        std::fputs("SDL: -modenumber is deprecated. Use -vidmode_w and -vidmode_h\n", stderr);
    } else if (forced == Size{NOT_GIVEN, NOT_GIVEN}) {
        // A window need not take the size of a mode of the screen: one of the whole screen's size, with a small
        // picture in its middle, is of no use on today's displays, whose only mode is often their own size. So a
        // window is the picture's size, and only the full screen looks for a mode.
        return screen.fullscreen ? best_fit(modes, picture) : picture;
    } else if (forced.width == NOT_GIVEN || forced.height == NOT_GIVEN) {
        std::fputs("SDL: You have to specify -vidmode_w and -vidmode_h\n", stderr);
    } else if (std::ranges::find(modes, forced) == modes.end()) {
        std::fprintf(stderr, "SDL: Sorry, mode %dx%d not found.\n", forced.width, forced.height);
    } else {
        return forced;
    }
    return std::nullopt;
}

} // namespace frontend
