// What the Spectravideo loads: its "cas" tapes, turned into sound, and its cartridges and disks, mounted and run.
#include "fuzz.h"

#include "kept_run.h"
#include "media/cassette_image.h"
#include "support/scratch.h"
#include "systems/svi318/svi318.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> tape(19, 0x55); // the marker, then two bytes
    tape[16] = 0x7F;
    tape[17] = 0x00;
    tape[18] = 0xFF;
    std::vector<u8> cartridge = {0xF3, 0xC3, 0x00, 0x00};
    return {tape, cartridge, std::vector<u8>(0x2A000, 0xE5)};
}

void fuzz_one(std::span<const u8> input) {
    (void)cassette_open(input, svi318::svi_cas_format);
    const ScratchFolder folder;
    write_file("bios/svi328/svi110.rom", std::vector<u8>(32 * 1024));
    write_file("a.rom", input);
    write_file("a.dsk", input);
    kept_run({.arguments = {"svi328", "-cart", "./a.rom", "-flop", "./a.dsk"}, .frames = 1});
}
