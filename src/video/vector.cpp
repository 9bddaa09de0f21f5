// The vector renderer. It never clears the bitmap: it records the pixels that it lights, and blackens just those
// before the next frame.
#include "video/vector.h"

#include "base/log.h"
#include "base/spans.h"
#include "core/machine.h"
#include "host/options.h"
#include "video/alpha.h"
#include "video/bitmap.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::size_t MAX_POINTS = 4999;
constexpr std::size_t MAX_LIT_PIXELS = 850'000;
constexpr std::size_t MAX_DIRTY_PIXELS = 1'699'999;

constexpr s64 ONE = 0x10000;
constexpr int SECANT_STEPS = 2048;
constexpr int SECANT_FRACTION_BITS = 28;

/// Packed pixel positions, up to a limit.
template <std::size_t limit> struct PixelList {
    std::vector<u32> pixels;
    bool overflowed = false;

    void add(u32 position) {
        if (pixels.size() < limit)
            pixels.push_back(position);
        else
            overflowed = true;
    }

    void clear() {
        pixels.clear();
        overflowed = false;
    }
};

/// A place on the bitmap, in 16.16 fixed point.
struct Position {
    s64 x = 0, y = 0;
};

/// What outlasts a run.
struct Settings {
    float gamma = 1.2f;
    float flicker = 0;
    float intensity_correction = 1.5f;
    bool (*aux_renderer)(std::span<const VectorPoint>) = nullptr;
};

struct Renderer {
    s64 beam_width = ONE;
    bool antialias = false;
    std::array<u8, 256> gamma{};
    std::array<s32, SECANT_STEPS + 1> secants{}; // by slope

    std::vector<VectorPoint> points, previous_points;
    bool cleared_since_update = false;
    PixelList<MAX_LIT_PIXELS> lit;
    PixelList<MAX_DIRTY_PIXELS> dirty;

    float scale_x = 1, scale_y = 1;
    Position beam;
    Rect window;
};

Settings settings;
Renderer renderer;

// ---- The list.

void append(const VectorPoint& point) {
    if (renderer.points.size() < MAX_POINTS)
        renderer.points.push_back(point);
    else
        logerror("*** Warning! Vector list overflow!\n");
}

int corrected_intensity(int intensity) {
    const int corrected = int(std::clamp(float(intensity) * settings.intensity_correction, 0.0f, 255.0f));
    // Not held to a hundred: the run options give the flicker option's 0 to 100 as 0 to 255.
    const int flicker = int(settings.flicker * 2.55);
    if (flicker == 0 || corrected == 0) return corrected;
    const int jitter = 128 - (std::rand() & 0xFF);
    return std::clamp(corrected + (jitter * corrected * flicker >> 16), 0, 255);
}

void mark_line_dirty(const VectorPoint& point) {
    for (const u32 pixel : slice(renderer.lit.pixels, point.first_pixel, point.end_pixel - point.first_pixel)) {
        renderer.dirty.add(pixel);
    }
}

bool is_same_point(const VectorPoint& a, const VectorPoint& b) {
    return a.status != VECTOR_CLIP && b.status != VECTOR_CLIP && a.x == b.x && a.y == b.y && a.color == b.color &&
           a.intensity == b.intensity && !a.color_callback && !b.color_callback;
}

/// Lists the pixels of last frame's lines that have moved or gone. A line has stayed when both its ends have.
void vector_compare_lists() {
    const auto follow_clip = [](Rect& clip, const VectorPoint& point) {
        if (point.status == VECTOR_CLIP) clip = {point.x, point.right, point.y, point.bottom};
    };
    Rect old_clip, new_clip;
    bool start_stayed = false;
    const std::size_t pairs = std::min(renderer.previous_points.size(), renderer.points.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const VectorPoint& old_point = renderer.previous_points[i];
        VectorPoint& new_point = renderer.points[i];
        follow_clip(old_clip, old_point);
        follow_clip(new_clip, new_point);
        if (old_point.status == VECTOR_CLIP && new_point.status == VECTOR_CLIP && old_clip == new_clip) continue;
        // Where only one of the pair is a clip, or the clips differ, the line that follows is listed afresh. The
        // documented comparison may still take it as unchanged when the clips agree after all; listing it costs only
        // its pixels' refresh, and the lists are no longer in step there anyway.

        const bool end_stayed = old_clip == new_clip && is_same_point(old_point, new_point);
        if (std::exchange(start_stayed, end_stayed) && end_stayed)
            new_point.status = VECTOR_UNCHANGED;
        else
            mark_line_dirty(old_point);
    }
    std::ranges::for_each(slice(renderer.previous_points, pairs), mark_line_dirty);
}

// ---- Lines.

template <int shift, u32 most> constexpr u32 add_channel(u32 pixel, u32 light) {
    return std::min((pixel >> shift & most) + light, most) << shift;
}

constexpr u16 add_light(u16 pixel, u32 color) {
    return u16(add_channel<10, 31>(pixel, color >> 19 & 31) | add_channel<5, 31>(pixel, color >> 11 & 31) |
               add_channel<0, 31>(pixel, color >> 3 & 31));
}

constexpr u32 add_light(u32 pixel, u32 color) {
    return add_channel<16, 255>(pixel, color >> 16 & 255) | add_channel<8, 255>(pixel, color >> 8 & 255) |
           add_channel<0, 255>(pixel, color & 255);
}

/// Draws a line by walking its longer axis, which for a steep line is the vertical one.
template <typename Pixel, bool steep> struct LineDrawer {
    Bitmap& bitmap;
    const VectorPoint& point;

    u32 next_color() const {
        return scale_rgb32(point.color_callback ? point.color_callback() : point.color,
                           renderer.gamma[point.intensity]);
    }

    void blend(int along, int across, u32 color) const {
        const int x = steep ? across : along, y = steep ? along : across;
        if (!renderer.window.contains(x, y)) return;
        Pixel& pixel = bitmap.row<Pixel>(y)[x];
        pixel = add_light(pixel, color);
        renderer.lit.add(u32(y) << 16 | u32(x));
        renderer.dirty.add(u32(y) << 16 | u32(x));
    }

    /// Bresenham's method. Here and below, x runs along the line and y across it.
    void draw_thin(Position from, Position to) const {
        const int length = int(std::abs(to.x - from.x) / ONE), rise = int(std::abs(to.y - from.y) / ONE);
        const int step_x = from.x <= to.x ? 1 : -1, step_y = from.y <= to.y ? 1 : -1;
        int x = int(from.x / ONE), y = int(from.y / ONE), error = length / 2;
        for (int i = 0; i <= length; ++i, x += step_x) {
            blend(x, y, next_color());
            error -= rise;
            if (error < 0) {
                y += step_y;
                error += length;
            }
        }
    }

    /// The two pixels at the edges of the beam are lit by how much of them it covers.
    void draw_smooth(Position from, Position to) const {
        const s64 sixteenths = std::abs(to.x - from.x) >> 12;
        const s64 slope = sixteenths == 0 ? ONE : std::clamp((to.y - from.y) * 16 / sixteenths, -ONE, ONE);
        const s64 width =
            renderer.beam_width * renderer.secants[std::abs(slope) * SECANT_STEPS / ONE] >> SECANT_FRACTION_BITS;
        s64 edge = renderer.beam_width == ONE ? from.y : from.y - width / 2;

        const int last_x = int(to.x >> 16), step = from.x <= to.x ? 1 : -1;
        for (int x = int(from.x >> 16); x != last_x + step; x += step, edge += slope) {
            const u32 color = next_color();
            const s64 beyond_first = (edge & 0xFFFF) + width - ONE;
            int y = int(edge >> 16);
            blend(x, y++, scale_rgb32(color, renderer.gamma[255 - (edge >> 8 & 0xFF)]));
            for (s64 whole = beyond_first >> 16; whole > 0; --whole) blend(x, y++, color);
            blend(x, y, scale_rgb32(color, renderer.gamma[beyond_first >> 8 & 0xFF]));
        }
    }

    void draw(Position from, Position to) const {
        if (steep) {
            std::swap(from.x, from.y);
            std::swap(to.x, to.y);
        }
        renderer.antialias ? draw_smooth(from, to) : draw_thin(from, to);
    }
};

/// In double precision: the documented product of a coordinate and a single-precision factor drops the lowest bits of
/// a coordinate beyond 256 pixels, less than a 4096th of a pixel, which no line shows.
Position on_bitmap(s32 x, s32 y) {
    const auto scaled = [](s32 value, double factor) {
        return s64(std::clamp<double>(value * factor, INT32_MIN, INT32_MAX));
    };
    return {scaled(x, renderer.scale_x), scaled(y, renderer.scale_y)};
}

int nearest_pixel(s64 coordinate) { return int((coordinate + ONE / 2) >> 16); }

void vector_set_clip(const Bitmap& bitmap, const VectorPoint& clip) {
    renderer.window = bitmap.bounds();
    if (clip.x >= clip.right || clip.y >= clip.bottom) return logerror("Error in clipping parameters.\n");
    const Position first = on_bitmap(clip.x, clip.y), end = on_bitmap(clip.right, clip.bottom);
    renderer.window = renderer.window & Rect{nearest_pixel(first.x), nearest_pixel(end.x) - 1, nearest_pixel(first.y),
                                             nearest_pixel(end.y) - 1};
}

template <typename Pixel> void vector_draw_to(Bitmap& bitmap, const VectorPoint& point) {
    Position to = on_bitmap(point.x, point.y);
    if (!renderer.antialias || renderer.beam_width == ONE) to = {nearest_pixel(to.x) * ONE, nearest_pixel(to.y) * ONE};
    const Position from = std::exchange(renderer.beam, to);
    if (renderer.gamma[point.intensity] == 0) return;
    if (std::abs(to.x - from.x) >= std::abs(to.y - from.y))
        LineDrawer<Pixel, false>{bitmap, point}.draw(from, to);
    else
        LineDrawer<Pixel, true>{bitmap, point}.draw(from, to);
}

/// A frame that lit more pixels than the list holds is blackened whole, and then shown whole: the pixels it could not
/// list would otherwise stay lit for good, and the changes it could not list would never reach the display.
void erase_last_frame(Bitmap& bitmap) {
    if (renderer.lit.overflowed) {
        fillbitmap(bitmap, 0);
        renderer.dirty.overflowed = true;
    } else {
        for (const u32 position : renderer.lit.pixels)
            plot_pixel(bitmap, int(position & 0xFFFF), int(position >> 16), 0);
    }
    renderer.lit.clear();
}

template <typename Pixel> void draw_points(Bitmap& bitmap) {
    for (VectorPoint& point : renderer.points) {
        if (point.status == VECTOR_CLIP) {
            vector_set_clip(bitmap, point);
            continue;
        }
        point.first_pixel = u32(renderer.lit.pixels.size());
        vector_draw_to<Pixel>(bitmap, point);
        point.end_pixel = u32(renderer.lit.pixels.size());
    }
}

} // namespace

/// The beam starts each run at the corner, where the documented beam carries over from the run before: a run does not
/// begin with a line from a place that only another machine had reached.
bool video_start_vector() {
    renderer = {.beam_width = std::clamp<s64>(options.beam, ONE, 16 * ONE), .antialias = options.antialias};
    translucency = options.translucency;
    vector_set_flicker(options.vector_flicker);
    vector_set_intensity(options.vector_intensity);
    if (Machine->screen_depth != 15 && Machine->screen_depth != 32) {
        logerror("Vector games have to use direct RGB modes!\n");
        return false;
    }

    renderer.lit.pixels.reserve(MAX_LIT_PIXELS);
    renderer.dirty.pixels.reserve(MAX_DIRTY_PIXELS);
    for (int i = 0; i <= SECANT_STEPS; ++i) {
        renderer.secants[i] = s32(std::lround(std::hypot(1.0, double(i) / SECANT_STEPS) * (1 << SECANT_FRACTION_BITS)));
    }
    vector_set_gamma(settings.gamma);
    return true;
}

void video_update_vector(Bitmap& bitmap, const Rect&) {
    renderer.dirty.clear();
    if (settings.aux_renderer && !settings.aux_renderer(renderer.points)) return;

    // The divisor is the visible area's extent, one less than its width, as the beam's coordinates count it. An area
    // one pixel wide or high, whose extent is 0, is divided by 1 here, where the documented scale divides by the 0
    // itself: that would scale every point to infinity, and no conversion of that to a pixel is defined.
    const Rect& visible = Machine->visible_area;
    renderer.scale_x = float(bitmap.width()) / float(std::max(visible.max_x - visible.min_x, 1));
    renderer.scale_y = float(bitmap.height()) / float(std::max(visible.max_y - visible.min_y, 1));
    renderer.window = bitmap.bounds();
    renderer.cleared_since_update = false;

    vector_compare_lists();
    erase_last_frame(bitmap);
    if (bitmap.depth() == 15) draw_points<u16>(bitmap);
    if (bitmap.depth() == 32) draw_points<u32>(bitmap);
}

void vector_clear_list() {
    if (!std::exchange(renderer.cleared_since_update, true)) std::swap(renderer.points, renderer.previous_points);
    renderer.points.clear();
}

void vector_add_point(s32 x, s32 y, u32 color, int intensity) {
    append({.x = x, .y = y, .color = color, .intensity = corrected_intensity(intensity)});
}

void vector_add_point_callback(s32 x, s32 y, VectorColorCallback color_callback, int intensity) {
    append({.x = x, .y = y, .color = 1, .intensity = corrected_intensity(intensity), .color_callback = color_callback});
}

void vector_add_clip(s32 x1, s32 y1, s32 x2, s32 y2) {
    append({.x = x1, .y = y1, .right = x2, .bottom = y2, .status = VECTOR_CLIP});
}

// Nothing when the list ran over: the whole screen is then to be shown, since a list cut short would leave changes out.
std::optional<std::span<const u32>> vector_dirty_list() {
    if (renderer.dirty.overflowed) return std::nullopt;
    return renderer.dirty.pixels;
}

void vector_set_gamma(float gamma) {
    settings.gamma = gamma;
    for (int i = 0; i < 256; ++i) renderer.gamma[i] = u8(std::fmin(255 * std::pow(i / 255.0, 1.0 / gamma), 255));
}

float vector_get_gamma() { return settings.gamma; }
void vector_set_flicker(float percent) { settings.flicker = percent; }
float vector_get_flicker() { return settings.flicker; }
void vector_set_intensity(float correction) { settings.intensity_correction = correction; }
float vector_get_intensity() { return settings.intensity_correction; }

void vector_register_aux_renderer(bool (*aux_renderer)(std::span<const VectorPoint>)) {
    settings.aux_renderer = aux_renderer;
}
