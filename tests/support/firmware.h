// Stand-ins for the firmware of computers. A wrong checksum only warns.
#pragma once

#include "base/spans.h"
#include "base/text.h"
#include "core/driver.h"
#include "core/rom_files.h"
#include "support/scratch.h"

/// DI, HALT.
inline const std::vector<u8> Z80_IDLE = {0xF3, 0x76};

/// Each of the system's ROM files begins with `code`, and is filled up with 0xE0 plus its place in the list.
inline void install_firmware(const SystemDriver& system, std::span<const u8> code = Z80_IDLE) {
    u8 fill = 0xE0;
    for (const RomFile& file : rom_files(system.rom_list)) {
        std::vector<u8> rom(file.length, fill++);
        copy_bytes(rom, code);
        write_file(strprintf("bios/%s/%s", system.name, file.name), rom);
    }
}

inline void install_firmware(std::string_view system, std::span<const u8> code = Z80_IDLE) {
    install_firmware(**std::ranges::find(drivers, system, &SystemDriver::name), code);
}
