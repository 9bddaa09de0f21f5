// What the Oric loads from its disks, MFM images or plain sector dumps, whose every sector is read and written back.
// Its tapes are searched by oric_tape.
#include "fuzz.h"

#include "disk_visit.h"
#include "kept_run.h"
#include "lasting_file.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> mfm(256 + 6400, 0x4E);
    const u8 header[] = {'M', 'F', 'M', '_', 'D', 'I', 'S', 'K', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::ranges::copy(header, mfm.begin());
    const u8 sector[] = {0xFE, 0, 0, 1, 1, 0x12, 0x34, 0x4E, 0xFB, 0xE5};
    std::ranges::copy(sector, mfm.begin() + 300);
    return {{0x16, 0x16, 0x16, 0x24, 0x00, 0xFF, 0x80, 0xC7, 0x05, 0x01, 0x05, 0x00, 0x00, 'A', 0x00, 0x12, 0x34}, mfm};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    static const std::vector<u8> basic(16 * 1024);
    const std::string firmware = fuzz::lasting_firmware({{"orica/basic11b.rom", basic}});
    write_file("a.dsk", input);
    // No disc interface is fitted by default, so the drive itself visits every sector as the machine starts, each
    // written back with its checksum; the machine's own time adds nothing.
    static bool mounted;
    mounted = false;
    kept_run({.arguments = {"orica", "-flop", "./a.dsk", "-biospath", firmware}, .frames = 1},
             {.at_start =
                  [] {
                      mounted = true;
                      fuzz::visit_every_sector(floppy_slot(0), 3, fuzz::WriteBack::EVERY_SECTOR);
                  },
              .seconds = 1e-6});
    if (!mounted) fuzz::expect_unchanged("a.dsk", input);
}
