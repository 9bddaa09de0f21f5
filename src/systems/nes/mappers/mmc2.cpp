// Nintendo's MMC2 and MMC4. Each pattern table has two banks, and changes over when its tile 0xFD or 0xFE is fetched.
#include "systems/nes/mappers/mapper.h"

namespace nes {
namespace {

// Keeps four pattern banks, two for each table, and shows the one that the table's latch points
// to. CPU writes fill the banks through `write_chr_bank`, while the PPU's fetches move the latches
// through `mapper10_latch`. Both sides share `tables`, so a bank can be stored long before a fetch
// brings it into view.
constexpr int FIRST_LATCH_TILE = 0xFD;

struct PatternTable {
    std::array<u8, 2> banks{};
    int latch = 1;
};

std::array<PatternTable, 2> tables;

void mapper10_latch(Offset address) {
    // Address 0x1FE0 is tile 0xFE of table 1, so latch 1. Tiles below 0xFD wrap to huge unsigned
    // values, which the one comparison below rejects.
    const unsigned table = address >> 12, latch = bits(address, 4, 8) - FIRST_LATCH_TILE;
    if (table > 1 || latch > 1) return;
    tables[table].latch = latch;
    map_chr_4k(4 * table, tables[table].banks[latch]);
}

void write_chr_bank(int table, int latch, u8 data) {
    tables[table].banks[latch] = data;
    if (tables[table].latch == latch) map_chr_4k(4 * table, data);
    logerror("MMC2 VROM switch #%d (%s): %02x\n", table + 1, latch ? "high" : "low", data);
}

void mapper9_w(Offset offset, u8 data) {
    switch (offset & 0x7000) {
    case 0x2000: map_prg_8k(PRG_8000, data); break;
    case 0x3000: write_chr_bank(0, 0, data); break;
    case 0x4000: write_chr_bank(0, 1, data); break;
    case 0x5000: write_chr_bank(1, 0, data); break;
    case 0x6000: write_chr_bank(1, 1, data); break;
    case 0x7000: mirror_horizontally(data != 0); break;
    default: logerror("MMC4 uncaught w: %04x:%02x\n", offset, data);
    }
}

void mmc4_reset() {
    tables = {};
    start_first_and_last();
}

void mmc2_reset() {
    mmc4_reset();
    // Has to follow `mmc4_reset`, which puts bank 1 here. With 16 banks this is bank 13, just
    // before 14 and 15 at 0xC000.
    map_prg_8k(PRG_A000, last_prg_8k() - 2);
}

constexpr MmcEntry boards[] = {
    {.number = 9, .name = "MMC2", .reset = mmc2_reset, .write = mapper9_w, .ppu_latch = mapper10_latch},
    {.number = 10, .name = "MMC4", .reset = mmc4_reset, .write = mapper9_w, .ppu_latch = mapper10_latch},
};

} // namespace

constinit const MapperList mmc2_boards = boards;

} // namespace nes
