// The per-frame handler of the user interface, and the pause.
#include "ui/user_interface.h"

#include "base/text.h"
#include "core/hooks.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/scheduler.h"
#include "host/audio.h"
#include "host/display.h"
#include "host/host.h"
#include "host/options.h"
#include "input/codes.h"
#include "media/startup.h"
#include "ui/cheat/cheat.h"
#include "ui/draw.h"
#include "ui/gfx_viewer.h"
#include "ui/notices.h"
#include "ui/page.h"
#include "ui/profiler.h"
#include "ui/setup_menu.h"
#include "ui/sliders.h"
#include "video/drawgfx.h"
#include "video/screen.h"
#include "video/snapshot.h"

namespace {

constexpr int KEYBOARD_STATUS_FRAMES = 30;

enum class Overlay { NONE, SETUP_MENU, SLIDERS };

struct UiState {
    Overlay overlay = Overlay::NONE;
    bool paused = false; ///< Stays set through the single frames that Shift and the pause key let pass.
    bool keyboard_claimed = false;

    bool show_fps = false;
    int show_fps_frames = 0;
    bool show_profiler = false;

    bool enabled_on_computer = false;
    int keyboard_status_frames = KEYBOARD_STATUS_FRAMES;
} state;

/// The machine's handler reads its keys whatever a page does with them, so that a key being assigned or typed as text
/// on a page would also pause, take a snapshot or save a state. Here a page that reads any key claims the keyboard,
/// and these keys then do nothing else.
bool hotkey_pressed(PortType function) { return input_ui_pressed(function) && !state.keyboard_claimed; }

void show_frame() {
    update_video_and_audio();
    reset_partial_updates();
}

void set_overlay(Overlay overlay) {
    if (state.overlay != Overlay::NONE) schedule_full_refresh();
    state.overlay = overlay;
}

/// One frame of something that shows for a while; the screen is cleaned after its last.
bool count_down(int& frames) {
    if (frames <= 0) return false;
    if (--frames == 0) schedule_full_refresh();
    return true;
}

/// False when the user asks to quit.
bool run_overlays(Bitmap& bitmap) {
    if (state.overlay != Overlay::SETUP_MENU) {
        if (input_ui_pressed(UI_CANCEL)) return false;
        // The menu is drawn in this same frame. The machine shows one more frame, without the menu, as the key opens
        // it; here none is shown between the key and the menu, as such a frame holds nothing of the menu yet.
        if (input_ui_pressed(UI_CONFIGURE)) set_overlay(Overlay::SETUP_MENU);
    }
    if (state.overlay == Overlay::SETUP_MENU && !run_setup_menu(bitmap)) set_overlay(Overlay::NONE);

    if (hotkey_pressed(UI_ON_SCREEN_DISPLAY)) {
        set_overlay(state.overlay == Overlay::SLIDERS ? Overlay::NONE : Overlay::SLIDERS);
    }
    if (state.overlay == Overlay::SLIDERS) run_onscreen_display(bitmap);

    state.keyboard_claimed = page_take_keyboard_claim();
    return true;
}

void draw_pending_message(Bitmap& bitmap) {
    if (count_down(pending_message.frames)) ui_draw_message_line(bitmap, pending_message.text);
}

/// The letter or digit that names a saved state, or 0 when the user cancels.
char ask_position(Bitmap& bitmap, const char* prompt) {
    // The machine takes the first key that is down and was not seen before, so that a letter or digit held as the
    // save key is pressed would choose its position at once, unasked. Here only a key pressed after the prompt
    // appears chooses one.
    code_consume_all();
    while (!osd_quit_requested()) {
        ui_draw_message_line(bitmap, prompt);
        show_frame();
        if (input_ui_pressed(UI_CANCEL)) break;

        const ControlCode code = code_read_async();
        if (code <= KEYCODE_Z) return char('a' + code - KEYCODE_A);
        if (code <= KEYCODE_9) return char('0' + code - KEYCODE_0);
        if (code <= KEYCODE_9_PAD) return char('0' + code - KEYCODE_0_PAD);
    }
    return 0;
}

void do_loadsave(Bitmap& bitmap, LoadSave kind) {
    const bool saving = kind == LOADSAVE_SAVE;
    kalp_pause(true);
    const char position = ask_position(bitmap, saving ? "Select position to save to" : "Select position to load from");
    // The machine ends its prompt with the pause lifted, also when the prompt came from within the pause, whose
    // sound and dimmed colours would then come back while it lasts; here the pause stays as it was. So too for the
    // graphics viewer, after which the sound comes back only if the machine runs.
    kalp_pause(state.paused);

    if (position == 0) return usrintf_showmessage(saving ? "Save cancelled" : "Load cancelled");
    usrintf_showmessage(saving ? "Save to position %c" : "Load from position %c", position);
    cpu_loadsave_schedule(kind, position);
}

void handle_state_keys(Bitmap& bitmap) {
    if (hotkey_pressed(UI_SAVE_STATE)) do_loadsave(bitmap, LOADSAVE_SAVE);
    if (hotkey_pressed(UI_LOAD_STATE)) do_loadsave(bitmap, LOADSAVE_LOAD);
}

/// Holds the machine until the pause key, or until the menu that caused the pause closes. False on a request to quit.
///
/// The pause for the menu is meant to be a flag of its own, which the pause key, pressed while the menu is open, would
/// leave set: as the menu later closed, the machine would show one more frame dimmed and silent before it went on.
/// Here the pause is for the menu when the menu is open as it begins, and no such frame is shown.
bool run_pause(Bitmap& bitmap) {
    const bool paused_for_menu = state.overlay == Overlay::SETUP_MENU;
    if (!state.paused) kalp_pause(true);
    state.paused = true;

    while (!hotkey_pressed(UI_PAUSE)) {
        if (!osd_skip_this_frame()) draw_screen();
        if (hotkey_pressed(UI_SNAPSHOT)) save_screen_snapshot(bitmap);
        handle_state_keys(bitmap);
        if (hotkey_pressed(UI_SHOW_GFX)) run_graphics_viewer(bitmap);
        if (!run_overlays(bitmap) || osd_quit_requested()) return false;
        if (options.cheats_on) DisplayWatches(bitmap);
        draw_pending_message(bitmap);
        show_frame();
        if (paused_for_menu && state.overlay != Overlay::SETUP_MENU) break;
    }

    state.paused = shift_pressed();
    if (!state.paused) kalp_pause(false);
    schedule_full_refresh();
    return true;
}

void run_keyboard_toggle(Bitmap& bitmap) {
    if (input_ui_pressed(UI_TOGGLE_UI)) {
        state.enabled_on_computer = !state.enabled_on_computer;
        state.keyboard_status_frames = KEYBOARD_STATUS_FRAMES;
        set_overlay(Overlay::NONE); // an open slider would keep the keys from the computer, unseen
        schedule_full_refresh();
    }
    if (!count_down(state.keyboard_status_frames)) return;

    const UiString mode = state.enabled_on_computer ? STR_PARTIAL_EMULATION : STR_FULL_EMULATION;
    const UiString ui = state.enabled_on_computer ? STR_UI_ENABLED : STR_UI_DISABLED;
    std::string text;
    for (const UiString line : {STR_KEYBOARD_STATUS, STR_RULE, mode, ui, STR_RULE, STR_TOGGLE_HINT}) {
        text += strprintf("%s\n", ui_getstring(line));
    }
    ui_displaymessagewindow(bitmap, text);
}

} // namespace

void init_user_interface() {
    state = {};
    snapno = 0;
    code_consume_all();
    profiler_stop();
    build_setup_menu();
    build_onscreen_display();
}

bool handle_dorv_user_interface(Bitmap& bitmap) {
    const bool is_computer = Machine->driver->flags & GAME_COMPUTER;
    if (is_computer) run_keyboard_toggle(bitmap);
    const bool quit = (!is_computer || state.enabled_on_computer) && handle_user_interface(bitmap);
    if (devices_inited) devices_display(bitmap);
    return quit || osd_quit_requested();
}

bool handle_user_interface(Bitmap& bitmap) {
    if (hotkey_pressed(UI_SNAPSHOT)) save_screen_snapshot(bitmap);
    if (options.cheats_on) DoCheat(bitmap);
    if (!run_overlays(bitmap)) return true;
    if (hotkey_pressed(UI_RESET_MACHINE)) machine_reset();
    handle_state_keys(bitmap);

    // In the frame that Shift let pass, the pause key is left to the pause itself, so that a press then ends it.
    const bool pause = state.paused || hotkey_pressed(UI_PAUSE) || state.overlay == Overlay::SETUP_MENU;
    if (pause && !run_pause(bitmap)) return true;
    draw_pending_message(bitmap);

    if (hotkey_pressed(UI_SHOW_PROFILER)) ui_show_profiler_set(!state.show_profiler);
    if (state.show_profiler) profiler_show(bitmap);
    if (hotkey_pressed(UI_SHOW_FPS)) ui_show_fps_set(!ui_show_fps_get());
    if (hotkey_pressed(UI_SHOW_GFX)) {
        osd_sound_enable(false);
        run_graphics_viewer(bitmap);
        osd_sound_enable(!state.paused);
    }
    if (hotkey_pressed(UI_TOGGLE_CROSSHAIR)) drawgfx_toggle_crosshair();
    ui_display_fps(bitmap);
    return false;
}

bool setup_active() { return state.overlay == Overlay::SETUP_MENU || ui_notice_awaits_ok(); }

bool onscrd_active() { return state.overlay == Overlay::SLIDERS; }

void ui_show_fps_temp(double seconds) {
    if (!state.show_fps) state.show_fps_frames = int(seconds * Machine->description->frame_rate);
}

void ui_show_fps_set(bool show) {
    state.show_fps = show;
    state.show_fps_frames = 0;
    if (!show) schedule_full_refresh();
}

bool ui_show_fps_get() { return state.show_fps || state.show_fps_frames > 0; }

void ui_display_fps(Bitmap& bitmap) {
    if (!state.show_fps && !count_down(state.show_fps_frames)) return;
    const std::string text = osd_get_fps_text(kalp_get_performance_info());
    int y = 0;
    for (const std::string_view line : split(text, '\n')) {
        ui_text(bitmap, line, ui_width() - ui_text_width(line), y);
        y += uirotcharheight;
    }
}

void ui_show_profiler_set(bool show) {
    state.show_profiler = show;
    if (show) return profiler_start();
    profiler_stop();
    schedule_full_refresh();
}

bool ui_show_profiler_get() { return state.show_profiler; }
