// Battery-backed memory for machines that have just one block of it.
#pragma once

#include "base/types.h"

#include <cstddef>
#include <span>

struct FileHandle;

/// Set by the machine, or by the `base` of a row in its write map.
inline std::span<u8> generic_nvram;

/// Before a battery file is read: one of another length than the `length` bytes that the machine keeps is told of,
/// and kept as it was beside itself (osd_fbackup), as what it holds beyond them would be lost when the memory is next
/// saved. The run does this for every machine's handler, held to what the handler would write; a handler that writes
/// nothing until the guest has used its memory calls it itself.
void nvram_check_length(FileHandle& file, std::size_t length);

// The fill is what the block holds before anything was saved.
void nvram_handler_generic_0fill(FileHandle* file, bool saving);
void nvram_handler_generic_1fill(FileHandle* file, bool saving);
