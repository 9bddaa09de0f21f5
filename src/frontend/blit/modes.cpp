// The choice of a video mode.
#include "frontend/blit/modes.h"

#include <algorithm>

namespace frontend {
namespace {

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
        return best_fit(modes, picture);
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
