// What the Spectravideo loads: its "cas" tapes, turned into sound, and its cartridges and disks, mounted and run.
#include "fuzz.h"

#include "kept_run.h"
#include "lasting_file.h"
#include "media/cassette_image.h"
#include "support/scratch.h"
#include "systems/svi318/svi318.h"

#include <algorithm>

namespace {

/// Each kind of file a variant, as no file is both a cartridge (at most 32 KiB, from F3 C3 on) and a disk (of 172,032
/// or 346,112 bytes): given as both, every input was refused and started the program again. A tape is only turned
/// into sound, where a cartridge or a disk is mounted and run, on a machine kept from input to input.
[[maybe_unused]] const bool named = fuzz::name_variants({"tape", "cart", "disk"});
enum Variant { TAPE, CARTRIDGE, DISK };

constexpr std::size_t DISK_BYTES = 172'032;

/// The system ROM: it copies the lines that switch the low half to the cartridge into RAM at 0xF000 and runs them,
/// and the cartridge then runs from 0000, as the system ROM would have it when it finds one; the high half stays RAM.
std::vector<u8> system_rom() {
    std::vector<u8> rom(32 * 1024);
    constexpr u8 START[] = {
        0xF3, 0x21, 0x10, 0x00, 0x11, 0x00, 0xF0, 0x01, 0x13, 0x00, 0xED, 0xB0, 0xC3, 0x00, 0xF0, 0x00, // copy, run
        0x3E, 0x0F, 0xD3, 0x88, 0x3E, 0xFE, 0xD3, 0x8C, // port B's register 15: the cartridge low, RAM high
        0x3E, 0x07, 0xD3, 0x88, 0x3E, 0x80, 0xD3, 0x8C, // port B an output, which takes that value now
        0xC3, 0x00, 0x00,                               // jp 0000, in the cartridge
    };
    std::ranges::copy(START, rom.begin());
    return rom;
}

/// A cartridge that reads a sector of the disk and then the controller's ports for ever.
const std::vector<u8> reader = {
    0xF3, 0xC3, 0x04, 0x00,                         // di; jp 0004
    0x3E, 0x01, 0xD3, 0x34, 0xD3, 0x32,             // ld a, 1; out (0x34), a (drive 0's motor); out (0x32), a
    0x3E, 0x80, 0xD3, 0x30,                         // read sector 1
    0xDB, 0x34, 0xDB, 0x33, 0xDB, 0x30, 0x18, 0xF8, // in a, (0x34); in a, (0x33); in a, (0x30); jr
};

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> tape(19, 0x55); // the marker, then two bytes
    tape[16] = 0x7F;
    tape[17] = 0x00;
    tape[18] = 0xFF;
    switch (fuzz::variant) {
    case TAPE: return {tape};
    case CARTRIDGE: return {{0xF3, 0xC3, 0x00, 0x00}, reader};
    default: return {std::vector<u8>(0x1000, 0xE5)};
    }
}

void fuzz_one(std::span<const u8> input) {
    if (fuzz::variant == TAPE) {
        (void)cassette_open(input, svi318::svi_cas_format);
        return;
    }
    const ScratchFolder folder;
    static const std::vector<u8> rom = system_rom();
    fuzz::link_lasting_file("bios/svi328/svi110.rom", rom);
    // A disk is the input laid over a blank one, and so is taken whatever its length.
    std::vector<u8> disk(DISK_BYTES, 0xE5);
    if (fuzz::variant == DISK) std::ranges::copy(input.first(std::min(input.size(), DISK_BYTES)), disk.begin());
    write_file("a.rom", fuzz::variant == CARTRIDGE ? input : std::span<const u8>(reader));
    write_file("a.dsk", disk);
    kept_run({.arguments = {"svi328", "-cart", "./a.rom", "-flop", "./a.dsk"}, .frames = 1});
}
