// The flash chips' command decoder and storage.
#include "systems/avigo/flash.h"

#include "base/log.h"
#include "core/machine.h"
#include "files/file.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace avigo {
namespace {

enum Mode { READ_ARRAY, IDENTIFY, PROGRAM, ERASE_SETUP };

struct AmdFlashChip {
    int unlock_step = 0;
    Mode mode = READ_ARRAY;
    u8 sector_protection = 0;
    std::vector<u8> storage;
    bool refused = false; ///< its file could not be written, which is told once
};

std::array<AmdFlashChip, 3> chips;

AmdFlashChip& chip_at(int chip) { return chips[std::size_t(chip) % chips.size()]; }

/// One step of the unlock sequence; true when the write was one of its steps.
bool amd_flash_command(AmdFlashChip& chip, u32 offset, u8 data) {
    const u32 address = offset & 0x7FF;
    switch (chip.unlock_step) {
    case 0:
        if (address != 0x555 || data != 0xAA) return false;
        logerror("amd flash: recognised address 0x0555 and data 0x0aa\n");
        chip.unlock_step = 1;
        return true;
    case 1:
        chip.unlock_step = 0;
        if (address != 0x2AA || data != 0x55) return false;
        logerror("amd flash: recognised address 0x02aa and data 0x055\n");
        chip.unlock_step = 2;
        chip.mode = IDENTIFY;
        return true;
    default:
        chip.unlock_step = 0;
        if (address != 0x555) return false;
        logerror("amd flash: recognised address 0x0555, command: %02x\n", data);
        switch (data) {
        case 0x80: chip.mode = ERASE_SETUP; break;
        case 0x90: chip.mode = IDENTIFY; break;
        case 0xA0: chip.mode = PROGRAM; break;
        case 0xF0: chip.mode = READ_ARRAY; break;
        }
        return true;
    }
}

} // namespace

void amd_flash_init(int chip) {
    AmdFlashChip& flash = chip_at(chip);
    flash.sector_protection = 0;
    flash.refused = false;
    flash.storage.assign(FLASH_SIZE, 0x80);
    amd_flash_reset(chip);
}

void amd_flash_reset(int chip) {
    chip_at(chip).unlock_step = 0;
    chip_at(chip).mode = READ_ARRAY;
}

void amd_flash_finish(int chip) { chip_at(chip).storage = {}; }

std::span<u8> amd_flash_get_base(int chip) { return chip_at(chip).storage; }

/// A file that cannot be written could be passed over without a word, as one that cannot be opened for a restore is;
/// but what the guest kept in its flash would then be gone at the next run with nothing said, so the failure is told.
void amd_flash_store(int chip, std::string_view file) {
    if (chip_at(chip).storage.empty()) return;
    if (!kalp_fsave(Machine->driver->name, file, FT_MEMCARD, chip_at(chip).storage) &&
        !std::exchange(chip_at(chip).refused, true))
        std::fprintf(stderr, "warning: the flash memory's file %s could not be written\n", std::string(file).c_str());
}

void amd_flash_restore(int chip, std::string_view file) {
    if (chip_at(chip).storage.empty()) return;
    if (const FilePtr saved = kalp_fopen(Machine->driver->name, file, FT_MEMCARD))
        kalp_fread(*saved, chip_at(chip).storage);
}

u8 amd_flash_bank_handler_r(int chip, u32 offset) {
    const AmdFlashChip& flash = chip_at(chip);
    offset %= FLASH_SIZE;
    switch (flash.mode) {
    case READ_ARRAY: return flash.storage.empty() ? 0xFF : flash.storage[offset];
    case IDENTIFY:
        logerror("amd flash read: offs: %04x\n", offset);
        switch (offset & 3) {
        case 0: return 0x01;
        case 1: return 0xD5;
        case 2: return (flash.sector_protection >> ((offset >> 17) & 7)) & 1;
        default: return 0xFF;
        }
    default: return 0xFF;
    }
}

/// In program mode a write can only clear bits. The writes of a command sequence never reach the cells: ANDed in as
/// well, as a plainer decoder would have them, the sequence that the firmware writes before each byte it programs
/// would clear bits of the bank's cells at 0x555 and 0x2AA every time. The price is that while programming, 0xAA
/// written to an offset ending in 0x555 opens a sequence rather than landing in its cell.
void amd_flash_bank_handler_w(int chip, u32 offset, u8 data) {
    AmdFlashChip& flash = chip_at(chip);
    offset %= FLASH_SIZE;
    logerror("amd flash write: offs: %04x data: %02x\n", offset, data);
    const bool command = amd_flash_command(flash, offset, data);
    if (!command && flash.mode == PROGRAM && !flash.storage.empty()) flash.storage[offset] &= data;
}

} // namespace avigo
