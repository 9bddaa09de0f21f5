// Battery-backed memory for machines that have just one block of it.
#pragma once

#include "base/types.h"

#include <span>

struct FileHandle;

/// Set by the machine, or by the `base` of a row in its write map.
inline std::span<u8> generic_nvram;

// The fill is what the block holds before anything was saved.
void nvram_handler_generic_0fill(FileHandle* file, bool saving);
void nvram_handler_generic_1fill(FileHandle* file, bool saving);
