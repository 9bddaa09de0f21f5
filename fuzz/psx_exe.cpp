// The PlayStation's PS-X EXE files, loaded and started by a firmware that goes straight to the shell's address.
#include "fuzz.h"

#include "base/bits.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "kept_run.h"
#include "lasting_file.h"
#include "support/scratch.h"

namespace {

/// An input lasts a millisecond, in whose middle the machine's own routine for the vertical blank is called as a frame
/// calls it at its end, so that a program that enables its interrupt takes it and runs on from its handler: a whole
/// frame took sixteen times as long, nearly all of it in the program's first loop. The picture that the frame would
/// then show is searched by psx_gpu.
constexpr double VERTICAL_BLANK_AT = 0.0005, INPUT_SECONDS = 0.001;

void vertical_blank(int) {
    if (cpunum_is_suspended(0, SUSPEND_REASON_HALT | SUSPEND_REASON_RESET | SUSPEND_REASON_DISABLE)) return;
    const CpuScope scope(0);
    Machine->description->cpus[0].vblank_routine();
}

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

/// A program at 0x80010000 that ends in a jump to itself, behind its header.
std::vector<u8> exe(std::span<const u32> code) {
    std::vector<u8> file(2048 + 4 * code.size());
    std::ranges::copy(std::string_view("PS-X EXE"), file.begin());
    store_le<u32>(&file[16], 0x80010000);
    store_le<u32>(&file[24], 0x80010000);
    store_le<u32>(&file[28], u32(4 * code.size()));
    store_le<u32>(&file[48], 0x801FFF00);
    store_le<u32>(&file[52], 0x100);
    for (std::size_t i = 0; i < code.size(); ++i) store_le<u32>(&file[2048 + 4 * i], code[i]);
    return file;
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    constexpr u32 WAIT[] = {0x08004000, 0x00000000}; // j 0x80010000; nop
    // The vertical blank's interrupt enabled in the controller and taken by the processor, whose handler finds no
    // code and runs into the program again.
    constexpr u32 VERTICAL_BLANK[] = {
        0x3C081F80, // lui   t0,0x1F80
        0x34090001, // ori   t1,zero,1
        0xAD091074, // sw    t1,0x1074(t0): the vertical blank's source in the mask
        0x340A0401, // ori   t2,zero,0x0401
        0x408A6000, // mtc0  t2,SR: the controller's line and interrupts on
        0x08004005, // j     0x80010014
        0x00000000, // nop
    };
    return {exe(WAIT), exe(VERTICAL_BLANK)};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    static const std::vector<u8> firmware = [] {
        std::vector<u8> rom(512 * 1024);
        for (std::size_t i = 0; i < std::size(FIRMWARE); ++i) store_le<u32>(&rom[4 * i], FIRMWARE[i]);
        return rom;
    }();
    fuzz::link_lasting_file("bios/psx/scph1000.bin", firmware);
    write_file("a.exe", input);
    // The file is taken in as the machine starts.
    kept_run({.arguments = {"psx", "-quickload", "./a.exe"}, .frames = 1},
             {.at_start = [] { timer_set(VERTICAL_BLANK_AT, 0, vertical_blank); }, .seconds = INPUT_SECONDS});
}
