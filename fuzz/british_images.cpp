// What the small British computers take from image files: Jupiter Ace snapshots and tapes, Nascom
// and UK101 tapes, Microtan snapshots and hex files, SAM Coupé disks, and the files that the MTX 512's tape routine
// loads.
#include "fuzz.h"

#include "base/byte_writer.h"
#include "kept_run.h"
#include "support/guests.h"
#include "support/tandy_firmware.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

struct Format {
    const char* system;
    const char* option;
    const char* file;
    int frames = 2; ///< enough for the file to be taken in
};

constexpr Format formats[] = {
    {"jupiter", "-cart", "./a.ace"},   {"jupiter", "-cassette", "./a.tap"},  {"nascom2", "-cassette", "./a.nas"},
    {"uk101", "-cassette", "./a.bas"}, {"microtan", "-snapshot", "./a.m65"}, {"microtan", "-quickload", "./a.hex"},
};

/// To the loader's entry, which takes the program in.
const std::vector<u8> JUPITER_LOADER = {0xC3, 0x9D, 0x05};

/// A variant for each format, then the MTX's and the SAM Coupé's.
[[maybe_unused]] const bool named = fuzz::name_variants([] {
    std::vector<std::string> names;
    for (const Format& format : formats)
        names.push_back(std::string(format.system) + "_" + (std::strrchr(format.file, '.') + 1));
    names.insert(names.end(), {"mtx512", "coupe"});
    return names;
}());

/// Our firmware saves "GAME" and loads it back; here it only loads, and the file is the input. The file is no image,
/// but found by name in the current directory when the firmware asks for it, after each input's reset.
void play_mtx(std::span<const u8> input) {
    std::vector<u8> firmware = read_guest("mtx_firmware");
    constexpr u8 SAVE[] = {0xAF, 0x32, 0x68, 0xFD};       // XOR A; LD (0xFD68),A
    constexpr u8 LOAD[] = {0x3E, 0x01, 0x32, 0x68, 0xFD}; // LD A,1; LD (0xFD68),A
    const auto save = std::search(firmware.begin(), firmware.end(), std::begin(SAVE), std::end(SAVE));
    const auto load = std::search(save, firmware.end(), std::begin(LOAD), std::end(LOAD));
    if (load == firmware.end() || load - save > 129) return;
    // The save is jumped over: its blocks, taken as loads, would put the empty tape buffer over the name to load.
    save[0] = 0x18; // JR to the load
    save[1] = u8(load - save - 2);
    write_file("bios/mtx512/osrom", firmware);
    write_file("bios/mtx512/basicrom", std::vector<u8>(0x2000));
    write_file("bios/mtx512/assemrom", std::vector<u8>(0x2000));
    std::filesystem::create_directories("software/mtx512");
    write_file("software/mtx512/GAME", input);
    // The file is taken in, and the timer's and the display's interrupts have come, within the first frame.
    kept_run({.arguments = {"mtx512"}, .frames = 1});
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    return {
        ByteWriter().byte(0x41).bytes(std::vector<u8>{0xED, 0x05, 0x00, 0xED, 0x01, 0xED, 0xED, 0x00}).data,
        ByteWriter().text(":040040004C400099FF\r\n{\n0040 4C 40 00\n}\nG0040\n").data,
        ByteWriter().le16(26).byte(0x20).text("program   ").le16(2).le16(0x3C80).fill(11, 0).le16(2).le16(0xFFFF).data};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    if (fuzz::variant < std::size(formats)) {
        const Format& format = formats[fuzz::variant];
        write_file(format.file, input);
        install_rom_image(format.system,
                          format.system == std::string_view("jupiter") ? JUPITER_LOADER : std::vector<u8>{});
        return kept_run({.arguments = {format.system, format.option, format.file}, .frames = format.frames});
    }
    if (fuzz::variant == std::size(formats)) return play_mtx(input);
    // The SAM Coupé's disks, as our firmware reads a sector of one and writes another.
    if (const std::vector<u8> firmware = read_guest("coupe_firmware"); !firmware.empty()) {
        install_rom_image("coupe", firmware);
        write_file("a.dsk", input);
        kept_run({.arguments = {"coupe", "-floppydisk", "./a.dsk"}, .frames = 3});
    }
}
