// ColecoVision cartridges, whose code runs too, under a BIOS that jumps into them.
#include "fuzz.h"

#include "base/spans.h"
#include "support/run_program.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(16_KiB, 1);
    copy_bytes(cartridge, std::vector<u8>{0xAA, 0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0x80});
    return {cartridge, random_bytes(40_KiB, 2)};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("game.col", input);
    std::vector<u8> bios(8_KiB);
    copy_bytes(bios, std::vector<u8>{0xC3, 0x0C, 0x80}); // jp 0x800C
    write_file("bios/coleco/coleco.rom", bios);
    run_program({.arguments = {"coleco", "-cart", "./game.col"}, .frames = 2, .capture_output = true});
}
