// The keys that the front end handles itself: frame skip, throttle and scale.
#include "frontend/config.h"
#include "frontend/display.h"
#include "input/codes.h"
#include "input/defaults.h"
#include "ui/user_interface.h"

namespace frontend {
namespace {

/// The settings form a ring: automatic, then the levels from 0 up.
void step_frameskip(int step) {
    constexpr int AUTOMATIC = MAX_FRAMESKIP + 1, SETTINGS = AUTOMATIC + 1;
    PacingConfig& pacing = config.pacing;
    // SETTINGS is added before the remainder is taken because C++ gives a negative remainder for a
    // negative operand. From level 0 a step of -1 thus gives SETTINGS - 1, which is AUTOMATIC, and
    // from AUTOMATIC a step of 1 wraps to 0.
    const int setting = ((pacing.autoframeskip ? AUTOMATIC : pacing.frameskip) + step + SETTINGS) % SETTINGS;
    pacing.autoframeskip = setting == AUTOMATIC;
    // AUTOMATIC lies one above MAX_FRAMESKIP, so it must not be stored as a level; 0 stands in
    // while the flag is set.
    pacing.frameskip = pacing.autoframeskip ? 0 : setting;
    ui_show_fps_temp(2);
    restart_frame_count();
}

void toggle_throttle() {
    PacingConfig& pacing = config.pacing;
    // With shift the key switches sleep_idle instead, and the frame count runs on.
    if (shift_pressed()) {
        pacing.sleep_idle = !pacing.sleep_idle;
    } else {
        pacing.throttle = !pacing.throttle;
        restart_frame_count();
    }
}

void handle_scale_keys() {
    int width_step = 0, height_step = 0;
    if (code_pressed_memory(KEYCODE_INSERT)) width_step = 1;
    if (code_pressed_memory(KEYCODE_DEL)) width_step = -1;
    if (code_pressed_memory(KEYCODE_HOME)) height_step = 1;
    if (code_pressed_memory(KEYCODE_END)) height_step = -1;
    // The page keys come last and set both steps, so they override the four keys above: INSERT and
    // PGDN together give -1 and -1.
    if (code_pressed_memory(KEYCODE_PGUP)) width_step = height_step = 1;
    if (code_pressed_memory(KEYCODE_PGDN)) width_step = height_step = -1;
    if (width_step != 0 || height_step != 0) change_display_scale(width_step, height_step);
}

} // namespace

void handle_hot_keys() {
    if (input_ui_pressed(UI_FRAMESKIP_INC)) step_frameskip(1);
    if (input_ui_pressed(UI_FRAMESKIP_DEC)) step_frameskip(-1);
    if (input_ui_pressed(UI_THROTTLE)) toggle_throttle();
    if (code_pressed(KEYCODE_LCONTROL)) {
        if (code_pressed_memory(KEYCODE_INSERT)) config.pacing.frameskipper = 0;
        if (code_pressed_memory(KEYCODE_HOME)) config.pacing.frameskipper = 1;
    }
    if (code_pressed(KEYCODE_LSHIFT)) handle_scale_keys();
}

} // namespace frontend
