// What the Laser 110/210/310 loads: its "cas" tapes, turned into sound, and its "vz" snapshots, copied into memory.
#include "fuzz.h"

#include "brief_run.h"
#include "media/cassette_image.h"
#include "support/scratch.h"
#include "systems/vtech1/vtech1.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> snapshot(40, 0x00);
    snapshot[21] = 0xF1;
    snapshot[22] = 0x00; // load address 0x7A00
    snapshot[23] = 0x7A;
    return {{0x80, 0x00, 0xFF, 0x5A}, snapshot};
}

void fuzz_one(std::span<const u8> input) {
    (void)cassette_open(input, vtech1::vtech1_cas_format);
    const ScratchFolder folder;
    write_file("a.vz", input);
    write_file("bios/laser310/vtechv20.rom", std::vector<u8>(16'384));
    brief_run({.arguments = {"laser310", "-snapshot", "./a.vz"}, .frames = 30});
}
