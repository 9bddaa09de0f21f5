// Konami's VRC chips. Boards differ in the address lines that they wire to a chip. Sound is not emulated.
#include "systems/nes/mappers/mapper.h"

namespace nes {
namespace {

/// The 4 KB that a write falls into: 0x8 to 0xF.
int block_of(Offset offset) { return 8 + (offset >> 12); }

// Counts up to 0xFF, so a latch of 0xF0 gives an interrupt every 16 lines. While disabled the
// count stands still, because the test of `enable` comes first and skips the increment.
void konami_irq(Scanline) {
    if (!nes_state.irq.enable || nes_state.irq.count++ != 0xFF) return;
    nes_state.irq.count = nes_state.irq.count_latch;
    nes_state.irq.enable = nes_state.irq.enable_latch;
    raise_irq();
}

// Restarts the count from the latch even when bit 1 leaves the counter off. Bit 0 takes effect at
// the next interrupt or acknowledgement: 0x02 gives one interrupt and stops, 0x03 goes on.
void write_irq_control(u8 data) {
    nes_state.irq.count = nes_state.irq.count_latch;
    nes_state.irq.enable = bit(data, 1);
    nes_state.irq.enable_latch = bit(data, 0);
}

void acknowledge_irq() { nes_state.irq.enable = nes_state.irq.enable_latch; }

// The VRC2 and VRC4 have their program banks and mirroring below 0xB000, then two pattern pages in each block.

void write_prg_or_mirroring(int block, u8 data) {
    if (block == 0x9) return mirror_vertical_first(data);
    map_prg_8k(block == 0x8 ? PRG_8000 : PRG_A000, data);
}

// Needs a block from 0xB to 0xE, which give pages 0 to 7: block 0xD with `second` is page 5.
int chr_page(int block, bool second) { return 2 * (block - 0xB) + second; }

void konami_vrc2a_w(Offset offset, u8 data) {
    const int block = block_of(offset);
    if (block < 0xB) return write_prg_or_mirroring(block, data);
    // The data's lowest bit is not part of the bank number: 0x0A selects bank 5.
    if (block < 0xF) return map_chr_1k(chr_page(block, bit(offset, 0)), data >> 1);
    nes_state.irq.count_latch = data;
}

void konami_vrc2b_w(Offset offset, u8 data) {
    const int block = block_of(offset), index = (offset | offset >> 2) & 3;
    if (block < 0xB) return write_prg_or_mirroring(block, data);
    if (block < 0xF) return write_chr_half(chr_page(block, bit(index, 1)), bit(index, 0), data);
    switch (index) {
    case 0: nes_state.irq.count_latch = data; break;
    case 1: acknowledge_irq(); break;
    case 2: write_irq_control(data); break;
    default: logerror("konami_vrc2b_w uncaught offset: %04x value: %02x\n", offset, data);
    }
}

void konami_vrc4_w(Offset offset, u8 data) {
    constexpr int NONE = -1;
    constexpr int wiring[8] = {0, 2, 1, 3, 2, NONE, 3, NONE}; // both kinds of board at once
    const int block = block_of(offset), index = wiring[offset & 7];
    // NONE has to be turned away before the index is split into bits that choose a page and a
    // half.
    if (index == NONE || (block < 0xB && index != 0))
        return logerror("konami_vrc4_w uncaught offset: %04x value: %02x\n", offset, data);
    if (block < 0xB) return write_prg_or_mirroring(block, data);
    if (block < 0xF) return write_chr_half(chr_page(block, bit(index, 1)), bit(index, 0), data);
    switch (index) {
    case 2: write_irq_control(data); break;
    case 3: acknowledge_irq(); break;
    // Index 0 or 1 is left, which is also the nibble's number.
    default: set_nibble(nes_state.irq.count_latch, index, data);
    }
}

void write_vrc6(Offset offset, int index, u8 data) {
    const int block = block_of(offset);
    if (block == 0x8) return map_prg_16k(PRG_8000, data);
    if (block == 0xB && index == 3) return mirror_vertical_first(data >> 2);
    if (block == 0xC) return map_prg_8k(PRG_C000, data);
    if (block == 0xD || block == 0xE) return map_chr_1k(4 * (block - 0xD) + index, data);
    if (block != 0xF || index == 3)
        return logerror("konami_vrc6_w uncaught addr: %04x value: %02x\n", offset + 0x8000, data);
    // Only block 0xF with index 0 to 2 gets here, so the switch needs no default.
    switch (index) {
    case 0: nes_state.irq.count_latch = data; break;
    case 1: write_irq_control(data); break;
    case 2: acknowledge_irq(); break;
    }
}

void konami_vrc6a_w(Offset offset, u8 data) { write_vrc6(offset, offset & 3, data); }
// Swaps the two lowest address lines: offset 0x7001 gives index 2, an acknowledgement here but a
// control write on the 6a.
void konami_vrc6b_w(Offset offset, u8 data) { write_vrc6(offset, bit(offset, 0) << 1 | bit(offset, 1), data); }

void konami_vrc7_w(Offset offset, u8 data) {
    const bool second = offset & 0x18;
    switch (const int block = block_of(offset)) {
    case 0x8: map_prg_8k(second ? PRG_A000 : PRG_8000, data); break;
    case 0x9:
        if (second) return logerror("konami_vrc7_w uncaught addr: %04x value: %02x\n", offset + 0x8000, data);
        map_prg_8k(PRG_C000, data);
        break;
    case 0xE:
        if (!second) return mirror_vertical_first(data);
        nes_state.irq.count_latch = data;
        break;
    case 0xF: second ? acknowledge_irq() : write_irq_control(data); break;
    // Blocks 0xA to 0xD remain, two pages each.
    default: map_chr_1k(2 * (block - 0xA) + second, data);
    }
}

// Blocks 0xB and 0xC set the running count itself; the latch replaces it at the next interrupt. A
// latch of 0 also clears `enable_latch`, so that interrupt turns the counter off.
void mapper73_w(Offset offset, u8 data) {
    switch (block_of(offset)) {
    case 0x8:
    case 0x9:
        nes_state.irq.count_latch = data;
        nes_state.irq.enable_latch = data != 0;
        break;
    case 0xA: nes_state.irq.enable = data != 0; break;
    case 0xB: set_nibble(nes_state.irq.count, 0, data); break;
    case 0xC: set_nibble(nes_state.irq.count, 1, data); break;
    case 0xF: map_prg_16k(PRG_8000, data); break;
    default: logerror("mapper73_w uncaught, offset %04x, data: %02x\n", offset, data);
    }
}

void mapper75_w(Offset offset, u8 data) {
    logerror("mapper75_w, offset: %04x, data: %02x\n", offset, data);
    switch (block_of(offset)) {
    case 0x8: map_prg_8k(PRG_8000, data); break;
    case 0x9: mirror_horizontally(bit(data, 0)); break;
    case 0xA: map_prg_8k(PRG_A000, data); break;
    case 0xC: map_prg_8k(PRG_C000, data); break;
    case 0xE: map_chr_4k(0, data); break;
    case 0xF: map_chr_4k(4, data); break;
    }
}

constexpr MmcEntry vrc(int number, const char* name, WriteHandler8 write, void (*reset)()) {
    return {.number = number, .name = name, .reset = reset, .write = write, .scanline = konami_irq};
}

// The VRC 1 is written out in full because `vrc` would give it the line counter. Boards that start
// with `start_first_and_last` keep their counter's state through a reset; only `mapper_select`
// clears it.
constexpr MmcEntry boards[] = {
    vrc(21, "Konami VRC 4", konami_vrc4_w, start_with_counter_cleared),
    vrc(22, "Konami VRC 2a", konami_vrc2a_w, start_first_and_last),
    vrc(23, "Konami VRC 2b", konami_vrc2b_w, start_first_and_last),
    vrc(24, "Konami VRC 6a", konami_vrc6a_w, start_with_counter_cleared),
    vrc(25, "Konami VRC 4", konami_vrc4_w, start_with_counter_cleared),
    vrc(26, "Konami VRC 6b", konami_vrc6b_w, start_with_counter_cleared),
    vrc(73, "Konami VRC 3", mapper73_w, start_with_counter_cleared),
    {.number = 75, .name = "Konami VRC 1", .reset = start_with_counter_cleared, .write = mapper75_w},
    vrc(85, "Konami VRC 7", konami_vrc7_w, start_first_and_last),
};

} // namespace

constinit const MapperList konami_boards = boards;

} // namespace nes
