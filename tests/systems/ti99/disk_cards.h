// What the tests of the box's disk cards share, on the TI-99s and the Geneve alike.
#pragma once

#include "base/spans.h"
#include "support/guests.h"

#include <string>
#include <vector>

/// A double-sided disk of 40 tracks of 9 sectors whose volume information block says so.
inline std::vector<u8> double_sided_disk() {
    std::vector<u8> disk(2 * 40 * 9 * 256, 0xE5);
    copy_bytes(slice(disk, 10), std::vector<u8>{0x02, 0xD0, 9, 'D', 'S', 'K', 0, 40, 2, 1});
    return disk;
}

/// One of the disk cards that the "Floppy disk controller" switch chooses.
struct DiskCard {
    u16 setting;  ///< of the "Floppy disk controller" switch
    u16 inverted; ///< what the card's data bus does to a byte
};

/// The boot ROM of `size` bytes from the guest program `name`, which writes a sector and reads it back, told how the
/// card's data bus treats a byte; empty when the guest was not built.
inline std::vector<u8> disk_boot_rom(std::size_t size, const std::string& name, const DiskCard& card) {
    std::vector<u8> rom(size);
    copy_bytes(rom, read_guest(name));
    if (rom[0] == 0) return {};
    rom[0x0FFE] = rom[0x0FFF] = u8(card.inverted);
    return rom;
}
