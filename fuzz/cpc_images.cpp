// What the CPCs take from image files: snapshots, whose code then runs, on a Plus with its cartridge, and disks in a
// CPC6128's drive, whose firmware starts the motor.
#include "fuzz.h"

#include "base/byte_writer.h"
#include "inputs_folder.h"
#include "kept_run.h"
#include "support/firmware.h"

namespace {

struct Format {
    const char *system, *option, *file;
    bool cartridge = false; ///< which the Plus must have to start
    double seconds = 0;     ///< how long an input lasts, if less than a frame
};

/// A snapshot's input lasts four milliseconds: the gate array interrupts once in 52 lines, which take 3.3 ms as the
/// firmware sets the CRTC, so that the interrupt is taken and its handler runs; a snapshot whose CRTC makes shorter
/// frames also reaches the vertical sync, as one of the seeds does. A whole frame took five times as long, and
/// reached no more of the loader. A disk waits for its motor, and has the whole frame.
constexpr double SNAPSHOT_SECONDS = 0.004;

constexpr Format formats[] = {
    {"cpc6128p", "-dump", "./a.sna", true, SNAPSHOT_SECONDS},
    {"cpc6128", "-flop", "./a.dsk"},
};

std::vector<u8> with_format(u8 format, std::vector<u8> file) {
    file.insert(file.begin(), format);
    return file;
}

[[maybe_unused]] const bool named = fuzz::name_variants_after(formats);

} // namespace

static std::vector<std::vector<u8>> marked_seeds() {
    ByteWriter snapshot;
    // Interrupts on in mode 1, and the CRTC as the firmware sets it, whose horizontal syncs the gate array counts.
    snapshot.text("MV - SNA").pad_to(0x1B).byte(1).byte(1).pad_to(0x23).le16(0x4000).byte(1).pad_to(0x40).byte(0x0C);
    snapshot.pad_to(0x43).bytes(std::vector<u8>{63, 40, 46, 0x8E, 38, 0, 25, 30, 0, 7, 0, 0, 0x30, 0});
    snapshot.pad_to(0x6B).le16(64).pad_to(0x100);
    snapshot.pad_to(0x4100).bytes(std::vector<u8>{0xFB, 0x18, 0xFE}).pad_to(0x10100);
    // The same with a frame of eight character rows whose vertical sync comes at the second.
    ByteWriter short_frames = snapshot;
    short_frames.data[0x43 + 4] = 7;
    short_frames.data[0x43 + 7] = 1;
    ByteWriter disk;
    disk.text("MV - CPCEMU Disk-File\r\nDisk-Info\r\n").pad_to(48).byte(1).byte(1).le16(256 + 512).pad_to(256);
    disk.text("Track-Info\r\n").pad_to(256 + 20).byte(2).byte(1).pad_to(256 + 24);
    disk.byte(0).byte(0).byte(0xC1).byte(2).pad_to(512).fill(512, 0xE5);
    return {with_format(0, snapshot.data), with_format(0, short_frames.data), with_format(1, disk.data)};
}

/// Each seed begins with the number of the variant that it was made for, which is left out: every variant tries all.
std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<std::vector<u8>> seeds = marked_seeds();
    for (std::vector<u8>& seed : seeds) seed.erase(seed.begin());
    return seeds;
}

void fuzz_one(std::span<const u8> input) {
    const Format& format = formats[fuzz::variant];
    // A CPC keeps no file from run to run (a disk is written anew with each input), and a kept run reads its firmware
    // only as the program starts: that and the Plus's cartridge are put in once for each machine.
    const fuzz::InputsFolder folder;
    static std::size_t firmware_for = fuzz::variants.size();
    if (std::exchange(firmware_for, fuzz::variant) != fuzz::variant) {
        write_file("a.cpr", std::vector<u8>(16));
        // ld bc,0xFA7E; ld a,1; out (c),a: the drive's motor on
        install_firmware(format.system, std::vector<u8>{0x01, 0x7E, 0xFA, 0x3E, 0x01, 0xED, 0x79, 0x18, 0xFE});
    }
    folder.write_input(format.file, input);
    std::vector<std::string> arguments = {format.system, format.option, format.file};
    if (format.cartridge) arguments.insert(arguments.end(), {"-cart", "./a.cpr"});
    // The gate array interrupts once in 52 lines, which last as long as the snapshot's CRTC makes them, and the
    // snapshot's mode and flip-flops decide how the processor takes it.
    kept_run({.arguments = arguments, .frames = 1}, {.seconds = format.seconds});
}
