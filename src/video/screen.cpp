// The core's side of the screen.
//
// A machine's `video_update` is meant to report an unchanged band through a flag that it is handed; here it calls
// `screen_unchanged`, which leaves the many updates that always draw without a parameter they never touch.
#include "video/screen.h"

#include "base/bits.h"
#include "core/frame_timing.h"
#include "core/machine.h"
#include "core/regions.h"
#include "host/clock.h"
#include "host/options.h"
#include "video/artwork.h"
#include "video/avgdvg.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/palette.h"
#include "video/vector.h"

#include <utility>

namespace {

/// The speed figures are averages over at least this many frames.
constexpr int FRAMES_PER_MEASUREMENT = 12;

struct Screen {
    /// The core's own screen bitmap. `Machine->screen_bitmap` names it, or the machine's bitmap that is shown in its
    /// place, from the end of the frame that showed it until the next band, until something draws over it, or until
    /// that frame is handed on with the next one to be skipped.
    Bitmap bitmap;
    std::array<GfxSet, MAX_GFX_SETS> gfx_sets;

    int next_scanline = 0;
    bool drawing_last_band = false;
    bool update_was_unchanged = false;
    bool full_refresh_pending = false;
    u32 blackenings = 0;
    u32 claims = 0;
    bool visible_area_changed = false;
    u32 leds = 0;
    u8 shown_leds = 0;

    PerformanceInfo performance;
    s64 measurement_start = 0;
    int frames = 0, drawn_frames = 0;
};

Screen screen;

bool is_vector() { return Machine->description->video_flags & VIDEO_TYPE_VECTOR; }

/// A decode list is meant to hold at most 32 entries and to fail the video's start, printing "Out of memory decoding
/// gfx", when the memory for a set cannot be had. Here entries past the 32nd are left undecoded, as no set could name
/// them, and a set's memory is a container whose allocation, should it fail, ends the program as any does.
void decode_graphics() {
    const auto list = Machine->description->gfx_decode_list;
    for (std::size_t i = 0; i < std::min(list.size(), screen.gfx_sets.size()); ++i) {
        screen.gfx_sets[i] =
            decode_gfx_entry(list[i], memory_region(RegionCode(list[i].region)), Machine->pen_colortable);
        Machine->gfx_sets[i] = &screen.gfx_sets[i];
    }
}

/// The largest screen of the same shape that the vector options allow.
ScreenSize fit_vector_screen(ScreenSize size) {
    const s64 width = std::max(size.width, 1), height = std::max(size.height, 1);
    const bool height_limits = options.vector_height * width <= options.vector_width * height;
    const s64 fitted_width = height_limits ? width * options.vector_height / height : options.vector_width;
    const s64 fitted_height = height_limits ? options.vector_height : height * options.vector_width / width;
    return {int(fitted_width) & ~3, int(fitted_height) & ~3};
}

DisplayParams display_params(ScreenSize shown) {
    const MachineDescription& machine = *Machine->description;
    const bool has_aspect = machine.aspect_width != 0 && machine.aspect_height != 0;
    const ScreenSize default_aspect = machine.video_flags & VIDEO_NO_DEFAULT_ASPECT ? shown : ScreenSize{4, 3};
    return {
        .width = shown.width,
        .height = shown.height,
        .aspect_width = has_aspect ? machine.aspect_width : default_aspect.width,
        .aspect_height = has_aspect ? machine.aspect_height : default_aspect.height,
        .depth = Machine->screen_depth,
        .colors = palette_get_total_colors_with_ui(),
        .frame_rate = machine.frame_rate,
        .video_flags = machine.video_flags,
        .orientation = Machine->orientation,
    };
}

bool create_screen(const ArtworkCallbacks& artwork_callbacks) {
    const MachineDescription& machine = *Machine->description;
    ScreenSize size{machine.screen_width, machine.screen_height};
    if (is_vector()) size = fit_vector_screen(size);
    const Rect whole = Rect::sized(0, 0, size.width, size.height);
    // The display is meant to take the initial visible area's size as given. It is cut to the screen bitmap here, as
    // every visible area is, and a machine whose area then holds no pixel at all does not start its video.
    const Rect shown = is_vector() ? whole : machine.initial_visible_area & whole;
    if (shown.empty()) return false;

    DisplayParams params = display_params({shown.width(), shown.height()});
    if (!artwork_create_display(params, direct_rgb_components, artwork_callbacks)) return false;
    if (is_vector()) size = fit_vector_screen(size); // artwork may have taken some of the room

    screen.bitmap = Bitmap(size.width, size.height, Machine->screen_depth);
    Machine->screen_bitmap = &screen.bitmap;
    Machine->visible_area = {};
    const auto [min_x, max_x, min_y, max_y] = machine.initial_visible_area;
    set_visible_area(min_x, max_x, min_y, max_y);
    return !screen.bitmap.bounds().empty();
}

bool start_video(const ArtworkCallbacks& artwork_callbacks, GfxSet* (*build_ui_font)()) {
    if (!palette_start()) return false;
    decode_graphics();
    if (!create_screen(artwork_callbacks)) return false;
    generic_video_open();
    Machine->ui_font = build_ui_font();
    if (!Machine->ui_font) return false;

    palette_init();
    set_vh_global_attribute(nullptr, 0);
    screen.measurement_start = osd_cycles();
    screen.performance.frames_per_second = Machine->description->frame_rate;
    return true;
}

bool shows_own_bitmap() { return Machine->screen_bitmap == &screen.bitmap; }

/// Makes the core's own bitmap the screen again, holding the picture that was shown in its place.
void take_back_screen() {
    if (shows_own_bitmap()) return;
    copybitmap(screen.bitmap, *Machine->screen_bitmap, Machine->visible_area);
    Machine->screen_bitmap = &screen.bitmap;
}

void draw_band(const Rect& clip) {
    // A machine that draws into the screen bitmap in this band finds the screen in it.
    Machine->screen_bitmap = &screen.bitmap;
    screen.update_was_unchanged = false;
    if (Machine->description->video_update) Machine->description->video_update(screen.bitmap, clip);
    if (!screen.update_was_unchanged)
        skip_this_frame = FrameDrawing::CHANGED;
    else if (skip_this_frame == FrameDrawing::NOT_YET)
        skip_this_frame = FrameDrawing::UNCHANGED;
    ++screen.performance.partial_updates_this_frame;
}

void measure_speed(bool skipped) {
    ++screen.frames;
    if (skipped) return;
    ++screen.drawn_frames;
    if (screen.frames < FRAMES_PER_MEASUREMENT) return;

    const s64 now = osd_cycles();
    const double seconds = double(now - screen.measurement_start) / double(osd_cycles_per_second());
    if (seconds <= 0) return;
    screen.performance.game_speed_percent = screen.frames / seconds * 100 / Machine->description->frame_rate;
    screen.performance.frames_per_second = screen.drawn_frames / seconds;
    screen.measurement_start = now;
    screen.frames = screen.drawn_frames = 0;
}

} // namespace

bool video_open(const ArtworkCallbacks& artwork_callbacks, GfxSet* (*build_ui_font)()) {
    screen = {};
    skip_this_frame = FrameDrawing::NOT_YET;
    ui_dirty = 0;
    gbPriorityBitmapIsDirty = false;
    pdrawgfx_shadow_lowpri = false;
    if (start_video(artwork_callbacks, build_ui_font)) return true;
    video_close();
    return false;
}

void video_close() {
    artwork_close_display();
    generic_video_close();
    palette_stop();
    vectorram = {};
    Machine->gfx_sets = {};
    Machine->ui_font = nullptr;
    Machine->screen_bitmap = nullptr;
    screen = {};
}

void set_visible_area(int min_x, int max_x, int min_y, int max_y) {
    if (!Machine->screen_bitmap) return;
    // The visible area of a vector screen is in units of the beam, not in pixels.
    const Rect whole = Machine->screen_bitmap->bounds();
    const Rect area = Rect{min_x, max_x, min_y, max_y} & (is_vector() ? NO_CLIP : whole);
    if (area.empty() || area == Machine->visible_area) return;
    screen.visible_area_changed = true;
    Machine->visible_area = area;
    Machine->display_area = is_vector() ? whole : area;
    cpu_compute_scanline_timing();
}

void schedule_full_refresh() { screen.full_refresh_pending = true; }

void reset_partial_updates() {
    screen.next_scanline = 0;
    screen.performance.partial_updates_this_frame = 0;
}

void force_partial_update(int scanline) {
    if (scanline < screen.next_scanline || osd_skip_this_frame()) return;
    if (screen.full_refresh_pending && screen.next_scanline == 0) {
        Machine->screen_bitmap = &screen.bitmap;
        fillbitmap(screen.bitmap, get_black_pen());
        screen.full_refresh_pending = false;
        ++screen.blackenings;
        // The bitmap no longer holds what the host shows, whatever the machine then says of its own drawing, so the
        // frame counts as drawn, where only the machine's updates are meant to say so.
        skip_this_frame = FrameDrawing::CHANGED;
    }
    Rect clip = Machine->visible_area;
    clip.min_y = std::max(clip.min_y, screen.next_scanline);
    clip.max_y = std::min(clip.max_y, scanline);
    if (!clip.empty()) draw_band(clip);
    screen.next_scanline = std::min(scanline, NO_CLIP.max_y) + 1;
}

void screen_unchanged() { screen.update_was_unchanged = true; }

void screen_show_bitmap(Bitmap& picture) {
    const Bitmap& own = screen.bitmap;
    const bool fits =
        picture.width() == own.width() && picture.height() == own.height() && picture.depth() == own.depth();
    // Only the last band is followed by nothing but the user interface before the host takes the frame; after any
    // other the machine goes on drawing into its bitmap.
    if (fits && screen.drawing_last_band) {
        Machine->screen_bitmap = &picture;
        return;
    }
    Machine->screen_bitmap = &screen.bitmap;
    copybitmap(screen.bitmap, picture, Machine->visible_area);
}

void screen_claim(const Bitmap& bitmap) {
    if (&bitmap != &screen.bitmap) return;
    ++screen.claims;
    take_back_screen();
}

Bitmap& screen_own_bitmap() { return screen.bitmap; }

u32 screen_blackenings() { return screen.blackenings; }

u32 screen_claims() { return screen.claims; }

void draw_screen() {
    screen.drawing_last_band = true;
    force_partial_update(Machine->visible_area.max_y);
    screen.drawing_last_band = false;
    if (std::exchange(gbPriorityBitmapIsDirty, false)) fillbitmap(priority_bitmap, 0);
}

void update_video_and_audio() {
    const bool skipped = osd_skip_this_frame();
    DisplayUpdate update = {
        .screen = Machine->screen_bitmap,
        .update_area = Machine->display_area,
        .visible_area = Machine->display_area,
        .led_state = u8(screen.leds),
    };
    u32& flags = update.changed_flags;
    // A frame is meant to be handed on as one in which nothing was drawn whenever every update said so. While the user
    // interface still needs the screen shown whole it is not: a machine that lays its own picture over what the user
    // interface drew may still call that unchanged.
    set_bits(flags, DISPLAY_NOTHING_DRAWN,
             std::exchange(skip_this_frame, FrameDrawing::NOT_YET) == FrameDrawing::UNCHANGED && ui_dirty == 0);
    set_bits(flags, DISPLAY_BITMAP_CHANGED, !skipped);
    set_bits(flags, DISPLAY_VISIBLE_AREA_CHANGED, std::exchange(screen.visible_area_changed, false));
    set_bits(flags, DISPLAY_LED_STATE_CHANGED, screen.leds != std::exchange(screen.shown_leds, update.led_state));
    if (is_vector() && !screen.full_refresh_pending && ui_dirty == 0 && !skipped) {
        if (const auto pixels = vector_dirty_list()) {
            update.vector_list = *pixels;
            flags |= DISPLAY_VECTOR_PIXELS_CHANGED;
        }
    }
    palette_update_display(update);
    artwork_update_video_and_audio(update);
    // A skipped frame draws nothing, while the machine goes on changing its bitmap: whoever looks at the screen in
    // it must find this picture.
    if (osd_skip_this_frame()) take_back_screen();

    measure_speed(skipped);
    if (ui_dirty > 0) --ui_dirty;
}

void set_led_status(int led, bool on) {
    if (led >= 0 && led < 32) set_bits(screen.leds, 1u << led, on);
}

const PerformanceInfo& kalp_get_performance_info() { return screen.performance; }
