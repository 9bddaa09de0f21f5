// Sunsoft's mapper chips 3, 4 and 5.
#include "systems/nes/mappers/mapper.h"

namespace nes {
namespace {

void mapper67_w(Offset offset, u8 data) {
    // The mask drops bits 1 to 10, so each register answers throughout a 2 KB range, but only at
    // even or only at odd addresses; the others are logged.
    switch (offset & 0x7801) {
    case 0x0800: map_chr_2k(0, data); break;
    case 0x1800: map_chr_2k(2, data); break;
    case 0x2800: map_chr_2k(4, data); break;
    case 0x3800: map_chr_2k(6, data); break;
    case 0x4801:
        // The old latch must move to the count before the new byte replaces it: writes of 0x20 and
        // then 0x30 leave 0x20 in the count.
        nes_state.irq.count = nes_state.irq.count_latch;
        nes_state.irq.count_latch = data;
        break;
    case 0x5801: nes_state.irq.enable = data != 0; break;
    case 0x7800: map_prg_16k(PRG_8000, data); break;
    default: logerror("mapper67_w uncaught offset: %04x, data: %02x\n", offset, data);
    }
}

/// The name tables can be two banks from the upper 128 KB of the CHR ROM.
void mapper68_mirror() {
    // With bit 4 clear the name tables lie in video RAM, and the bank registers wait unused until
    // the bit is set.
    if (!bit(nes_state.board.mode, 4)) return mirror_horizontal_first(nes_state.board.mode);
    // Each row gives the register for each of the four tables. Mode 0x12 takes row 2, so all show
    // the bank in chr[0]; a 5 there means the 1 KB at 133 KB.
    constexpr int bank_registers[4][4] = {{0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    for (int table = 0; table < 4; ++table)
        ppu_mirror_custom_vrom(table,
                               128_KiB + nes_state.board.chr[bank_registers[nes_state.board.mode & 3][table]] * 1_KiB);
}

void mapper68_w(Offset offset, u8 data) {
    const int index = offset >> 12;
    if (index < 4) return map_chr_2k(2 * index, data);
    if (index == 7) return map_prg_16k(PRG_8000, data);
    if (index == 6)
        nes_state.board.mode = data;
    else
        nes_state.board.chr[index - 4] = data;
    // The mode and both bank registers decide the name tables together, so a write to any of them
    // lays out all four again.
    mapper68_mirror();
}

void write_sunsoft5_register(int index, u8 data) {
    switch (index) {
    case 8: logerror("mapper69_w, cmd 8, data: %02x\n", data); break;
    case 9: map_prg_8k(PRG_8000, data); break;
    case 10: map_prg_8k(PRG_A000, data); break;
    case 11: map_prg_8k(PRG_C000, data); break;
    case 12: mirror_vertical_first(data); break;
    case 13: nes_state.irq.enable = data != 0; break;
    case 14: set_low_byte(nes_state.irq.count, data); break;
    case 15: set_high_byte(nes_state.irq.count, data); break;
    // Only 0 to 7 arrive here, as mapper69_w keeps four bits of the command; they are the 1 KB
    // pattern windows themselves.
    default: map_chr_1k(index, data);
    }
}

void mapper69_w(Offset offset, u8 data) {
    switch (offset & 0x7000) {
    // The command stays selected, so later data writes go to the same register until another is
    // chosen.
    case 0x0000: nes_state.board.command = data & 0x0F; break;
    case 0x2000: write_sunsoft5_register(nes_state.board.command, data); break;
    default: logerror("mapper69_w uncaught %04x value: %02x\n", offset, data);
    }
}

// clang-format off
constexpr MmcEntry boards[] = {
    {.number = 67, .name = "SunSoft 3", .reset = start_with_counter_cleared, .write = mapper67_w,
     .scanline = mapper4_irq},
    {.number = 68, .name = "SunSoft 4", .reset = start_with_counter_cleared, .write = mapper68_w},
    {.number = 69, .name = "SunSoft 5", .reset = start_with_counter_cleared, .write = mapper69_w,
     .scanline = cycle_counter_irq},
};
// clang-format on

} // namespace

constinit const MapperList sunsoft_boards = boards;

} // namespace nes
