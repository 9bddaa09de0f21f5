// The display front end: opens the host's display, and ends each frame.
#include "frontend/display.h"

#include "base/text.h"
#include "core/machine.h"
#include "core/timer.h"
#include "frontend/audio/output.h"
#include "frontend/blit/host_palette.h"
#include "frontend/blit/modes.h"
#include "frontend/effects/effects.h"
#include "frontend/frame_skip.h"
#include "frontend/joysticks.h"
#include "frontend/keyboard.h"
#include "frontend/quit.h"
#include "frontend/sysdep.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/options.h"
#include "ui/draw.h"
#include "ui/notices.h"
#include "ui/user_interface.h"
#include "video/bitmap.h"
#include "video/screen.h"

#include <utility>

using namespace frontend;

namespace {

struct FrameCount {
    std::optional<s64> start_time;
    s64 end_time = 0;
    int frames = 0;
    int notice_frames = 0; ///< shown while a notice waited for the user
};

struct Display {
    int image_depth = 16; ///< of the core's pixels: 16 or 32
    BlitSettings blit;
    Size mode;
    std::optional<Surface> surface;
    /// The surface holds the last picture blitted with the present settings and palette, so that a frame in which the
    /// machine drew nothing new need not be blitted again.
    bool surface_current = false;
    ShownLines shown_lines;
    HostPalette palette;

    Pacer pacer;
    bool skip_frame = false;
    FrameCount count;
} display;

Orientation display_orientation;

constexpr int BOTH_FLIPS = ORIENTATION_FLIP_X | ORIENTATION_FLIP_Y;
constexpr int CLOCKWISE = ORIENTATION_SWAP_XY | ORIENTATION_FLIP_X;
constexpr int COUNTER_CLOCKWISE = ORIENTATION_SWAP_XY | ORIENTATION_FLIP_Y;

/// What the flips become when the axes are swapped after them.
int exchange_flips(int orientation) {
    const int flips = orientation & BOTH_FLIPS;
    return flips == 0 || flips == BOTH_FLIPS ? orientation : orientation ^ BOTH_FLIPS;
}

Orientation chosen_orientation(int of_system) {
    const VideoConfig& video = config.video;
    const bool vertical = of_system & ORIENTATION_SWAP_XY;
    int turned = video.norotate ? 0 : of_system;
    if (video.ror) turned = exchange_flips(turned) ^ CLOCKWISE;
    if (video.rol) turned = exchange_flips(turned) ^ COUNTER_CLOCKWISE;
    if (video.autoror && vertical) turned = exchange_flips(turned) ^ CLOCKWISE;
    if (video.autorol && vertical) turned = exchange_flips(turned) ^ COUNTER_CLOCKWISE;
    return {
        .flip_x = video.flipx != ((turned & ORIENTATION_FLIP_X) != 0),
        .flip_y = video.flipy != ((turned & ORIENTATION_FLIP_Y) != 0),
        .swap_xy = (turned & ORIENTATION_SWAP_XY) != 0,
    };
}

void double_scale_for_oblong_pixels(const DisplayParams& params) {
    const u32 aspect = params.video_flags & (VIDEO_PIXEL_ASPECT_RATIO_1_2 | VIDEO_PIXEL_ASPECT_RATIO_2_1);
    if (aspect != VIDEO_PIXEL_ASPECT_RATIO_1_2 && aspect != VIDEO_PIXEL_ASPECT_RATIO_2_1) return;
    // What counts is the shape of the pixels once they have been turned.
    const bool tall = (aspect == VIDEO_PIXEL_ASPECT_RATIO_1_2) != display_orientation.swap_xy;
    (tall ? display.blit.heightscale : display.blit.widthscale) *= 2;
}

EffectKind chosen_effect() { return static_cast<EffectKind>(config.video.effect); }

/// The scale of a picture that no option scales: the largest that keeps the window within two thirds of the desktop's
/// width and height, so that a small picture is not lost on a large screen, and 2 where twice the picture fits on the
/// desktop at all; at most `largest`. A host that cannot tell its desktop's size keeps 1. The options' own default
/// stays 1, as configuration files and -showconfig have it: a scale that no source gave is one that the display may
/// choose.
int scale_for_desktop(Size picture, int largest) {
    const std::optional<Size> desktop = sysdep_desktop_size();
    if (!desktop || picture.width <= 0 || picture.height <= 0) return 1;
    const auto fits = [&](int scale, int share) {
        return picture.width * scale * 3 <= desktop->width * share &&
               picture.height * scale * 3 <= desktop->height * share;
    };
    int scale = 1;
    while (scale < largest && fits(scale + 1, 2)) ++scale;
    return scale == 1 && largest >= 2 && fits(2, 3) ? 2 : scale;
}

/// An effect's block overrides the scale, whichever configuration file gave either. The documented front end fixes the
/// scale before it reads the system's own rc file, which may then give another scale or choose the effect itself; the
/// effect would then write blocks of one size into a display laid out for another, leaving lines unwritten or writing
/// past the picture's end. Here the scale is fixed once the system's file is read as well.
void fix_scale_for_effect() {
    if (chosen_effect() == EFFECT_NONE) return;
    const Size block = effect_block(chosen_effect());
    config.video.widthscale = block.width;
    config.video.heightscale = block.height;
    config.video.scale_given = true;
    if (std::exchange(config.video.arbheight, 0)) std::puts("Using effects -- disabling arbitrary scaling");
}

/// Opens the host's display for the present blit settings.
bool open_host_display() {
    display.surface.reset();
    display.surface_current = false;
    display.shown_lines.forget();
    const Size picture = display.blit.picture_size();
    const auto mode = choose_mode(sysdep_list_modes(), picture, config.screen);
    if (!mode) return false;

    const int depth = sysdep_screen_depth();
    if (!can_blit(display.image_depth, depth)) {
        if (display.image_depth == 16 || display.image_depth == 32)
            std::fprintf(stderr, "SDL: Unsupported Vid_depth=%d in depth=%d\n", depth, display.image_depth);
        else
            std::fprintf(stderr, "SDL: Unsupported depth=%d\n", display.image_depth);
        return false;
    }

    display.mode = *mode;
    display.surface = sysdep_create_display(*mode, picture, depth);
    if (!display.surface) return false;
    if (chosen_effect() != EFFECT_NONE)
        std::printf("Initializing video effect %d: bitmap depth = %d, display depth = %d\n", config.video.effect,
                    display.image_depth, depth);
    // After a recreation the display driver's colour table is meant to be given the number of colours that the core
    // uses, while the front end that calls it gives the host palette's full count every time; the front end is followed
    // here. The host palette holds a pixel for every value of the core's 16-bit pixels whatever the system, and only a
    // screen of 8 bits, which is never opened, would size a table by the count. So the line that the driver writes
    // says 65536 after each recreation too (Shift+PgUp, PgDn, or a guest that changes its visible area).
    sysdep_display_alloc_palette(HOST_PEN_COUNT);
    return true;
}

/// Takes new blit settings, and opens the display anew if they change the picture's size.
void resize_display(const BlitSettings& settings) {
    const BlitSettings old = std::exchange(display.blit, settings);
    display.surface_current = false;
    if (old.picture_size() == settings.picture_size() && old.heightscale == settings.heightscale) return;

    if (!open_host_display()) {
        std::fputs("Argh, resizing the display failed in osd_set_visible_area, aborting\n", stderr);
        request_quit(QuitReason::FAILURE);
    }
    hoxan_keyboard_clear();
}

constexpr int COLUMN_STEP = 8;
static_assert(COLUMN_STEP < Bitmap::GUARD);

/// Moves both sides to the nearest step. That may take in a little of the bitmap's guard border.
Rect align_columns(const Rect& area) {
    const auto nearest = [](int x) { return (x + COLUMN_STEP / 2) / COLUMN_STEP * COLUMN_STEP; };
    const Rect aligned{nearest(area.min_x), nearest(area.max_x) - 1, area.min_y, area.max_y};
    return aligned.empty() ? area : aligned;
}

Size size_of(const Bitmap& bitmap) { return {bitmap.width(), bitmap.height()}; }

void apply_visible_area(const Bitmap& bitmap, const Rect& area) {
    BlitSettings settings = display.blit;
    settings.visual = align_columns(display_orientation.turn(area & bitmap.bounds(), size_of(bitmap)));
    if (!settings.visual.empty()) resize_display(settings);
    set_ui_visarea(area.min_x, area.min_y, area.max_x, area.max_y);
}

/// The first second is left out of the count, as the machine is still starting. A notice that waits for the user ends
/// the run once it has been shown for as many frames as `-frames_to_run` gives the machine, so that a run that nobody
/// watches ends with the notice on screen.
void count_frame() {
    FrameCount& count = display.count;
    if (ui_notice_on_screen()) {
        if (++count.notice_frames == config.pacing.frames_to_run) request_quit();
        return;
    }
    if (!count.start_time) {
        if (timer_get_time() > 1) count.start_time = osd_cycles();
        return;
    }
    count.end_time = osd_cycles();
    if (++count.frames == config.pacing.frames_to_run) request_quit();
}

SourceImage image_of(const Bitmap& bitmap) {
    const void* pixels =
        with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) -> const void* { return bitmap.row<Pixel>(0); });
    return {pixels, bitmap.row_pixels(), size_of(bitmap), bitmap.bytes_per_pixel() * 8};
}

void show(Bitmap& bitmap) {
    // The visible area was announced earlier, and need not have been meant for this bitmap.
    const Rect& visual = display.blit.visual;
    const auto [width, height] = display_orientation.turn(size_of(bitmap));
    if (visual.max_x >= width + COLUMN_STEP || visual.max_y >= height) return;

    const Surface& surface = *display.surface;
    const u32* lookup = display.palette.lookup.data();
    RowBand changed{0, surface.height};
    if (chosen_effect() != EFFECT_NONE) {
        // An effect's blocks depend on the lines around them, and a changed scale lets them overlap: all are drawn.
        blit_with_effect(chosen_effect(), surface, image_of(bitmap), display.blit, lookup);
        display.shown_lines.forget();
    } else if (bitmap.records_changes()) {
        // Its writers say what they changed, and no line need be compared with what the surface shows.
        changed =
            blit_recorded_lines(surface, image_of(bitmap), display.blit, lookup, display.shown_lines, bitmap.changes());
        bitmap.restart_changes();
    } else {
        changed = blit_changed_lines(surface, image_of(bitmap), display.blit, lookup, display.shown_lines);
    }
    // The documented display is sized and centred by the scaled height even where an arbitrary height is drawn, so
    // that such a picture may not fit or sits off the middle; here the display is chosen for the picture as it is
    // drawn, arbitrary height included, and the picture is centred as drawn.
    sysdep_update_display((display.mode.width - surface.width) >> 1, (display.mode.height - surface.height) >> 1,
                          changed);
    display.surface_current = true;
}

/// True when the picture on the surface is the one this frame would blit: the machine drew nothing new, and neither
/// the colours nor the visible area have changed since the last blit. The host keeps the window's picture itself.
bool already_shown(u32 changed) {
    constexpr u32 NEW_LOOK = DISPLAY_PALETTE_CHANGED | DISPLAY_UI_PALETTE_CHANGED | DISPLAY_VISIBLE_AREA_CHANGED;
    return display.surface_current && changed & DISPLAY_NOTHING_DRAWN && !(changed & NEW_LOOK);
}

int rounded(double value) { return static_cast<int>(std::min(value + 0.5, 1e9)); }

} // namespace

void frontend::osd_video_initpre(const SystemDriver& driver) {
    fix_scale_for_effect();
    const VideoConfig& video = config.video;
    const int of_system = driver.flags & (BOTH_FLIPS | ORIENTATION_SWAP_XY);
    display_orientation = chosen_orientation(of_system);

    // The user interface is drawn the other way round, so that it ends up upright.
    const int inverse = of_system & ORIENTATION_SWAP_XY ? exchange_flips(of_system) : of_system;
    options.ui_orientation = video.norotate ? 0 : inverse;

    Size vector_size{options.vector_width, options.vector_height};
    vector_size = display_orientation.turn(vector_size == Size{} ? Size{640, 480} : vector_size);
    options.vector_width = vector_size.width;
    options.vector_height = vector_size.height;

    constexpr int BACKDROPS = 1, OVERLAYS = 2, BEZELS = 4;
    const int unwanted =
        (video.use_backdrops ? 0 : BACKDROPS) | (video.use_overlays ? 0 : OVERLAYS) | (video.use_bezels ? 0 : BEZELS);
    options.use_artwork = video.artwork ? ~unwanted : 0;
}

void frontend::change_display_scale(int width_step, int height_step) {
    BlitSettings settings = display.blit;
    settings.widthscale = std::clamp(settings.widthscale + width_step, 1, MAX_SCALE);
    settings.heightscale = std::clamp(settings.heightscale + height_step, 1, MAX_SCALE);
    resize_display(settings);
}

int frontend::osd_get_frameskip() {
    return config.pacing.autoframeskip ? ~config.pacing.frameskip : config.pacing.frameskip;
}

// A change of frame skip or throttle by key would start the count again but keep its start time; here the start time
// starts again with it, as frames counted since the change over the time since the old start would make the average
// at the end too low.
void frontend::restart_frame_count() { display.count = {}; }

bool osd_create_display(const DisplayParams& params, RgbComponents& rgb_components) {
    const VideoConfig& video = config.video;
    const Size size = display_orientation.turn(Size{params.width, params.height});
    display = {};
    display.image_depth = params.depth == 15 ? 16 : params.depth;
    display.blit = {
        .visual = Rect::sized(0, 0, size.width, size.height),
        .orientation = display_orientation,
        .widthscale = video.widthscale,
        .heightscale = video.heightscale,
        .arbheight = video.arbheight,
        .scanlines = video.scanlines,
    };
    if (video.autodouble) double_scale_for_oblong_pixels(params);
    if (!video.scale_given && !(params.video_flags & VIDEO_TYPE_VECTOR) && video.arbheight == 0) {
        BlitSettings& blit = display.blit;
        // Pixels twice as high or as wide keep their shape.
        const int scale = scale_for_desktop({size.width * blit.widthscale, size.height * blit.heightscale},
                                            MAX_SCALE / std::max(blit.widthscale, blit.heightscale));
        blit.widthscale *= scale;
        blit.heightscale *= scale;
    }
    if (!open_host_display()) return false;

    hoxan_keyboard_clear();
    joysticks_open();
    if (display.image_depth == 16) std::fputs("Using 16bpp video mode\n", stderr);
    display.palette = sysdep_palette_create(display.surface->depth, params.depth == 15);
    display.pacer = start_pacing(params.frame_rate);
    rgb_components =
        params.depth == 32 ? RgbComponents{0xFF0000, 0x00FF00, 0x0000FF} : RgbComponents{0x7C00, 0x03E0, 0x001F};
    return true;
}

void osd_close_display() {
    sysdep_display_close();
    if (const auto [start_time, end_time, frames, notice_frames] = display.count; frames > 0) {
        const double seconds = static_cast<double>(end_time - *start_time) / osd_cycles_per_second();
        std::fprintf(stderr, "Average FPS: %f (%d frames)\n", frames / seconds, frames);
    }
    display = {};
}

bool osd_skip_this_frame() { return display.skip_frame; }

void osd_update_video_and_audio(DisplayUpdate& update) {
    const u32 changed = update.changed_flags;
    const bool menu_open = setup_active();
    handle_hot_keys();

    const bool skipped = display.skip_frame;
    display.skip_frame = skip_next_frame(display.pacer, config.pacing, config.pacing.sleep_idle && !menu_open);
    feed_sound_device();

    if (changed & DISPLAY_VISIBLE_AREA_CHANGED) apply_visible_area(*update.screen, update.visible_area);
    if (changed & DISPLAY_PALETTE_CHANGED &&
        sysdep_palette_update(display.palette, update.palette, update.palette_dirty))
        display.shown_lines.forget();
    if (changed & DISPLAY_UI_PALETTE_CHANGED) display.shown_lines.forget();
    if (changed & DISPLAY_BITMAP_CHANGED && !skipped && display.surface) {
        count_frame();
        if (!already_shown(changed)) show(*update.screen);
    }
    if (changed & DISPLAY_LED_STATE_CHANGED) sysdep_set_leds(update.led_state);

    sysdep_update_keyboard();
    osd_poll_joysticks(menu_open);
}

// Frames keep coming during a pause, and the core itself dims them and stops the sound.
void osd_pause(bool) {}

std::string osd_get_fps_text(const PerformanceInfo& performance) {
    const PacingConfig& pacing = config.pacing;
    std::string text = strprintf(
        "%s%s%s%2d%4d%%%4d/%d fps", pacing.throttle ? "T " : "", pacing.throttle && pacing.sleep_idle ? "S " : "",
        pacing.autoframeskip ? "auto" : "fskp", pacing.frameskip, rounded(performance.game_speed_percent),
        rounded(performance.frames_per_second), rounded(Machine->description->frame_rate));
    if (Machine->description->video_flags & VIDEO_TYPE_VECTOR)
        text += strprintf("\n %d vector updates", performance.vector_updates_last_second);
    else if (performance.partial_updates_this_frame > 1)
        text += strprintf("\n %d partial updates", performance.partial_updates_this_frame);
    return text;
}

std::unique_ptr<Bitmap> osd_override_snapshot(const Bitmap& bitmap, Rect& area) {
    if (display_orientation.upright()) return nullptr;

    const Size size = display_orientation.turn(size_of(bitmap));
    auto turned = std::make_unique<Bitmap>(size.width, size.height, bitmap.depth());
    area = display_orientation.turn(area & bitmap.bounds(), size_of(bitmap));
    if (area.empty()) return turned;
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        LineBuffers<Pixel> buffers;
        SourceLines<Pixel> lines(image_of(bitmap), display_orientation, area, buffers);
        for (int y = 0; y < area.height(); ++y)
            std::copy_n(lines[y], area.width(), turned->row<Pixel>(area.min_y + y) + area.min_x);
    });
    return turned;
}
