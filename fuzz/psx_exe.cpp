// The PlayStation's PS-X EXE files, loaded and started by a firmware that goes straight to the shell's address.
#include "fuzz.h"

#include "base/bits.h"
#include "kept_run.h"
#include "support/scratch.h"

namespace {

/// Puts a jump to itself at 0x80030000 and goes there.
constexpr u32 FIRMWARE[] = {
    0x3C088003, // lui   t0,0x8003
    0x3C090800, // lui   t1,0x0800
    0x3529C000, // ori   t1,t1,0xC000
    0xAD090000, // sw    t1,0(t0)
    0xAD000004, // sw    zero,4(t0)
    0x01000008, // jr    t0
    0x00000000, // nop
};

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    // The header, then a jump to itself at 0x80010000.
    std::vector<u8> exe(2048 + 8);
    std::ranges::copy(std::string_view("PS-X EXE"), exe.begin());
    store_le<u32>(&exe[16], 0x80010000);
    store_le<u32>(&exe[24], 0x80010000);
    store_le<u32>(&exe[28], 8);
    store_le<u32>(&exe[48], 0x801FFF00);
    store_le<u32>(&exe[52], 0x100);
    store_le<u32>(&exe[2048], 0x08004000);
    return {exe};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    std::vector<u8> firmware(512 * 1024);
    for (std::size_t i = 0; i < std::size(FIRMWARE); ++i) store_le<u32>(&firmware[4 * i], FIRMWARE[i]);
    write_file("bios/psx/scph1000.bin", firmware);
    write_file("a.exe", input);
    // The file is taken in as the machine starts. A whole frame, at whose end comes the vertical blank's interrupt,
    // which a program that enables it then takes.
    kept_run({.arguments = {"psx", "-quickload", "./a.exe"}, .frames = 1});
}
