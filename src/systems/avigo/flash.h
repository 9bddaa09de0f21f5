// A 1 MB flash chip of the AMD kind: unlock-and-command writes, identification, byte programming, no erase.
#pragma once

#include "base/types.h"

#include <span>
#include <string_view>

namespace avigo {

constexpr u32 FLASH_SIZE = 0x100000;

/// Fills the chip with 0x80 and puts it in read mode.
void amd_flash_init(int chip);
void amd_flash_reset(int chip);
void amd_flash_finish(int chip);

/// Empty for a chip that has not been set up.
std::span<u8> amd_flash_get_base(int chip);

/// Memory-card files under the running system's name. A missing file changes nothing.
void amd_flash_store(int chip, std::string_view file);
void amd_flash_restore(int chip, std::string_view file);

/// Offsets into the chip, 0 to 0xFFFFF.
u8 amd_flash_bank_handler_r(int chip, u32 offset);
void amd_flash_bank_handler_w(int chip, u32 offset, u8 data);

} // namespace avigo
