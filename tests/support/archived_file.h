// Files in a system's archive that are longer than their reader takes: how they are told, and the cases of a ROM
// that a machine reads 8 KiB of, given at that length and longer, in its folder and in the archive.
#pragma once

#include "base/types.h"
#include "support/scratch.h"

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

/// Puts the case's file at `folder/system/name`, or as the member `name` of `folder/system.zip`, where neither was.
inline void place_rom(const ArchivedRomCase& test, const std::string& folder, const std::string& system,
                      const std::string& name) {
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
