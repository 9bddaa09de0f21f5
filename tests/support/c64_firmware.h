// The free C64 KERNAL, BASIC and character ROM, installed under the file names of the C64's own.
#pragma once

#include "support/free_firmware.h"
#include "support/scratch.h"

/// False when the free firmware is not to be had. The KERNAL's name differs on some models.
inline bool install_free_c64_firmware(const std::string& system, const std::string& kernal_name = "901227.03") {
    const std::vector<u8> kernal = read_free_firmware("c64/kernal_generic.rom");
    if (kernal.empty()) return false;
    write_file("bios/" + system + "/901226.01", read_free_firmware("c64/basic_generic.rom"));
    write_file("bios/" + system + "/" + kernal_name, kernal);
    write_file("bios/" + system + "/901225.01", read_free_firmware("c64/chargen_openroms.rom"));
    return true;
}

inline std::vector<u8> free_c64_characters() { return read_free_firmware("c64/chargen_openroms.rom"); }
