// Files in a system's archive that are longer than their reader takes: how they are told, and the cases of a ROM
// that a machine reads 8 KiB of, given at that length and longer, in its folder and in the archive.
#pragma once

#include "base/types.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

struct ArchivedRomCase {
    const char* what;
    std::vector<u8> file;
    bool archived;
    bool taken; ///< its first 8 KiB are read; otherwise it is told as too long and left out, as a missing file is
};

/// 8 KiB of `fill` and 16 KiB that begin with them, in the folder and in the archive, and an archived file a byte
/// longer than 8 KiB: a file in the folder gives its first 8 KiB, and one in the archive is inflated only up to that.
inline std::vector<ArchivedRomCase> rom_of_8_kib_cases(u8 fill) {
    std::vector<u8> rom(8_KiB, fill);
    std::vector<u8> longer = rom;
    longer.resize(16_KiB, 0x11);
    return {
        {"8 KiB", rom, false, true},
        {"16 KiB", longer, false, true},
        {"8 KiB in the archive", rom, true, true},
        {"8 KiB and a byte in the archive", std::vector<u8>(8_KiB + 1, fill), true, false},
        {"16 KiB in the archive", longer, true, false},
    };
}

/// Where a ROM is looked for: `folder/system/name`, or the member `name` of `folder/system.zip`.
struct RomPlace {
    std::string folder, system, name;
};

/// Puts the case's file in its place, where neither of them held one.
inline void place_rom(const ArchivedRomCase& test, const RomPlace& place) {
    const auto& [folder, system, name] = place;
    const std::string archive = folder + "/" + system + ".zip";
    std::filesystem::remove(folder + "/" + system + "/" + name);
    std::filesystem::remove(archive);
    std::filesystem::create_directories(folder + "/" + system);
    write_file(test.archived ? name : folder + "/" + system + "/" + name, test.file);
    if (test.archived) {
        ASSERT_EQ(shell("zip -qjm " + archive + " " + name).exit_code, 0);
    }
}

/// The words that tell of a file of the system's archive that holds more than its reader takes.
inline std::string too_long_word(const std::string& what, const std::string& member, std::size_t size,
                                 std::size_t limit) {
    return what + " " + member + " holds " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
           " that one may hold";
}

/// Runs the script once for each of the cases of 8 KiB of `fill`, the ROM placed as `place` says, and checks the byte
/// at `address`, which the ROM's 8 KiB cover: the fill where the file is taken, 0 where it is left out, and then told
/// of as the `what` of the archive.
inline void expect_roms_of_8_kib(RunScript script, u16 address, u8 fill, const RomPlace& place,
                                 const std::string& what) {
    script.peeks = {{0, address, 1}};
    script.capture_output = true;
    const std::string member = place.system + ".zip/" + place.name;
    for (const ArchivedRomCase& test : rom_of_8_kib_cases(fill)) {
        SCOPED_TRACE(test.what);
        place_rom(test, place);
        const RunResult result = run_program(script);
        ASSERT_EQ(result.exit_code, 0) << result.errors;
        EXPECT_THAT(result.memory[0], testing::ElementsAre(test.taken ? fill : 0x00));
        const std::string word = too_long_word(what, member, test.file.size(), 8_KiB);
        EXPECT_EQ(result.errors.find(word) != std::string::npos, !test.taken) << result.errors;
    }
}
