// What the Lasers load: their "cas" tapes, turned into sound, the Laser 310's "vz" snapshots, copied into memory, and
// its disks, whose first track a program of our own writes and reads back, and the Laser 700's cartridges and disks.
#include "fuzz.h"

#include "kept_run.h"
#include "media/cassette_image.h"
#include "support/guests.h"
#include "support/scratch.h"
#include "systems/vtech1/vtech1.h"

#include <algorithm>

namespace {

[[maybe_unused]] const bool named = fuzz::name_variants({"tape", "snapshot", "disk", "laser700"});

/// The disk program is entered through the word that a snapshot sets, which a ROM of our own jumps to.
void play_disk(std::span<const u8> input) {
    const std::vector<u8> firmware = read_guest("vtech1_firmware"), program = read_guest("vtech1_disk");
    if (firmware.empty() || program.empty()) return;
    write_file("bios/laser310/vtechv20.rom", firmware);
    std::vector<u8> disk_program(24);
    disk_program[21] = 0xF1;
    disk_program[23] = 0x7A;
    disk_program.insert(disk_program.end(), program.begin(), program.end());
    write_file("disk.vz", disk_program);
    write_file("a.dsk", input);
    // The program is done within three frames of being taken in.
    kept_run({.arguments = {"laser310", "-snapshot", "./disk.vz", "-floppydisk", "./a.dsk"}, .frames = 8});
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
