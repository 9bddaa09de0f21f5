// The CBM-II's firmware of our own, installed under a model's file names: the kernal at bank 15 0xE000, with
// characters for the 80-column screen or for the P500's VIC-II.
#pragma once

#include "core/driver.h"
#include "support/guests.h"
#include "support/scratch.h"

#include <algorithm>
#include <string_view>

/// Set A: character 1 a box of 8 lines, character 2 its left half on every line; set B: character 1 a right half.
inline std::vector<u8> cbmb_business_characters() {
    std::vector<u8> rom(0x1000, 0);
    const std::vector<u8> box = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    std::ranges::copy(box, rom.begin() + 16);
    std::fill_n(rom.begin() + 32, 16, 0xF0);
    std::fill_n(rom.begin() + 0x800 + 16, 16, 0x0F);
    return rom;
}

/// The P500's characters take 8 bytes each: character 1 the box.
inline std::vector<u8> cbmb_vic_characters() {
    std::vector<u8> rom(0x1000, 0);
    const std::vector<u8> box = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    std::ranges::copy(box, rom.begin() + 8);
    return rom;
}

/// False without the assembler. Every other ROM file holds zeros.
inline bool install_cbmb_firmware(std::string_view name) {
    const std::vector<u8> firmware = read_guest("cbmb_firmware");
    if (firmware.empty()) return false;
    const SystemDriver& system = **std::ranges::find(drivers, name, &SystemDriver::name);
    std::vector<u8> region(0x101000, 0);
    std::ranges::copy(firmware, region.begin() + 0xFE000);
    std::ranges::copy(cbmb_vic_characters(), region.begin() + 0x100000);
    const std::vector<u8> characters = cbmb_business_characters();
    bool in_characters = false;
    for (const RomModule& rom : system.rom_list) {
        if (rom.type == ROM_REGION) {
            in_characters = rom.region != REGION_CPU1;
            continue;
        }
        const std::vector<u8>& from = in_characters ? characters : region;
        std::vector<u8> file(rom.length, 0);
        for (u32 i = 0; i < rom.length && rom.offset + i < from.size(); ++i) file[i] = from[rom.offset + i];
        write_file(std::string("bios/") + system.name + "/" + rom.name, file);
    }
    return true;
}
