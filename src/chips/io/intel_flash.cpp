// The flash chips' command decoder, their erase in time, and their files.
#include "chips/io/intel_flash.h"

#include "core/machine.h"
#include "core/timer.h"
#include "files/file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr u32 BLOCK = 0x10000;
/// Erasing takes about 1.6 s a block.
constexpr double SECONDS_PER_BYTE = 2.4414063e-05, BYTES_PER_SECOND = 40959.999389648445;

enum Status : u8 { ERASING = 0x00, ERASE_SUSPENDED = 0x40, READY = 0x80 };
enum EraseState { NO_ERASE, ERASE_SET_UP, SUSPENDED, ERASING_BLOCK };

struct FlashChipState {
    u8 status = READY;
    u8 mode = 0xFF;
    bool program_pending = false;
    u32 erase_block = 0;
    u32 erase_progress = 0; ///< bytes of the block already erased
    EraseState erase_state = NO_ERASE;
    Timer erase_timer;
    std::vector<u8> data;
    bool changed = false; ///< since the file was read, or with no whole file to read
    bool refused = false; ///< its file could not be written, which is told once
};

std::array<FlashChipState, 2> chips;

FlashChipState& chip_at(int chip) { return chips[std::size_t(chip) % chips.size()]; }

void flash_check_erase_complete(FlashChipState& flash) {
    if (flash.erase_progress < BLOCK) return;
    flash.status = READY;
    flash.erase_state = NO_ERASE;
}

void erase(FlashChipState& flash, u32 count) {
    if (flash.data.size() == FLASH_SIZE) {
        const auto start = flash.data.begin() + flash.erase_block * BLOCK + flash.erase_progress;
        std::fill_n(start, count, u8{0xFF});
        flash.changed = count != 0 || flash.changed;
    }
    flash.erase_progress += count;
}

void flash_erase_timer_callback(int chip) {
    FlashChipState& flash = chip_at(chip);
    if (flash.erase_progress < BLOCK) erase(flash, BLOCK - flash.erase_progress);
    flash_check_erase_complete(flash);
    timer_enable(flash.erase_timer, false);
}

void flash_erase_start(FlashChipState& flash) {
    flash.status = ERASING;
    flash.erase_state = ERASING_BLOCK;
    timer_adjust(flash.erase_timer, (BLOCK - flash.erase_progress) * SECONDS_PER_BYTE, int(&flash - chips.data()));
}

/// Keeps what has been erased so far. Only an erase that runs can be suspended: a suspend with none running would
/// otherwise mark the chip suspended and erase a block's worth of time since the timer last ran, and a later confirm
/// would resume an erase that was never asked for. What is erased never reaches past the block, where a count limited
/// only to a block's size would run on into the next one, or past the chip's end from the last.
void flash_erase_suspend(FlashChipState& flash) {
    if (flash.erase_state != ERASING_BLOCK) return;
    flash.status = READY | ERASE_SUSPENDED;
    const double done = timer_timeelapsed(flash.erase_timer) * BYTES_PER_SECOND;
    const u32 count = u32(std::clamp(done, 0.0, double(BLOCK - flash.erase_progress)));
    erase(flash, count);
    timer_enable(flash.erase_timer, false);
    flash.erase_state = SUSPENDED;
    flash_check_erase_complete(flash);
}

} // namespace

void flash_init(int chip) {
    FlashChipState& flash = chip_at(chip);
    flash.erase_timer = timer_alloc(flash_erase_timer_callback);
    flash.data.assign(FLASH_SIZE, 0x80);
    flash.changed = true;
    flash.refused = false;
    flash_reset(chip);
}

void flash_reset(int chip) {
    FlashChipState& flash = chip_at(chip);
    flash.status = READY;
    flash.mode = 0xFF;
    flash.program_pending = false;
    flash.erase_state = NO_ERASE;
    timer_enable(flash.erase_timer, false);
}

void flash_finish(int chip) { chip_at(chip).data = {}; }

std::span<u8> flash_get_base(int chip) { return chip_at(chip).data; }

void flash_restore(int chip, std::string_view file) {
    FlashChipState& flash = chip_at(chip);
    if (flash.data.empty()) return;
    const FilePtr saved = kalp_fopen(Machine->driver->name, file, FT_MEMCARD);
    flash.changed = !saved || kalp_fread(*saved, flash.data) != flash.data.size();
}

/// A file that cannot be written could be passed over without a word, as one that cannot be opened for a restore is;
/// but what the guest kept in its flash would then be gone at the next run with nothing said, so the failure is told.
void flash_store(int chip, std::string_view file) {
    FlashChipState& flash = chip_at(chip);
    if (flash.data.empty() || !flash.changed) return;
    if (kalp_fsave(Machine->driver->name, file, FT_MEMCARD, flash.data))
        flash.changed = false;
    else if (!std::exchange(flash.refused, true))
        std::fprintf(stderr, "warning: the flash memory's file %s could not be written\n", std::string(file).c_str());
}

u8 flash_bank_handler_r(int chip, u32 offset) {
    const FlashChipState& flash = chip_at(chip);
    offset %= FLASH_SIZE;
    switch (flash.mode) {
    case 0xFF: return flash.data.empty() ? 0xFF : flash.data[offset];
    case 0x90: return offset == 0 ? 0x89 : offset == 1 ? 0xA2 : 0xFF;
    case 0x10:
    case 0x20:
    case 0x40:
    case 0x50:
    case 0x70:
    case 0xB0:
    case 0xD0: return flash.status;
    default: return 0xFF;
    }
}

/// A programmed byte replaces what was there, whatever it was.
void flash_bank_handler_w(int chip, u32 offset, u8 data) {
    FlashChipState& flash = chip_at(chip);
    offset %= FLASH_SIZE;
    if (flash.program_pending && (flash.mode == 0x10 || flash.mode == 0x40)) {
        flash.status = (flash.status & ERASE_SUSPENDED) | READY;
        if (!flash.data.empty()) {
            flash.data[offset] = data;
            flash.changed = true;
        }
        flash.program_pending = false;
        return;
    }
    flash.program_pending = false;
    flash.mode = data;
    switch (data) {
    case 0x10:
    case 0x40: flash.program_pending = true; break;
    case 0x20: flash.erase_state = ERASE_SET_UP; break;
    case 0x50: flash.status &= ERASE_SUSPENDED; break;
    case 0xB0:
        if (!(flash.status & ERASE_SUSPENDED)) flash_erase_suspend(flash);
        break;
    case 0xD0:
        if (flash.erase_state == ERASE_SET_UP) {
            flash.erase_block = offset / BLOCK;
            flash.erase_progress = 0;
            flash_erase_start(flash);
        } else if (flash.erase_state == SUSPENDED) {
            flash_erase_start(flash);
        }
        break;
    default: break;
    }
}
