// A user at the keyboard who reads the screen, for tests of input and of the on-screen interface.
//
//     UserScript user;
//     user.tap(KEYCODE_TAB).then([] { EXPECT_THAT(screen_text(), HasSubstr("Dip Switches")); });
//     user.run({.system = &driver});
#pragma once

#include "support/run_program.h"

/// The text in a picture that is written in the interface's font at its single size, a line for each row of pixels on
/// which some begins. Any gap within a line reads as one space.
std::string picture_text(const Picture& picture);

inline std::string screen_text() { return picture_text(headless_picture()); }

/// A list of actions, each of which happens when the one before is over.
class UserScript {
public:
    /// These two take no time.
    UserScript& hold(ControlCode key);
    UserScript& release(ControlCode key);

    UserScript& wait(int frames);
    /// Presses and releases, and waits until the effect shows.
    UserScript& tap(ControlCode key, int times = 1);
    UserScript& tap(std::initializer_list<ControlCode> keys);
    UserScript& tap_with(ControlCode modifier, ControlCode key);

    /// Moves down the open menu to the line that begins with `text`, and presses Enter there.
    UserScript& choose(const std::string& text);
    UserScript& move_to(const std::string& text);

    UserScript& then(std::function<void()> action);

    /// Runs the script's system until the actions are over. `finished` tells whether they all happened.
    RunResult run(RunScript script);
    bool finished() const { return next == steps.size(); }

private:
    /// Called once a frame until it returns true.
    using Step = std::function<bool()>;

    std::vector<Step> steps;
    size_t next = 0;
};
