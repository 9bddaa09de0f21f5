// What the Tandy machines load into themselves: snapshots, cartridges, SYSTEM tapes, /CMD files and TRS-80 disks.
// Each machine, and the TRS-80's tapes apart from its programs and disks, is a variant that keeps its machine.
#include "fuzz.h"

#include "base/byte_writer.h"
#include "kept_run.h"
#include "support/tandy_firmware.h"

namespace {

[[maybe_unused]] const bool named = fuzz::name_variants({"coco", "coco3", "trs80_tape", "trs80_programs"});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    return {ByteWriter().le16(4).le16(0xC000).bytes(random_bytes(4 + 457, 1)).data,
            {0xA5, 0x55, 0x3C, 1, 0xFF, 0xFF, 0, 0, 0x78, 0, 0x60, 1, 3, 0, 0x60, 0, 2, 2, 0, 0x60}};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    for (const char* name : {"a.pak", "a.ccc", "a.cas", "a.cmd", "a.dsk"}) write_file(name, input);
    if (fuzz::variant < 2) {
        const char* system = fuzz::variant == 0 ? "coco" : "coco3";
        install_coco_firmware(system);
        kept_run({.arguments = {system, "-cart", "./a.ccc", "-snapshot", "./a.pak"}, .frames = 1});
        return;
    }
    // A refused tape keeps the machine from running, so it has a variant to itself. Tapes are read after half a
    // second.
    install_rom_image("trs80l2", {0x76}); // halt
    if (fuzz::variant == 2)
        kept_run({.arguments = {"trs80l2", "-cassette", "./a.cas"}, .frames = 32});
    else
        kept_run({.arguments = {"trs80l2", "-quickload", "./a.cmd", "-floppydisk", "./a.dsk"}, .frames = 2});
}
