// The platform that the tests run on.
#include "support/headless_host.h"

#include "base/bits.h"
#include "frontend/audio/output.h"
#include "frontend/joysticks.h"
#include "frontend/keyboard.h"
#include "frontend/quit.h"

#include <utility>

using namespace frontend;

namespace {

// Stands in for the host's screen, sound, clock and input, all through the global `headless`: a
// test puts its setup and hooks there, and the calls of the front end leave their results there.
// The caller draws straight into the surface that sysdep_create_display returns,
// sysdep_update_display marks it as shown, and headless_picture turns it into RGB. Time is a plain
// number that moves only in sysdep_wait_until and sysdep_update_keyboard, so runs repeat exactly.
struct Screen {
    std::vector<u8> memory;
    Surface surface;
    std::vector<u8> replaced_memory; ///< keeps the last frame while a new surface has shown none
    Surface shown;
} screen;

// Gives 0xRRGGBB. A depth of 16 is read as 5-6-5 bits; any other depth is taken to have blue,
// green and red in its first three bytes.
u32 color_at(const Surface& surface, int x, int y) {
    const u8* pixel = surface.row<u8>(y) + x * (surface.depth / 8);
    if (surface.depth != 16) return pixel[2] << 16 | pixel[1] << 8 | pixel[0];
    const u32 value = load_le<u16>(pixel);
    // Repeats the top bits below the level so that full stays full: 31 in 5 bits gives 248 | 7 =
    // 255, and 16 gives 128 | 4 = 132.
    const auto widen = [](u32 level, int bits) { return level << (8 - bits) | level >> (2 * bits - 8); };
    return widen(value >> 11, 5) << 16 | widen(value >> 5 & 0x3F, 6) << 8 | widen(value & 0x1F, 5);
}

// The result counts frames, not samples: 8 bytes of stereo are 4 samples and so 2 frames.
int record_sound(std::span<const u8> bytes) {
    const std::span samples(reinterpret_cast<const s16*>(bytes.data()), bytes.size() / sizeof(s16));
    headless.sound.samples.insert(headless.sound.samples.end(), samples.begin(), samples.end());
    return static_cast<int>(samples.size()) / headless.sound.channels;
}

/// It always has room for exactly what is queued, so the recording lacks and repeats nothing.
std::optional<DspDevice> open_recorder(const DspRequest& request) {
    if (!headless.setup.has_sound) return std::nullopt;
    headless.sound.rate = request.rate;
    headless.sound.channels = request.format.channels;
    return DspDevice{
        .rate = request.rate, .format = request.format, .get_freespace = queued_sound_frames, .write = record_sound};
}

constexpr DspPlugin dsp_plugins[] = {{"recorder", "Keeps all sound in memory", open_recorder}};

} // namespace

// The quit reason, the keys and the joysticks are kept outside `headless`, so they are cleared one
// by one, or they would carry over into the next test.
void headless_reset(const HostSetup& setup) {
    headless = {.setup = setup};
    screen = {};
    quit_reason = QuitReason::NONE;
    hoxan_keyboard_clear();
    joysticks_close();
}

void headless_key(ControlCode key, bool down) { hoxan_keyboard_register_event({down, host_key_code(key)}); }

Picture headless_picture() {
    Picture picture{screen.shown.width, screen.shown.height};
    picture.pixels.reserve(std::size_t(picture.width) * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(color_at(screen.shown, x, y));
    }
    return picture;
}

namespace frontend {

bool sysdep_init() { return headless.setup.has_display; }
void sysdep_close() {}

s64 uclock() { return headless.now; }

// From 1000 to 1500 with a wake_delay of 20, the clock ends at 1520. A time already reached costs
// nothing, not even the delay.
void sysdep_wait_until(s64 time, bool may_sleep) {
    const s64 wait = time > headless.now ? time - headless.now + headless.setup.wake_delay : 0;
    headless.now += wait;
    if (may_sleep) headless.time_slept += wait;
}

int sysdep_screen_depth() { return headless.setup.screen_depth; }
std::vector<Size> sysdep_list_modes() { return headless.setup.modes; }
std::optional<Size> sysdep_desktop_size() { return headless.setup.desktop; }

std::optional<Surface> sysdep_create_display(Size mode, Size picture, int depth) {
    headless.mode = mode;
    // Swapping keeps the shown pixels at their address, while assign() below would overwrite or
    // free them. If the new surface is replaced before it was shown, the older frame stays where
    // it is.
    if (screen.shown.pixels == screen.memory.data()) screen.replaced_memory.swap(screen.memory);
    const int pitch = picture.width * (depth / 8);
    screen.memory.assign(static_cast<std::size_t>(pitch) * picture.height, 0);
    screen.surface = {screen.memory.data(), pitch, picture.width, picture.height, depth};
    return screen.surface;
}

void sysdep_update_display(int x, int y) { sysdep_update_display(x, y, {0, screen.surface.height}); }

// What is shown is the surface itself, so the rows that changed need no copying.
void sysdep_update_display(int x, int y, RowBand) {
    screen.shown = screen.surface;
    headless.picture_x = x;
    headless.picture_y = y;
    ++headless.frames_shown;
}

void sysdep_display_close() {
    if (headless.on_close) headless.on_close();
}

void sysdep_display_alloc_palette(int) {}
void sysdep_display_set_pen(int, u8, u8, u8) {}

// The clock moves first, so on_poll sees the time at which the frame has ended.
void sysdep_update_keyboard() {
    headless.now += headless.setup.frame_cost;
    if (headless.on_poll) headless.on_poll();
}

void sysdep_set_leds(u8 leds) { headless.leds = leds; }

// Motion is handed over once, but buttons stay held until the test changes them.
MouseState sysdep_mouse_poll() { return std::exchange(headless.mouse, {.buttons = headless.mouse.buttons}); }

std::vector<JoystickShape> sysdep_open_joysticks(int limit) {
    std::vector<JoystickShape> joysticks = headless.setup.joysticks;
    // The smaller of the two counts, as resizing straight to the limit would add joysticks that
    // the setup lacks.
    joysticks.resize(std::min<std::size_t>(joysticks.size(), limit));
    return joysticks;
}

void sysdep_close_joysticks() {}

std::span<const DspPlugin> sysdep_dsp_plugins() { return dsp_plugins; }

} // namespace frontend
