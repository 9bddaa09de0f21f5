// The Atari computers' cartridges and disk images in each of their formats, and the 5200's cartridges, under a system
// ROM that only idles.
#include "fuzz.h"

#include "base/bits.h"
#include "base/spans.h"
#include "kept_run.h"
#include "support/scratch.h"

namespace {

// Runs each input as the cartridge or disk that the current variant's entry in kinds names, for
// one frame. The ROM built here is meant for 0xF800: a jump to itself there, an RTI at 0xF803 for
// both interrupts, and the vectors in its last six bytes. The 5200 gets it as it is, and the 800
// as the end of a larger system ROM.
std::vector<u8> idle_rom() {
    std::vector<u8> rom(2_KiB, 0xEA);
    copy_bytes(rom, std::vector<u8>{0x4C, 0x00, 0xF8, 0x40});
    copy_bytes(slice(rom, 2_KiB - 6), std::vector<u8>{0x03, 0xF8, 0x00, 0xF8, 0x03, 0xF8});
    return rom;
}

struct Kind {
    const char *system, *option, *file;
};

/// Each a variant, which keeps its machine.
constexpr Kind kinds[] = {
    {"a800", "-cart", "./game.rom"}, {"a5200", "-cart", "./game.a52"}, {"a800", "-flop", "./disk.atr"},
    {"a800", "-flop", "./disk.dsk"}, {"a800", "-flop", "./disk.xfd"},
};

[[maybe_unused]] const bool named = fuzz::name_variants_after(kinds);

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // The header gives the data's size in units of 16 bytes, low byte first: 0x1680 is 5760, and
    // 5760 * 16 = 720 * 128 = 92,160.
    std::vector<u8> atr = random_bytes(16 + 720 * 128, 1);
    copy_bytes(atr, std::vector<u8>{0x96, 0x02, 0x80, 0x16, 0x80});
    std::vector<u8> dsk = random_bytes(80 + 40 * 18 * 128, 2);
    copy_bytes(dsk, std::vector<u8>{0x00, 40, 0, 0, 18, 0, 0, 0x00, 0x80});
    return {random_bytes(8_KiB, 3), random_bytes(16_KiB, 4), atr, dsk, random_bytes(92'160, 5)};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    const std::vector<u8> rom = idle_rom();
    std::vector<u8> os(8_KiB);
    // The 8 KiB ROM starts at 0xE000, so 6 KiB in is 0xF800, where the idle code's jump and
    // vectors point.
    copy_bytes(slice(os, 6_KiB), rom);
    write_file("bios/a800/floatpnt.rom", std::vector<u8>(2_KiB));
    write_file("bios/a800/atari800.rom", os);
    write_file("bios/a5200/5200.rom", rom);
    const Kind& kind = kinds[fuzz::variant];
    write_file(kind.file, input);
    kept_run({.arguments = {kind.system, kind.option, kind.file}, .frames = 1});
}
