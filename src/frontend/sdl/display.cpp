// The display on SDL: a window or the full screen, and the surface that the blitter draws on.
#include "frontend/config.h"
#include "frontend/startup.h"
#include "frontend/sysdep.h"

#include <SDL.h>

#include <utility>

namespace frontend {
namespace {

struct SdlDisplay {
    SDL_Surface* screen_surface = nullptr; ///< SDL owns it
    SDL_Surface* offscreen_surface = nullptr;
    int cursor_state = SDL_ENABLE;
    std::vector<SDL_Color> colors; ///< of an 8-bit screen
    bool color_warning_shown = false;
    bool copy_failed = false; ///< as when the screen's memory is lost: the next copy is of the whole picture
    std::optional<Size> desktop;
} sdl;

Uint32 mode_flags() {
    return SDL_HWSURFACE | (config.screen.fullscreen ? SDL_FULLSCREEN : 0) |
           (config.screen.doublebuf ? SDL_DOUBLEBUF : 0);
}

} // namespace

int sysdep_screen_depth() {
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (!info) return 0;
    // A driver without a screen of its own claims 8 bits, and takes any depth.
    const int depth = info->vfmt->BitsPerPixel;
    return depth == 8 && SDL_VideoModeOK(1, 1, 32, SDL_SWSURFACE) == 32 ? 32 : depth;
}

std::vector<Size> sysdep_list_modes() {
    constexpr std::intptr_t ANY_SIZE = -1;
    std::vector<Size> modes;
    SDL_Rect** listed = SDL_ListModes(nullptr, SDL_FULLSCREEN);
    if (!listed || reinterpret_cast<std::intptr_t>(listed) == ANY_SIZE) return modes;
    for (; *listed; ++listed) modes.push_back({(*listed)->w, (*listed)->h});
    return modes;
}

std::optional<Size> sysdep_desktop_size() {
    // SDL tells the desktop's size only until a mode has been set.
    if (SDL_GetVideoSurface()) return sdl.desktop;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    const bool known = info && info->current_w > 0 && info->current_h > 0;
    sdl.desktop = known ? std::optional<Size>(Size{info->current_w, info->current_h}) : std::nullopt;
    return sdl.desktop;
}

std::optional<Surface> sysdep_create_display(Size mode, Size picture, int depth) {
    sysdep_display_close();
    sdl.screen_surface = SDL_SetVideoMode(mode.width, mode.height, depth, mode_flags());
    if (!sdl.screen_surface) {
        std::fputs("SDL: Error: Setting video mode failed\n", stderr);
        return std::nullopt;
    }
    std::fprintf(stderr, "SDL: Info: Video mode set as %d x %d, depth %d\n", mode.width, mode.height, depth);
    SDL_Flip(sdl.screen_surface); // wipes what a larger picture has left in the window

    const auto [red, green, blue] = pixel_masks(depth);
    SDL_Surface* surface =
        SDL_CreateRGBSurface(SDL_SWSURFACE, picture.width, picture.height, depth, red, green, blue, 0);
    if (!surface) return std::nullopt;
    sdl.offscreen_surface = surface;

    SDL_EventState(SDL_KEYUP, SDL_ENABLE);
    SDL_EventState(SDL_KEYDOWN, SDL_ENABLE);
    SDL_EnableUNICODE(1);
    sdl.cursor_state = SDL_ShowCursor(SDL_DISABLE);
    SDL_WM_SetCaption(title().c_str(), nullptr);
    return Surface{static_cast<u8*>(surface->pixels), surface->pitch, surface->w, surface->h, depth};
}

void sysdep_update_display(int x, int y) { sysdep_update_display(x, y, {0, sdl.offscreen_surface->h}); }

void sysdep_update_display(int x, int y, RowBand changed) {
    // Pages that take turns each lack what was drawn on the other, so they are always given the whole picture.
    if (config.screen.doublebuf || std::exchange(sdl.copy_failed, false)) changed = {0, sdl.offscreen_surface->h};
    if (changed.empty()) return;

    SDL_Rect rows{0, static_cast<Sint16>(changed.top), static_cast<Uint16>(sdl.offscreen_surface->w),
                  static_cast<Uint16>(changed.end - changed.top)};
    // The blit clips this to what it has drawn.
    SDL_Rect place{static_cast<Sint16>(x), static_cast<Sint16>(y + changed.top), 0, 0};
    if (SDL_BlitSurface(sdl.offscreen_surface, &rows, sdl.screen_surface, &place) < 0) {
        std::fputs("SDL: Warn: Unsuccessful blitting\n", stderr);
        sdl.copy_failed = true;
    }

    // Whether the screen needs an update is meant to follow SDL's report that hardware surfaces are available. The
    // two differ where a framebuffer driver that offers them gives a software screen all the same, which such a report
    // would leave never updated; the screen's own flag says what it is.
    if (config.screen.doublebuf)
        SDL_Flip(sdl.screen_surface);
    else if (!(sdl.screen_surface->flags & SDL_HWSURFACE))
        SDL_UpdateRects(sdl.screen_surface, 1, &place);
}

void sysdep_display_close() {
    if (!sdl.offscreen_surface) return;
    SDL_FreeSurface(std::exchange(sdl.offscreen_surface, nullptr));
    SDL_ShowCursor(sdl.cursor_state);
    sdl.colors.clear();
}

void sysdep_display_alloc_palette(int colors) {
    std::fprintf(stderr, "SDL: sysdep_display_alloc_palette(%d);\n", colors);
    if (sdl.offscreen_surface->format->BitsPerPixel != 8) return;
    sdl.colors.assign(colors, {.r = 0xFF});
    SDL_SetColors(sdl.offscreen_surface, sdl.colors.data(), 0, colors - 1);
    std::fprintf(stderr, "SDL: Info: Palette with %d colors allocated\n", colors);
}

void sysdep_display_set_pen(int pen, u8 red, u8 green, u8 blue) {
    if (pen < 0 || pen >= std::ssize(sdl.colors) || pen >= sdl.offscreen_surface->format->palette->ncolors) return;
    sdl.colors[pen] = {red, green, blue};
    if (!SDL_SetColors(sdl.offscreen_surface, &sdl.colors[pen], pen, 1) &&
        !std::exchange(sdl.color_warning_shown, true))
        std::puts("Color allocation failed, or > 8 bit display");
}

} // namespace frontend
