// The core's side of the screen: opening it, drawing it band by band, and handing each frame on.
#pragma once

#include "base/types.h"

class Bitmap;
struct ArtworkCallbacks;
struct GfxSet;

struct PerformanceInfo {
    double game_speed_percent = 100;
    double frames_per_second = 0; ///< those that were drawn
    int vector_updates_last_second = 0;
    int partial_updates_this_frame = 0;
};

/// What the updates of this frame have done so far.
enum class FrameDrawing { NOT_YET, CHANGED, UNCHANGED };

/// Whoever draws over the screen sets this to CHANGED.
inline FrameDrawing skip_this_frame = FrameDrawing::NOT_YET;

/// For how many more frames the user interface needs the whole screen shown.
inline u8 ui_dirty = 0;

/// Asks for the priority bitmap to be cleared when the frame has been drawn.
inline bool gbPriorityBitmapIsDirty = false;

/// Starts the palette, decodes the graphics, creates the display and the screen bitmap, and has the user interface
/// build its font, which it keeps. A failure leaves the video closed.
bool video_open(const ArtworkCallbacks& artwork_callbacks, GfxSet* (*build_ui_font)());
void video_close();

/// The area is meant to be taken as given. On a raster screen it is cut to the screen bitmap here, so that no band is
/// drawn outside it, and an area that is then empty is ignored.
void set_visible_area(int min_x, int max_x, int min_y, int max_y);

/// Has the screen bitmap blackened before the next frame is drawn.
void schedule_full_refresh();

/// Starts a new frame at the top of the screen.
void reset_partial_updates();

/// Draws the lines not yet drawn in this frame, up to and including `scanline`.
void force_partial_update(int scanline);

/// For a `video_update` that had nothing new to draw.
void screen_unchanged();

/// The faster form of a `video_update` that copies the visible area of a whole picture of the machine's own into the
/// screen bitmap: in the last band of a frame, `picture` is shown in the screen bitmap's place, and copied only if
/// something draws over the screen before the host has it. In other bands, or for a picture not of the screen
/// bitmap's size and depth, it is copied at once. Nothing more may be drawn into the screen bitmap in that update but
/// through calls that claim it first (`screen_claim`: the user interface's texts and boxes, the status texts); a
/// machine that shows its picture in some frames draws the whole screen in the others.
void screen_show_bitmap(Bitmap& picture);

/// For whoever draws over `bitmap`, or reads it, outside the machine's update (the user interface, snapshots): when
/// it is the core's screen bitmap and a machine's picture is shown in its place, that picture is copied into it,
/// which is the screen again. Each drawing call does this, as the copy is made only in frames that need it.
void screen_claim(const Bitmap& bitmap);

/// The core's own screen bitmap, on which the user interface draws; `Machine->screen_bitmap` names the one shown.
Bitmap& screen_own_bitmap();

/// Counts the times the screen bitmap has been blackened, so that an update that draws only what changed knows when
/// to draw everything again.
u32 screen_blackenings();

/// Counts the claims on the screen bitmap (`screen_claim`), so that an update that draws only what changed knows when
/// something else may have drawn over its picture since.
u32 screen_claims();

/// Draws the rest of the frame.
void draw_screen();

/// Hands the frame to the host, through the palette and the artwork.
void update_video_and_audio();

void set_led_status(int led, bool on);

const PerformanceInfo& kalp_get_performance_info();
