// MSX cartridges of a chosen mapper.
#pragma once

#include "base/text.h"
#include "support/scratch.h"

#include <zlib.h>

/// Writes "game.rom", and the software database that gives it the mapper of that number.
inline void write_msx_cartridge(std::span<const u8> image, int mapper) {
    write_file("game.rom", image);
    write_file("crc/msx.crc", strprintf("[msx]\n%08lx = Game | Nobody | 1985 | Yes | %d\n",
                                        crc32(0, image.data(), image.size()), mapper));
}
