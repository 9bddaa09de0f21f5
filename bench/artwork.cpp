// Frames on their way from the screen to the host, with and without artwork around them.
#include "benchmark.h"

#include "files/file.h"
#include "host/options.h"
#include "support/png_file.h"
#include "support/scratch.h"
#include "support/screen_machine.h"
#include "video/artwork.h"

namespace {

constexpr int WIDTH = 320, HEIGHT = 224, FRAMES = 16;

enum class Path { host_alone, no_artwork, backdrop };

/// The host's own work on a frame is the same on every path; only what lies before it differs.
u64 send_frames(Path path) {
    const ScratchFolder folder;
    search_paths[FT_ARTWORK] = folder.path();
    if (path == Path::backdrop) {
        write_file("bench/back.png", rgba_png(8, 8, {0xFF402010}));
        write_file("bench/bench.art", "back:\nlayer=backdrop\nfile=back.png\nposition=0,0,1,1\n");
    }
    const ScreenMachine machine(16, [](MachineDescription& description) {
        options.use_artwork = 7;
        description.set_screen(WIDTH, HEIGHT);
    });
    start_counting();
    for (int frame = 0; frame < FRAMES; ++frame) {
        DisplayUpdate update{.changed_flags = DISPLAY_BITMAP_CHANGED,
                             .screen = Machine->screen_bitmap,
                             .update_area = Machine->visible_area,
                             .visible_area = Machine->visible_area};
        if (path == Path::host_alone)
            osd_update_video_and_audio(update);
        else
            artwork_update_video_and_audio(update);
    }
    stop_counting();
    return u64{WIDTH} * HEIGHT * FRAMES;
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {
        {"artwork/host-alone", "pixel", 0.903, [] { return send_frames(Path::host_alone); }},
        {"artwork/none", "pixel", 0.903, [] { return send_frames(Path::no_artwork); }},
        {"artwork/backdrop", "pixel", 33, [] { return send_frames(Path::backdrop); }},
    };
}
