// Runs the real program inside a test, on the headless host. It makes folders in the working directory and in $HOME,
// so a test first makes a ScratchFolder.
//
//     const ScratchFolder folder;
//     write_file("game.bin", program);
//     const RunResult run = run_program({
//         .arguments = {"example", "-cart", "./game.bin"},
//         .frames = 60,
//         .presses = {{10, KEYCODE_SPACE}},
//         .peeks = {{0, 0x2000, 2}},
//     });
//     EXPECT_EQ(run.picture.at(8, 8), 0xFF0000);
//     EXPECT_THAT(run.memory[0], ElementsAre(0x12, 0x34));
//
// Frames are counted from the machine's start, after the notice screens; those of a pause or a menu count too.
// "At frame N" means once N frames have ended, and so at frame 1 at the earliest.
#pragma once

#include "core/driver.h"
#include "support/headless_host.h"

#include <string>

struct KeyPress {
    int frame = 0;
    ControlCode key = CODE_NONE; ///< a KEYCODE_
    int frames = 4;              ///< how long it is held
};

/// UTF-8 text for the emulated keyboard, which takes some frames for each character.
struct TypedText {
    int frame = 0;
    std::string text;
};

/// Guest memory, as a CPU reads it.
struct Peek {
    int cpu = 0;
    Offset address = 0;
    u32 length = 1;
};

struct RunScript {
    /// The command line, without the program's name.
    std::vector<std::string> arguments;
    /// A record to run, which need not be in any list. `arguments` then name no system.
    const SystemDriver* system = nullptr;
    /// The systems to choose from, in place of the program's own.
    std::vector<const SystemDriver*> systems;

    /// The window is closed at this frame, unless the run has ended by then. 0 for never.
    int frames = 10;
    std::vector<KeyPress> presses;
    std::vector<TypedText> typing;
    std::vector<Peek> peeks; ///< read when the run ends

    /// Called at every frame, the last included, with the machine alive. It may look at anything, `headless_picture`
    /// too, and call `headless_key`, `frontend::joystick_set_button` or `frontend::request_quit`.
    std::function<void(int frame)> on_frame;
    /// Called after each frame of the notice screens, which it then has to answer. Without it they are confirmed.
    std::function<void(int frame)> on_notice;
    /// Called as the display closes in the run's orderly end: the settings have been saved, the images are yet to be
    /// put away.
    std::function<void()> on_close;

    HostSetup host;
    /// Keeps the last frame in RunResult::picture; a run that never looks at it is spared the copy.
    bool keep_picture = true;
    /// Collects what the program prints. That hides the messages of assertions and sanitizers during the run too.
    bool capture_output = false;
};

struct RunResult {
    int exit_code = 0;
    int frames = 0;
    Picture picture; ///< the last frame
    SoundRecording sound;
    std::vector<std::vector<u8>> memory; ///< for each peek, empty for a CPU the machine lacks; none when no machine ran
    std::string output, errors;          ///< when captured
};

RunResult run_program(const RunScript& script);
