// What the Amstrad notebooks and the PCW16 take from files: the NC100's and NC200's memory cards, which our firmware
// reads and writes, and their battery files of the clock and RAM; and the PCW16's flash chips.
#include "fuzz.h"

#include "core/driver.h"
#include "kept_run.h"
#include "lasting_file.h"
#include "support/guests.h"
#include "support/scratch.h"

#include <algorithm>

namespace {

const SystemDriver& record(std::string_view name) {
    return **std::ranges::find(test_drivers, name, &SystemDriver::name);
}

/// Each machine a variant. The battery and flash files are read as the machine starts, which a kept run's reset for
/// each input is.
[[maybe_unused]] const bool named = fuzz::name_variants({"nc100", "nc200", "pcw16"});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> battery(72 + 4 + 16, 0x00);
    battery[72] = 16; // the RAM's length, and that much of it
    return {std::vector<u8>(0x4000, 0x3C), battery};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    if (fuzz::variant < 2) {
        std::vector<u8> firmware = read_guest("nc_firmware");
        const auto& [system, rom, size] =
            fuzz::variant == 0 ? std::tuple{"nc100", "nc100.rom", 0x40000} : std::tuple{"nc200", "nc200.rom", 0x80000};
        firmware.resize(std::size_t(size), 0xFF);
        write_file(std::string("bios/") + system + "/" + rom, firmware);
        write_file("card.crd", input);
        write_file(std::string(".hoxel/memcard/") + system + ".nv", input);
        kept_run({.arguments = {"-cart", "./card.crd"}, .system = &record(system), .frames = 3});
        return;
    }
    static const std::vector<u8> boot = [] {
        std::vector<u8> rom = read_guest("pcw16_firmware");
        if (!rom.empty()) rom.resize(0x80000, 0xFF);
        return rom;
    }();
    if (!boot.empty()) {
        fuzz::link_lasting_file("bios/pcw16/pcw045.sys", boot);
        write_file(".hoxel/memcard/pcw16f1.nv", input);
        write_file(".hoxel/memcard/pcw16f2.nv", input);
        // What our firmware does with the flash first is over long before its frames would be.
        kept_run({.system = &record("pcw16"), .frames = 3}, {.seconds = 0.006});
    }
}
