// 7800 cartridges of every type, whose code runs too, under a BIOS that does nothing but give way to them.
#include "fuzz.h"

#include "base/bits.h"
#include "base/spans.h"
#include "base/text.h"
#include "kept_run.h"
#include "support/scratch.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<std::vector<u8>> seeds;
    for (const u16 type : {0x0000, 0x0002, 0x0006, 0x000B, 0x0100, 0x0200}) {
        std::vector<u8> image = random_bytes(128 + 48_KiB, type + 1);
        copy_bytes(slice(image, 1), as_bytes("ATARI7800"));
        image[49] = 0;
        image[50] = 0;
        image[51] = 0xC0;
        image[52] = 0;
        image[53] = high_byte(type);
        image[54] = low_byte(type);
        seeds.push_back(image);
    }
    return seeds;
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    write_file("game.a78", input);
    // lda #$07, sta $01, jmp ($FFFC): the cartridge takes over at once.
    std::vector<u8> bios(4_KiB, 0xEA);
    copy_bytes(bios, std::vector<u8>{0xA9, 0x07, 0x85, 0x01, 0x6C, 0xFC, 0xFF});
    copy_bytes(slice(bios, 4_KiB - 4), std::vector<u8>{0x00, 0xF0, 0x00, 0xF0});
    write_file("bios/a7800/7800.rom", bios);
    kept_run({.arguments = {"a7800", "-cart", "./game.a78"}, .frames = 1});
}
