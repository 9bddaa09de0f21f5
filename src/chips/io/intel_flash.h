// A 1 MB byte-wide flash memory with Intel's commands: read array, read identifier, read and clear status, byte
// program, and erase of a 64 KB block, which takes its time and can be suspended and resumed. There are two.
#pragma once

#include "base/types.h"

#include <span>
#include <string_view>

constexpr u32 FLASH_SIZE = 0x100000;

/// At machine init: the chip holds 0x80 everywhere until its file is restored.
void flash_init(int chip);
/// Read array mode, ready, no erase.
void flash_reset(int chip);
/// Lets the contents go.
void flash_finish(int chip);

/// Empty for a chip that has not been set up.
std::span<u8> flash_get_base(int chip);

/// The contents as memory-card files under the running system's name, byte 0 first. A missing file changes nothing,
/// a short one fills what it holds. A store writes only a chip that changed since its whole file was read.
void flash_restore(int chip, std::string_view file);
void flash_store(int chip, std::string_view file);

/// Offsets into the chip, 0 to 0xFFFFF.
u8 flash_bank_handler_r(int chip, u32 offset);
void flash_bank_handler_w(int chip, u32 offset, u8 data);
