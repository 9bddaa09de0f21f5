// What the BBC Micro takes from its disc images: every sector read and some written back through the drive as the
// machine starts, and one sector read and another written by the disc controller for our operating system; and from
// paged-ROM images, whose code its operating system then calls.
#include "fuzz.h"

#include "disk_visit.h"
#include "inputs_folder.h"
#include "kept_run.h"
#include "lasting_file.h"
#include "support/guests.h"
#include "support/scratch.h"

namespace {

struct Medium {
    const char* option;
    const char* file;
    int frames;
    bool visit = false; ///< the drive visits the disc's sectors, and the machine has no time of its own
};

/// In the order of the variants' names. The controller's seek, read and write take 16 frames of the disc's turning.
constexpr Medium MEDIA[] = {{"-flop", "a.ssd", 1, true}, {"-flop", "a.ssd", 20}, {"-cart", "a.rom", 1}};

[[maybe_unused]] const bool named = fuzz::name_variants({"disc", "disc_controller", "rom"});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // The first two sectors of a disc: the catalogue's names, then its count of files and sectors.
    std::vector<u8> disc(512, 0x20);
    disc[0x105] = 0;
    disc[0x106] = 0x03;
    disc[0x107] = 0x20;
    return {disc, std::vector<u8>(8192, 0x60)};
}

void fuzz_one(std::span<const u8> input) {
    const Medium& medium = MEDIA[fuzz::variant];
    // One folder for the whole search, into which each input's image is written anew: the machine keeps no file from
    // run to run (no battery, and the settings are written only as the program ends), and a folder made and removed
    // for each input, with the folders for the program's own files that each start makes in it, cost more system
    // calls than the rest of a refused disc.
    const fuzz::InputsFolder folder;
    static const std::vector<u8> os = read_guest("bbc_os");
    // The machine does not start without BASIC and the disc filing system, which only have to be there.
    static const std::vector<u8> filler(16_KiB, 0xD1);
    const std::string firmware =
        fuzz::lasting_firmware({{"bbcb/os12.rom", os}, {"bbcb/basic2.rom", filler}, {"bbcb/dfs144.rom", filler}});
    folder.write_input(medium.file, input);
    const RunScript script = {
        .arguments = {"bbcb", medium.option, std::string("./") + medium.file, "-biospath", firmware},
        .frames = medium.frames};
    if (!medium.visit) return kept_run(script);
    static bool mounted;
    mounted = false;
    kept_run(script, {.at_start =
                          [] {
                              mounted = true;
                              fuzz::visit_every_sector(floppy_slot(0), 2, fuzz::WriteBack::FIRST_OF_EACH_TRACK);
                          },
                      .seconds = 1e-6});
    if (!mounted) fuzz::expect_unchanged(medium.file, input);
}
