// What the Kaypro loads: a disk, read and written through the host's BIOS by the command processor's stand-in.
#include "fuzz.h"

#include "kept_run.h"
#include "support/guests.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() { return {std::vector<u8>(80 * 10 * 512, 0xE5)}; }

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("bios/kaypro/kaypro2x.fnt", std::vector<u8>(0x1000));
    write_file("bios/kaypro/cpm62k.sys", read_guest("kaypro_ccp"));
    write_file("a.dsk", input);
    kept_run({.arguments = {"kaypro", "-flop", "./a.dsk"}, .frames = 4});
}
