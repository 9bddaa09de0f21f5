// Artwork descriptions, from the file to a composed frame.
#include "fuzz.h"

#include "files/file.h"
#include "host/options.h"
#include "support/png_file.h"
#include "support/scratch.h"
#include "support/screen_machine.h"

// Lays each input down as the artwork file of a small test machine, beside a 3 by 2 picture that
// the seed's three layers name, and draws one frame if the machine opens. The input's length also
// picks the display options.
std::vector<std::vector<u8>> fuzz_seeds() {
    constexpr std::string_view DESCRIPTION = "a:\nlayer=backdrop\nfile=i.png\nposition=-.5,0,1,1.5\nalpha=.5\n"
                                             "b:\nlayer=overlay\nfile=i.png\nposition=2,2,9,9 // pixels\nbrightness=2\n"
                                             "c:\nlayer=bezel\nfile=i.png\nalphafile=i.png\nposition=.5,.5,2,1\n"
                                             "priority=1\nvisible=1\n";
    return {{DESCRIPTION.begin(), DESCRIPTION.end()}};
}

void fuzz_one(std::span<const u8> input) {
    static const ScratchFolder folder;
    search_paths[FT_ARTWORK].clear();
    write_file("bench/i.png", rgba_png(3, 2, {0x80FF0000, 0xFF00FF00, 0}));
    write_file("bench/bench.art", input);

    ScreenMachine machine(32, [&](MachineDescription& description) {
        // The low three bits of the length choose the settings, so the text needs no extra bytes
        // for them: a length of 6 gives no crop, resolution 2 and a vector screen.
        options.use_artwork = 7;
        options.artwork_crop = bit(input.size(), 0);
        options.artwork_resolution = 1 + bit(input.size(), 1);
        options.vector_width = options.vector_height = 32;
        if (bit(input.size(), 2)) description.video_flags |= VIDEO_TYPE_VECTOR;
    });
    if (machine.opened) machine.show_frame();
}
