// For the targets that run the whole program: what a run needs to show how an image is taken and what its code does.
#pragma once

#include "media/snapquick.h"
#include "support/run_program.h"

#include <vector>

namespace fuzz {

/// Called before each start of the program, by brief_run and by a kept run that starts anew: for what a run reads only
/// as it starts, and an input's run may have changed since (a copy of firmware that lasts from input to input).
inline std::vector<void (*)()> before_each_start;

} // namespace fuzz

/// The script with the options that leave out the notices, the sound, the drawing of frames and the wait for them,
/// which only cost time when it is the handling of an image that is searched. Snapshots and quickloads are taken in
/// at once, for the same reason, rather than once the machine's firmware would have started.
inline RunScript brief_script(RunScript script) {
    snapquick_take_at_once(true);
    script.arguments.insert(script.arguments.end(), {"-skip_disclaimer", "-skip_gameinfo", "-nosound", "-nothrottle",
                                                     "-noautoframeskip", "-frameskip", "11"});
    return script;
}

/// Runs as run_program does, briefly and quietly, and without its last picture.
inline RunResult brief_run(RunScript script) {
    script = brief_script(std::move(script));
    script.capture_output = true;
    script.keep_picture = false;
    for (void (*prepare)() : fuzz::before_each_start) prepare();
    return run_program(script);
}
