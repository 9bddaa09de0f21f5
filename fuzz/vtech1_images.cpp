// What the Lasers load: their "cas" tapes, turned into sound, the Laser 310's "vz" snapshots, copied into memory, and
// its disks, whose first track is written and read back through the disk interface's ports and each track read, and
// the Laser 700's cartridges and disks.
#include "fuzz.h"

#include "kept_run.h"
#include "media/cassette_image.h"
#include "support/guests.h"
#include "support/scratch.h"
#include "systems/vtech1/vtech1.h"

#include <algorithm>

namespace {

[[maybe_unused]] const bool named = fuzz::name_variants({"tape", "snapshot", "disk", "laser700"});

/// What a disk program does through the interface's ports, done here as the machine starts, without its processor:
/// drive 0 is selected and its head stepped out to track 0, 200 bytes are written there cell by cell and the track is
/// read back; then the head steps in over every track, each read as it comes under the head.
void work_the_disk() {
    using vtech1::vtech1_fdc_r, vtech1::vtech1_fdc_w;
    const auto read_byte = [] {
        (void)vtech1_fdc_r(2); // the poll that makes the next bits ready
        u8 value = 0;
        for (int bit = 0; bit < 8; ++bit) value = vtech1_fdc_r(1);
        return value;
    };
    (void)vtech1_fdc_r(3);
    vtech1_fdc_w(0, 0x50); // drive 0, no write request, no phase
    for (int steps = 0; steps < 25; ++steps)
        for (const u8 phase : {0x58, 0x54, 0x52, 0x51}) vtech1_fdc_w(0, phase); // phases 3 to 0: out
    u8 lines = 0x11;                                                            // the write request active
    vtech1_fdc_w(0, lines);
    for (int n = 0; n < 200; ++n)
        for (int bit = 7; bit >= 0; --bit) {
            vtech1_fdc_w(0, lines ^= 0x20); // a clock cell: always a transition
            if (u8(n * 37 + 11) >> bit & 1) lines ^= 0x20;
            vtech1_fdc_w(0, lines); // a data cell: a transition for a 1
        }
    vtech1_fdc_w(0, lines | 0x40); // the write ends and goes to the disk
    vtech1_fdc_w(0, 0x00);         // no drive, and then drive 0 again: its track from the start
    vtech1_fdc_w(0, 0x51);
    for (int n = 0; n <= 200; ++n) (void)read_byte();
    for (int steps = 0; steps < 20; ++steps)
        for (const u8 phase : {0x52, 0x54, 0x58, 0x51}) {
            vtech1_fdc_w(0, phase); // phases 1 to 0: in
            (void)read_byte();
        }
}

void play_disk(std::span<const u8> input) {
    write_file("bios/laser310/vtechv20.rom", std::vector<u8>(16'384));
    write_file("a.dsk", input);
    kept_run({.arguments = {"laser310", "-floppydisk", "./a.dsk"}, .frames = 1},
             {.at_start = work_the_disk, .seconds = 1e-6});
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> snapshot(40, 0x00);
    snapshot[21] = 0xF1;
    snapshot[22] = 0x00; // load address 0x7A00
    snapshot[23] = 0x7A;
    return {{0x80, 0x00, 0xFF, 0x5A}, snapshot, std::vector<u8>(3'000, 0xE5)};
}

void fuzz_one(std::span<const u8> input) {
    if (fuzz::variant == 0) {
        (void)cassette_open(input, vtech1::vtech1_cas_format);
        (void)cassette_open(input, vtech1::vtech2_cas_format);
        return;
    }
    const ScratchFolder folder;
    if (fuzz::variant == 2) return play_disk(input);
    if (fuzz::variant == 1) {
        write_file("a.vz", input);
        write_file("bios/laser310/vtechv20.rom", std::vector<u8>(16'384));
        return kept_run({.arguments = {"laser310", "-snapshot", "./a.vz"}, .frames = 2});
    }

    // The Laser 700 takes the same bytes as a cartridge and as a disk.
    write_file("bios/laser350/laserv3.rom", std::vector<u8>(32'768));
    write_file("bios/laser350/laser.fnt", std::vector<u8>(2'048));
    write_file("a.rom", input);
    write_file("a.dsk", input);
    kept_run({.arguments = {"laser700", "-cart", "./a.rom", "-floppydisk", "./a.dsk"}, .frames = 4});
}
