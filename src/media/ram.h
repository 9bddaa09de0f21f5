// The RAM of systems that were sold with a choice of sizes.
#pragma once

#include "base/types.h"

#include <span>
#include <string>
#include <string_view>

struct SystemDriver;

/// The running system's RAM, filled with 0xCD at the start and part of saved states; empty without RAM options.
inline std::span<u8> dorv_ram;
inline u32 dorv_ram_size = 0;

int ram_option_count(const SystemDriver& driver);
/// 0 beyond the last option.
u32 ram_option(const SystemDriver& driver, int index);
/// 0 for a system without options.
u32 ram_default(const SystemDriver& driver);
bool ram_is_valid_option(const SystemDriver& driver, u32 size);

/// The bytes that "65536", "64k" or "1M" stands for; 0 when the text is no size.
u32 ram_parse_string(std::string_view text);
std::string ram_string(u32 size);

/// Sets `dorv_ram` up in the size that the user chose, or says why not.
bool ram_init(const SystemDriver& driver);
void ram_exit();

/// Writes the RAM to a file among the system's battery files.
void ram_dump(std::string_view name = "ram.bin");

/// A reset as after switching off and on: the RAM loses its contents.
void machine_hard_reset();
