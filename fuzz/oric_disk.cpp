// What the Oric loads from its disks, MFM images or plain sector dumps, whose sectors are all read and some written
// back: every one of an MFM track's, whose marks and lengths are each their own, and the first and the last of each
// track of a dump's, whose sectors all take one way to the file but for the disk's last.
// Its tapes are searched by oric_tape.
#include "fuzz.h"

#include "disk_visit.h"
#include "inputs_folder.h"
#include "kept_run.h"
#include "lasting_file.h"

#include <algorithm>
#include <string_view>

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> mfm(256 + 6400, 0x4E);
    const u8 header[] = {'M', 'F', 'M', '_', 'D', 'I', 'S', 'K', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::ranges::copy(header, mfm.begin());
    const u8 sector[] = {0xFE, 0, 0, 1, 1, 0x12, 0x34, 0x4E, 0xFB, 0xE5};
    std::ranges::copy(sector, mfm.begin() + 300);
    return {{0x16, 0x16, 0x16, 0x24, 0x00, 0xFF, 0x80, 0xC7, 0x05, 0x01, 0x05, 0x00, 0x00, 'A', 0x00, 0x12, 0x34}, mfm};
}

void fuzz_one(std::span<const u8> input) {
    // One folder for the whole search, into which each input's disk is written anew: the machine reads no file that a
    // run leaves (the memory it writes out at each stop is never read back, and the settings are written only as the
    // program ends), and a folder made and removed for each input, with the folders for the program's own files that
    // each start makes in it, cost more system calls than the rest of a refused disk.
    const fuzz::InputsFolder folder;
    static const std::vector<u8> basic(16 * 1024);
    const std::string firmware = fuzz::lasting_firmware({{"orica/basic11b.rom", basic}});
    folder.write_input("a.dsk", input);
    // No disc interface is fitted by default, so the drive itself visits every sector as the machine starts, those
    // of an MFM image written back with their checksums; the machine's own time adds nothing.
    static bool mounted;
    mounted = false;
    static fuzz::WriteBack write_back;
    constexpr std::string_view MFM_SIGNATURE = "MFM_DISK";
    write_back = std::ranges::equal(input.first(std::min(input.size(), MFM_SIGNATURE.size())), MFM_SIGNATURE)
                     ? fuzz::WriteBack::EVERY_SECTOR
                     : fuzz::WriteBack::FIRST_AND_LAST_OF_EACH_TRACK;
    kept_run({.arguments = {"orica", "-flop", "./a.dsk", "-biospath", firmware}, .frames = 1},
             {.at_start =
                  [] {
                      mounted = true;
                      fuzz::visit_every_sector(floppy_slot(0), 3, write_back);
                  },
              .seconds = 1e-6});
    if (!mounted) fuzz::expect_unchanged("a.dsk", input);
}
