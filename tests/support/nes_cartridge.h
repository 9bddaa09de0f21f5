// Makes bytes into a cartridge for the NES.
#pragma once

#include "base/spans.h"

#include <array>

// Packs a board's description into the 16-byte iNES header at the front of an image, leaving the
// PRG and CHR data to the caller.
struct NesBoard {
    int mapper = 0;
    u8 flags = 0; ///< 1 vertical mirroring, 2 battery, 4 trainer, 8 four name tables
    // In units of 16 KiB and 8 KiB; zero CHR chunks means CHR RAM.
    u8 prg_chunks = 1, chr_chunks = 0;
};

constexpr std::size_t NES_HEADER_SIZE = 16;

inline void write_nes_header(std::span<u8> image, const NesBoard& board) {
    // Flags must stay below 16, as they share byte 6 with the mapper's low four bits: mapper 0x42
    // with flags 1 gives 0x21, then 0x40. The last eight bytes are zero.
    const std::array<u8, NES_HEADER_SIZE> header = {'N',
                                                    'E',
                                                    'S',
                                                    0x1A,
                                                    board.prg_chunks,
                                                    board.chr_chunks,
                                                    u8(board.mapper << 4 | board.flags),
                                                    u8(board.mapper & 0xF0)};
    copy_bytes(image, header);
}
