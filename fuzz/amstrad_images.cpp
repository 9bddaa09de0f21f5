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
    // For the PCW16, a program that maps the first chip at 0x8000 and reads its identifier, erases a block and
    // programs a byte there, and reads the status port.
    const std::vector<u8> flash_program = {
        0x3E, 0x04, 0xD3, 0xF2,                                     // ld a, 4; out (0xF2), a
        0x3E, 0x90, 0x32, 0x00, 0x80, 0x3A, 0x00, 0x80,             // the identifier
        0x3E, 0x20, 0x32, 0x00, 0x80, 0x3E, 0xD0, 0x32, 0x00, 0x80, // erase, and confirm
        0x3A, 0x00, 0x80,                                           // the status
        0x3E, 0x40, 0x32, 0x10, 0x80, 0x3E, 0x5A, 0x32, 0x10, 0x80, // program 0x5A at 0x8010
        0x3E, 0xFF, 0x32, 0x00, 0x80, 0xDB, 0xF7, 0x18, 0xFE,       // read again; in a, (0xF7); jr $
    };
    return {std::vector<u8>(0x4000, 0x3C), battery, flash_program};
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
    // The boot ROM maps the start of the second flash chip at 0x4000 and runs it, and every restart and the NMI go
    // back there: the input is the program as well as the flash's contents, and so reaches the flash chips' commands
    // and the board's ports, where a firmware of fixed steps would read the same few bytes of any input.
    static const std::vector<u8> boot = [] {
        std::vector<u8> rom(0x80000, 0xFF);
        constexpr u8 START[] = {0xF3, 0x3E, 0x40, 0xD3, 0xF1, 0xC3, 0x00, 0x40}; // di; ld a, 0x40; out (0xF1), a; jp
        constexpr u8 AGAIN[] = {0xC3, 0x00, 0x40};                               // jp 0x4000
        std::ranges::copy(START, rom.begin());
        for (const std::size_t at : {0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x66})
            std::ranges::copy(AGAIN, &rom[at]);
        return rom;
    }();
    fuzz::link_lasting_file("bios/pcw16/pcw045.sys", boot);
    write_file(".hoxel/memcard/pcw16f1.nv", input);
    write_file(".hoxel/memcard/pcw16f2.nv", input);
    kept_run({.system = &record("pcw16"), .frames = 3}, {.seconds = 0.006});
}
