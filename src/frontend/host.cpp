// The host's part in the start and the end of a run.
#include "host/host.h"

#include "core/machine.h"
#include "frontend/config.h"
#include "frontend/joysticks.h"
#include "frontend/keyboard.h"
#include "frontend/quit.h"
#include "frontend/rapid_fire.h"
#include "host/input.h"

using namespace frontend;

bool osd_init() {
    catch_ending_signals();
    joysticks_reset();
    // The settings go by the driver's name, so the machine must be set by now and still be there
    // in osd_exit, which saves them.
    if (config.input.rapidfire) load_rapidfire_settings(Machine->driver->name);
    return true;
}

void osd_exit() {
    release_ending_signals();
    hoxan_keyboard_clear();
    joysticks_close();
    if (config.input.rapidfire) save_rapidfire_settings(Machine->driver->name);
}

bool osd_quit_requested() {
    // A caught signal becomes a quit request only here, so this has to be polled during the run.
    if (ending_signal_caught()) request_quit();
    return quit_reason != QuitReason::NONE;
}

bool osd_rapidfire_enabled() { return config.input.rapidfire; }
