// Taito's TC0190, X1-005 and X1-017. Each has two pattern banks of 2 KB and four of 1 KB.
#include "systems/nes/mappers/mapper.h"

namespace nes {
namespace {

/// Where the registers of the X1 chips begin, from 0x6000.
constexpr Offset X1_REGISTERS = 0x1EF0;

void mapper33_w(Offset offset, u8 data) {
    // Here the low two bits pick 1 KB windows 4 to 7: offset 0x2002 sets window 6. It is tested
    // first because the switch below handles only the first 4 KB.
    if ((offset & 0x7000) == 0x2000) return map_chr_1k(4 + (offset & 3), data);
    switch (offset & 0x7003) {
    case 0: map_prg_8k(PRG_8000, data); break;
    case 1: map_prg_8k(PRG_A000, data); break;
    case 2: map_chr_2k(0, data); break;
    case 3: map_chr_2k(2, data); break;
    default: logerror("Uncaught mapper 33 write, addr: %04x value: %02x\n", offset + 0x8000, data);
    }
}

void mapper80_m_w(Offset offset, u8 data) {
    logerror("mapper80_m_w, offset: %04x, data: %02x\n", offset, data);
    const Offset index = offset - X1_REGISTERS;
    if (index < 2) {
        // Bit 0 is dropped because the bank is counted in 2 KB, and bit 7 belongs to the name
        // tables: 0x85 gives bank 2.
        map_chr_2k(2 * index, bits(data, 1, 6));
        ppu_mirror_custom(2 * index, 0);
        // Register 0 sets name tables 0 and 1, register 1 sets 2 and 3. With bit 7 set both tables
        // of the pair share memory page 0.
        ppu_mirror_custom(2 * index + 1, bit(data, 7) ? 0 : 1);
    } else if (index < 6) {
        map_chr_1k(index + 2, data);
    } else if (index >= 10 && index < 16) {
        // Two neighbouring addresses serve each window: 10 and 11 the first, 14 and 15 the third.
        // The fourth is not switched here.
        map_prg_8k(prg_window((index - 10) / 2), data);
    } else {
        logerror("mapper80_m_w uncaught addr: %04x, value: %02x\n", offset + 0x6000, data);
    }
}

void mapper82_m_w(Offset offset, u8 data) {
    logerror("mapper82_m_w, offset: %04x, data: %02x\n", offset, data);
    const Offset index = offset - X1_REGISTERS;
    // The swap is applied as a bank is written, so the mode has to be set before the banks it is
    // meant for. Exclusive or with 4 turns windows 0 and 2 into 4 and 6, and 4 to 7 into 0 to 3.
    const int swap = nes_state.board.mode ? 4 : 0; // of the two pattern tables
    if (index < 2)
        map_chr_2k((2 * index) ^ swap, data);
    else if (index < 6)
        map_chr_1k((index + 2) ^ swap, data);
    else if (index == 6)
        nes_state.board.mode = !bit(data, 1);
    else if (index >= 10 && index < 13)
        map_prg_8k(prg_window(index - 10), data >> 2);
    else
        logerror("mapper82_m_w uncaught addr: %04x, value: %02x\n", offset + 0x6000, data);
}

constexpr MmcEntry boards[] = {
    {.number = 33, .name = "Taito TC0190", .write = mapper33_w},
    {.number = 80, .name = "Taito X1-005", .write_mid = mapper80_m_w},
    {.number = 82, .name = "Taito C075", .write_mid = mapper82_m_w},
};

} // namespace

constinit const MapperList taito_boards = boards;

} // namespace nes
