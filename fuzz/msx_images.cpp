// MSX cartridges of every mapper with their battery files, under firmware that writes all over them; tapes and disks.
#include "fuzz.h"

#include "kept_run.h"
#include "support/firmware.h"
#include "support/msx_cartridge.h"

namespace {

/// For a cartridge, what an input's first byte says it is. Below these come the mappers' numbers.
enum Kind : u8 { UNKNOWN_MAPPER = 18, TAPE, DISK, KINDS };

/// Cartridges, tapes and disks are variants, each keeping its machine.
[[maybe_unused]] const bool named = fuzz::name_variants({"cartridge", "tape", "disk"});

const std::vector<u8> scribbler = {
    0x3E, 0x82, 0xD3, 0xAB, 0x3E, 0xD4, 0xD3, 0xA8, // the cartridge in pages 1 and 2
    0x21, 0x00, 0x40,                               // start: LD HL,4000
    0x5E, 0x23, 0x56, 0x23, 0x7E, 0x23, 0x12, 0x1A, // next: store to an address that the cartridge names, and read it
    0xCB, 0x7C, 0x28, 0xF4, 0x18, 0xEF,             // BIT 7,H: JR Z,next: JR start
};

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    if (fuzz::variant == 1) return {{0x1F, 0xA6, 0xDE, 0xBA, 0xCC, 0x13, 0x7D, 0x74, 'M', 'S', 'X'}};
    if (fuzz::variant == 2) return {random_bytes(360_KiB, DISK)};
    std::vector<std::vector<u8>> seeds;
    for (u8 kind = 0; kind < TAPE; ++kind) {
        seeds.push_back(random_bytes(1 + (kind == UNKNOWN_MAPPER ? 72_KiB : 8_KiB), kind));
        seeds.back()[0] = kind;
    }
    return seeds;
}

void fuzz_one(std::span<const u8> input) {
    const int kind = fuzz::variant == 1 ? TAPE : fuzz::variant == 2 ? DISK : input.empty() ? 0 : input[0] % TAPE;
    const std::span<const u8> image = fuzz::variant == 0 && !input.empty() ? input.subspan(1) : input;
    const ScratchFolder folder;
    install_firmware("msx", scribbler);

    const char* file = kind == TAPE ? "./game.tap" : kind == DISK ? "./game.dsk" : "./game.rom";
    if (kind < TAPE) {
        write_msx_cartridge(image, kind);
        write_file(".hoxel/memcard/game.mem", image);
    } else {
        write_file(file, image);
    }
    kept_run({.arguments = {"msx", file}, .frames = 1});
}
