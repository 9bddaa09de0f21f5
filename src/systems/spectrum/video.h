// The screens of the Spectrum and the Timex machines.
#pragma once

#include "systems/spectrum/border.h"

#include <span>

struct GfxDecodeEntry;

namespace spectrum {

constexpr int COLOR_COUNT = 16;

constexpr BorderGeometry SCREEN_48 = {.lines = {48, 192, 56}, .pixels = {48, 256, 48}};
constexpr BorderGeometry SCREEN_128 = {.lines = {48, 192, 56}, .pixels = {48, 256, 48}, .retrace_cycles = 52};
constexpr BorderGeometry SCREEN_TS2068 = {.lines = {32, 192, 32}, .pixels = {96, 512, 96}};
constexpr BorderGeometry SCREEN_TC2048 = {.lines = {48, 192, 56}, .pixels = {96, 512, 96}};

/// The three thirds of the display file, for the graphics viewer.
extern const std::span<const GfxDecodeEntry> display_thirds;

void palette_init_spectrum(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_spectrum();

void video_update_spectrum(Bitmap& bitmap, const Rect& clip);
void video_update_spectrum_128(Bitmap& bitmap, const Rect& clip);
void video_update_ts2068(Bitmap& bitmap, const Rect& clip);
void video_update_tc2048(Bitmap& bitmap, const Rect& clip);

void video_eof_spectrum();
void video_eof_ts2068();

} // namespace spectrum
