// A bench machine with its video open on the headless host.
#include "support/screen_machine.h"

#include "frontend/config.h"
#include "host/options.h"
#include "video/gfx.h"
#include "video/screen.h"
#include "video/tilemap.h"

namespace {

// Handed to video_open as a function. The font is static, so the pointer stays valid after the
// call.
GfxSet* blank_font() {
    static GfxSet font;
    return &font;
}

} // namespace

ScreenMachine::ScreenMachine(int depth, const Setup& patch, const ArtworkCallbacks& artwork_callbacks)
    : BenchMachine([&](MachineDescription& machine) {
          // Everything is reset before `patch` runs, so what a test sets survives and nothing
          // carries over from an earlier machine.
          options = {};
          frontend::config = {};
          headless_reset();
          Machine->screen_depth = depth;
          machine.set_screen(32, 16);
          machine.palette_size = 256;
          // Any depth but 16 gets direct RGB; a `patch` that assigns video_flags outright drops
          // this flag.
          if (depth != 16) machine.video_flags = VIDEO_RGB_DIRECT;
          if (patch) patch(machine);
      }) {
    opened = video_open(artwork_callbacks, blank_font);
    if (!opened) return;
    tilemap_init();
    artwork_enable(true);
}

ScreenMachine::~ScreenMachine() {
    tilemap_close();
    video_close();
}

Picture ScreenMachine::show_frame() {
    draw_screen();
    update_video_and_audio();
    reset_partial_updates();
    return headless_picture();
}
