// A user at the keyboard who reads the screen.
#include "support/user_script.h"

#include "frontend/quit.h"
#include "ui/glyphs.h"

#include <unordered_map>

namespace {

// One bit for each dot of a cell, so a glyph must have fewer than 64 dots.
constexpr u64 ALL_DOTS = (u64{1} << GLYPH_WIDTH * GLYPH_HEIGHT) - 1;
// Ends a run whose script is stuck, for example in `move_to` on a text that never appears.
constexpr int PATIENCE_FRAMES = 3000;

/// By their dots, in both colours. Where two look alike, ASCII wins.
std::unordered_map<u64, char> glyph_shapes() {
    std::unordered_map<u64, char> shapes;
    for (int i = 0; i < GLYPH_COUNT; ++i) {
        const u8 code = u8(i + ' ');
        u64 dots = 0;
        // The lowest two bits of a row byte are not part of the glyph. The order of the dots must
        // match that in `cell_dots`.
        for (int y = 0; y < GLYPH_HEIGHT; ++y) dots = dots << GLYPH_WIDTH | ui_glyph_rows[code * GLYPH_HEIGHT + y] >> 2;
        // Blank and full cells are each other's inverse and carry no character, and 0 also stands
        // for a coloured cell.
        if (dots == 0 || dots == ALL_DOTS) continue;
        // `emplace` keeps an existing entry, so the lower code wins.
        shapes.emplace(dots, char(code));
        shapes.emplace(dots ^ ALL_DOTS, char(code));
    }
    return shapes;
}

/// 0 for a cell that is not black and white.
u64 cell_dots(const Picture& picture, int left, int top) {
    u64 dots = 0;
    for (int y = top; y < top + GLYPH_HEIGHT; ++y) {
        for (int x = left; x < left + GLYPH_WIDTH; ++x) {
            const u32 pixel = picture.pixels[y * picture.width + x];
            // Passes only equal red, green and blue. A grey other than black counts as a set dot.
            if (pixel != (pixel & 0xFF) * 0x010101) return 0;
            dots = dots << 1 | (pixel != 0);
        }
    }
    return dots;
}

} // namespace

// Tries every pixel position, so text need not lie on a grid of cells. Each pixel row where glyphs
// start becomes a line of its own.
std::string picture_text(const Picture& picture) {
    static const auto shapes = glyph_shapes();
    std::string text;
    for (int y = 0; y + GLYPH_HEIGHT <= picture.height; ++y) {
        std::string line;
        for (int x = 0, expected_x = 0; x + GLYPH_WIDTH <= picture.width;) {
            const u64 dots = cell_dots(picture, x, y);
            const auto shape = dots == 0 ? shapes.end() : shapes.find(dots);
            if (shape == shapes.end()) {
                ++x;
                continue;
            }
            // A gap of any width becomes one space.
            if (!line.empty() && x != expected_x) line += ' ';
            line += shape->second;
            expected_x = x += GLYPH_WIDTH;
        }
        if (!line.empty()) text += line + '\n';
    }
    return text;
}

UserScript& UserScript::then(std::function<void()> action) {
    steps.push_back([action = std::move(action)] {
        action();
        return true;
    });
    return *this;
}

UserScript& UserScript::hold(ControlCode key) {
    return then([key] { headless_key(key); });
}

UserScript& UserScript::release(ControlCode key) {
    return then([key] { headless_key(key, false); });
}

// `wait(2)` returns false twice and true at the third call, so the next step comes two frames
// later. `wait(0)` passes at once.
UserScript& UserScript::wait(int frames) {
    steps.push_back([frames]() mutable { return frames-- <= 0; });
    return *this;
}

// The wait after the release keeps repeated taps of one key apart.
UserScript& UserScript::tap(ControlCode key, int times) {
    for (int i = 0; i < times; ++i) hold(key).wait(2).release(key).wait(2);
    return *this;
}

UserScript& UserScript::tap(std::initializer_list<ControlCode> keys) {
    for (const ControlCode key : keys) tap(key);
    return *this;
}

UserScript& UserScript::tap_with(ControlCode modifier, ControlCode key) {
    return hold(modifier).tap(key).release(modifier).wait(1);
}

// Works in rounds of three frames: look and press, release, then a frame for the screen to follow.
// Nothing is pressed if the mark is already there. The start of an entry is enough to match.
UserScript& UserScript::move_to(const std::string& text) {
    steps.push_back([text, frame = 0]() mutable {
        const int phase = frame++ % 3;
        if (phase == 0) {
            const std::string screen = screen_text();
            if (screen.find("\x1A" + text) != screen.npos || screen.find("\x1A " + text) != screen.npos) return true;
        }
        if (phase < 2) headless_key(KEYCODE_DOWN, phase == 0);
        return false;
    });
    return *this;
}

UserScript& UserScript::choose(const std::string& text) { return move_to(text).tap(KEYCODE_ENTER); }

RunResult UserScript::run(RunScript script) {
    next = 0;
    script.frames = PATIENCE_FRAMES;
    // The steps are copied because `wait` and `move_to` count inside their own closures, so a
    // script can run again from the start.
    script.on_frame = [this, todo = steps](int) mutable {
        while (!finished() && todo[next]()) ++next;
        if (finished()) frontend::request_quit();
    };
    return run_program(script);
}
