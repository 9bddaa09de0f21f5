// What the TI-99/4A and the 99/8 mount: cartridges under each name that chooses their kind, sector-dump disks and
// hard disks, loaded into a machine with stand-in firmware.
#include "fuzz.h"

#include "brief_run.h"
#include "support/firmware.h"

namespace {

struct Format {
    const char* option;
    const char* file;
};

/// What an input's first byte says it is; its top bit puts it in a 99/8.
constexpr Format formats[] = {
    {"-cart", "./gameg.bin"}, {"-cart", "./gamec.bin"}, {"-cart", "./gamed.bin"}, {"-cart", "./gamem.bin"},
    {"-cart", "./game.brom"}, {"-cart", "./game.bin"},  {"-flop", "./disk.dsk"},  {"-hard", "./disk.hd"},
};

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> grom(1 + 40'960, 0xAA), page(1 + 8192, 0x10);
    grom[0] = 0;
    page[0] = 1;
    std::vector<u8> disk(1 + 92'160, 0xE5);
    disk[0] = 6;
    std::copy_n("\0\0\0\0\0\0\0\0\0\0\x01\x68\x09DSK\0\x28\x01\x01", 20, disk.begin() + 1);
    std::vector<u8> eight_page = page;
    eight_page[0] = 0x82;
    return {{0, 0xAA, 0x55}, {2, 0x10, 0xFF}, grom, page, disk, eight_page};
}

void fuzz_one(std::span<const u8> input) {
    if (input.empty()) return;
    const Format& format = formats[input[0] % std::size(formats)];
    const ScratchFolder folder;
    const char* system = input[0] & 0x80 ? "ti99_8" : "ti99_4a";
    install_firmware(system, {}); // the loader is what is under test
    write_file(format.file, input.subspan(1));
    brief_run({.arguments = {system, format.option, format.file}, .frames = 2});
}
