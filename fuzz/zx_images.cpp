// What the ZX81 loads: memory images on its cassette, copied into RAM at the first NMI and run.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"
#include "systems/families.h"

#include <algorithm>
#include <string_view>

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> image(40, 0x00);
    image[0x1F] = 0x76; // where the program's display file would begin
    return {image, std::vector<u8>(70'000, 0x76)};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("a.p", input);
    // A ROM that turns the NMI generator on and waits for the NMI that takes the image.
    std::vector<u8> rom(8192, 0x00);
    const u8 start[] = {0xD3, 0xFE, 0x18, 0xFE}; // OUT (0xFE), A; JR $
    std::ranges::copy(start, rom.begin());
    write_file("bios/zx81/zx81.rom", rom);
    const SystemDriver* zx81 = *std::ranges::find(test_drivers, std::string_view("zx81"), &SystemDriver::name);
    kept_run({.arguments = {"-cassette", "./a.p"}, .system = zx81, .frames = 1});
}
