// What happens around the scheduler's frames and resets.
#include "run/frame.h"

#include "core/autosave.h"
#include "core/high_scores.h"
#include "core/hooks.h"
#include "core/machine.h"
#include "core/timer.h"
#include "host/audio.h"
#include "host/display.h"
#include "host/host.h"
#include "host/options.h"
#include "input/ports.h"
#include "media/image.h"
#include "sound/sound.h"
#include "ui/user_interface.h"
#include "video/artwork.h"
#include "video/palette.h"
#include "video/screen.h"

namespace {

void before_reset() {
    hs_open(Machine->driver->name);
    hs_init();
}

void start_of_frame() {
    hs_update();
    update_input_ports();
}

/// Only the user interface is meant to end the run from here. The host's window may be closed as well, which ends the
/// run in the same order: the frame is then not handed on to a display that is going.
bool updatescreen() {
    sound_update();
    if (!osd_skip_this_frame()) draw_screen();
    if (handle_dorv_user_interface(artwork_get_ui_bitmap())) return true;
    if (!osd_quit_requested()) update_video_and_audio();
    if (Machine->description->video_eof) Machine->description->video_eof();
    autosave_frame(timer_get_time());
    return osd_quit_requested();
}

void end_of_vblank() {
    inputport_vblank_end();
    reset_partial_updates();
}

void pause(bool paused) {
    // Besides dimming and silencing, a pause writes at once what waits to reach the battery's and the media's files,
    // as the emulation may now stand still for long.
    if (paused) autosave_now();
    osd_pause(paused);
    osd_sound_enable(!paused);
    palette_set_global_brightness_adjust(paused ? options.pause_brightness : 1.0);
    schedule_full_refresh();
}

} // namespace

void install_run_hooks() {
    run_hooks = {
        .before_reset = before_reset,
        .sound_reset = sound_reset,
        .start_of_frame = start_of_frame,
        .updatescreen = updatescreen,
        .end_of_vblank = end_of_vblank,
        .end_of_pass = hs_close,
        .pause = pause,
        .state_image_name = image_state_name,
        .state_images_crc = image_state_crc,
    };
}
