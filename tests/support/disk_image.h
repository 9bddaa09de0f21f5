// Compressed hard disks, for tests.
#pragma once

#include "files/chd.h"

/// Lets the chd_ calls take plain file names.
void use_plain_disk_names();

/// Compresses `data` into a finished, read-only disk of 512-byte sectors, 2 heads and 4 sectors a track.
void write_disk_image(const std::string& path, std::span<const u8> data, u32 hunk_bytes = 4096,
                      ChdCompression compression = ChdCompression::ZLIB_PLUS);
