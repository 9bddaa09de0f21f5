// Firmware of our own for the trainer boards, and the programs that they load.
#pragma once

#include "base/byte_writer.h"
#include "support/guests.h"
#include "support/tandy_firmware.h"

/// A KIM-1 tape that loads `program` at `address`.
inline std::vector<u8> kim1_tape(u16 address, std::span<const u8> program) {
    return ByteWriter().text("KIM1").le16(address).le16(u16(program.size())).byte(0).bytes(program).data;
}

/// The KIM-1's ROMs, and keys.kim, which shows the held key on the first digit. False without the guests.
inline bool install_kim1_firmware() {
    const std::vector<u8> monitor = read_guest("kim1_monitor"), program = read_guest("kim1_program");
    if (monitor.empty() || program.empty()) return false;
    std::vector<u8> memory(0x1800);
    memory.insert(memory.end(), monitor.begin(), monitor.end());
    install_rom_image("kim1", memory);
    write_file("keys.kim", kim1_tape(0x0200, program));
    return true;
}
