// The screen of a machine whose monitor is steered by a beam. During a frame the machine lists the points that the
// beam visits; the video update draws them as lines, which add their light where they cross.
#pragma once

#include "base/rect.h"
#include "base/types.h"

#include <optional>
#include <span>

class Bitmap;

/// Gives the colour of a line anew for every step along it.
using VectorColorCallback = u32 (*)();

enum VectorStatus { VECTOR_UNCHANGED, VECTOR_DRAW, VECTOR_CLIP };

/// Coordinates are units of the visible area in 16.16 fixed point; colours are 0xRRGGBB.
struct VectorPoint {
    s32 x = 0, y = 0;          ///< for a clip, its left and top edges
    s32 right = 0, bottom = 0; ///< of a clip
    u32 color = 0;
    int intensity = 0;
    VectorStatus status = VECTOR_DRAW;
    VectorColorCallback color_callback = nullptr;
    u32 first_pixel = 0, end_pixel = 0; ///< where the pixels of its line were recorded
};

/// The option of that name, for the machines that dim their beam when lines may add up.
inline bool translucency = false;

/// Needs a direct-colour screen.
bool video_start_vector();
void video_update_vector(Bitmap& bitmap, const Rect& clip);

/// Begins the points of a new frame.
void vector_clear_list();

/// Moves the beam; with an intensity of 0 it moves unlit.
void vector_add_point(s32 x, s32 y, u32 color, int intensity);
void vector_add_point_callback(s32 x, s32 y, VectorColorCallback color_callback, int intensity);

/// Keeps the lines that follow inside a rectangle.
void vector_add_clip(s32 x1, s32 y1, s32 x2, s32 y2);

/// The pixels that the last update changed, each as x | y << 16; nothing when they were too many to list.
std::optional<std::span<const u32>> vector_dirty_list();

void vector_set_gamma(float gamma);
float vector_get_gamma();
void vector_set_flicker(float percent);
float vector_get_flicker();
void vector_set_intensity(float correction);
float vector_get_intensity();

/// A renderer that sees each frame's points first, and returns false when it has drawn them itself.
void vector_register_aux_renderer(bool (*aux_renderer)(std::span<const VectorPoint> points));
