// The AT29C040A, a 512 KiB flash memory programmed a 256-byte page at a time: command sequences at the unlock
// addresses, the page buffer with its load and write times, software data protection, product identification, the
// lockout of the two 16 KiB boot blocks, chip erase, and the toggle bit that a program polls. There are four.
#pragma once

#include "base/types.h"
#include "files/file.h"

#include <span>

constexpr u32 AT29C040A_SIZE = 0x80000;
/// A chip's file: a version byte 0, the protection flags, the contents.
constexpr std::size_t AT29C040A_FILE_SIZE = 2 + AT29C040A_SIZE;

/// At machine init: the chip works on `data` (its 512 KiB, owned by the caller), unprotected and unlocked, until its
/// file is loaded. A command or page write in progress is dropped. The chip itself would keep its protection,
/// lockouts, identification mode and command state over a reset and only take a new timer; a chip here starts each
/// run afresh, the file bringing back what a reset must keep.
void at29c040a_init(int chip, std::span<u8> data);

/// Offsets are taken modulo the chip's size.
u8 at29c040a_r(int chip, u32 offset);
void at29c040a_w(int chip, u32 offset, u8 data);

/// Reads the next chip's file form from `file`, its contents straight into the chip, and clears the dirty flag; false,
/// changing nothing, when what is left of the file is not one: another version, or too short (where a short file
/// would leave the chip its flags and the part of the contents that the file held).
bool at29c040a_file_load(int chip, FileHandle& file);
/// Straight from the chip into the file, as large as the chip is.
void at29c040a_file_save(int chip, FileHandle& file);

/// Whether the contents or the protection changed since the last load.
bool at29c040a_dirty(int chip);
