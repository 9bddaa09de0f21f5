// Firmware of our own for the Apple II family, in place of each model's ROM files.
#pragma once

#include "base/spans.h"
#include "base/text.h"
#include "core/driver.h"
#include "support/guests.h"
#include "support/scratch.h"

#include <algorithm>

/// What the slot 6 ROM page holds, so that a test can tell it from anything else.
constexpr u8 APPLE2_SLOT6_FILL = 0x3C;

/// The firmware in every 16 KB bank of ROM at 0xE000, the slot 6 page filled with APPLE2_SLOT6_FILL, and a character
/// ROM whose every character shows the low seven bits of its code on each of its lines; `at_d000` goes to 0xD000, for
/// the firmware's disk job, and 0xD7FF holds 0x11 in the first ROM bank and 0x22 in the second. False without the
/// guests.
inline bool install_apple2_firmware(std::string_view name, std::span<const u8> at_d000 = {}) {
    const std::vector<u8> firmware = read_guest("apple2_firmware");
    if (firmware.size() != 8_KiB) return false;
    const SystemDriver& system = **std::ranges::find(drivers, name, &SystemDriver::name);
    std::vector<u8> image;
    for (const RomModule& rom : system.rom_list) {
        if (rom.type == ROM_REGION) {
            image.assign(rom.length, 0);
            if (rom.region == REGION_GFX1) {
                for (std::size_t i = 0; i < image.size(); ++i) image[i] = u8(i / 8 & 0x7F);
            } else {
                for (u32 bank = 0; bank + 16_KiB <= rom.length; bank += 16_KiB) {
                    copy_bytes(slice(image, bank + 0x2000), firmware);
                    copy_bytes(slice(image, bank + 0x1000, 0x1000), at_d000);
                    image[bank + 0x17FF] = u8(0x11 * (bank / 16_KiB + 1));
                }
                if (rom.length % 4096 != 0)
                    std::fill_n(image.begin() + (rom.length - rom.length % 4096 + 0x500), 0x100, APPLE2_SLOT6_FILL);
            }
        } else {
            write_file(strprintf("bios/%s/%s", system.name, rom.name), slice(image, rom.offset, rom.length));
        }
    }
    return true;
}
