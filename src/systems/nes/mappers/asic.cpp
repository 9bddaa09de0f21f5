// The mapper chips of Bandai, Jaleco, Namco and Irem, and two boards of copiers and pirates.
#include "systems/nes/mappers/mapper.h"

namespace nes {
namespace {

// Bandai

void mapper16_w(Offset offset, u8 data) {
    // This handler serves both the 0x6000 and the 0x8000 window. Both start on a multiple of 16,
    // so the low four address bits pick the same register in either.
    logerror("mapper16 (mid and high) w, offset: %04x, data: %02x\n", offset, data);
    const int index = offset & 0x0F;
    if (index < 8) return map_chr_1k(index, data);
    switch (index) {
    case 8: map_prg_16k(PRG_8000, data); break;
    case 9: mirror_horizontal_first(data); break;
    case 10: nes_state.irq.enable = bit(data, 0); break;
    // The count is written directly, one half at a time, with no latch in between; a write to
    // either half takes effect at once and leaves the other alone.
    case 11: set_low_byte(nes_state.irq.count, data); break;
    case 12: set_high_byte(nes_state.irq.count, data); break;
    default: logerror("** uncaught mapper 16 write, offset: %04x, data: %02x\n", offset, data);
    }
}

// Front Far East

void mapper17_l_w(Offset offset, u8 data) {
    // Offsets here count from 0x4100, so the base is added back to compare with full addresses.
    const Offset address = 0x4100 + offset;
    if (address == 0x42FE) return mirror_single(!bit(data, 4));
    if (address == 0x42FF) return mirror_horizontally(bit(data, 4));
    // The low two bits of 0x4504 to 0x4507 are 0 to 3, one for each 8 KiB window; likewise 0x4510
    // to 0x4517 give pattern slots 0 to 7 below.
    if (address >= 0x4504 && address <= 0x4507) return map_prg_8k(prg_window(address & 3), data);
    if (address >= 0x4510 && address <= 0x4517) return map_chr_1k(address & 7, data);
    logerror("** uncaught mapper 17 write, offset: %04x, data: %02x\n", offset, data);
}

// Jaleco, whose registers are all four bits wide.

void write_jaleco_control(int index, u8 data) {
    if (index == 2) return mirror_single_first(data);
    if (index == 1) {
        nes_state.irq.enable = bit(data, 0);
        // The whole byte is kept because jaleco_counter_bits later reads the counter's width from
        // bits 1 to 3.
        nes_state.board.mode = data;
    } else if (bit(data, 0)) {
        // Register 0 restarts the counter: the latch, filled nibble by nibble, reaches the count
        // here or on the lines below the picture.
        nes_state.irq.count = nes_state.irq.count_latch;
    }
    logerror("     Mapper 18 IRQ Control %d: %02x\n", index, data);
}

// Bank numbers arrive as two four-bit halves at neighbouring addresses: bit 0 of the address picks
// the half, and the bits above it pick the bank.
void mapper18_w(Offset offset, u8 data) {
    const int block = offset >> 12, index = offset & 3;
    // Offset 0x1001 is block 1, index 1, so pair 2: the upper half of the third program window's
    // bank. Pair 3 matches no branch and is logged, so the last window is not switched here.
    const int pair = 2 * block + index / 2;
    if (pair < 3) {
        // The other half must be remembered, since a write carries only one. The masked result is
        // what gets stored, and it is mapped after each half, so a partly updated bank is in place
        // between the two writes.
        nes_state.board.prg[pair] = with_half(nes_state.board.prg[pair], bit(index, 0), data) & last_prg_8k();
        map_prg_8k(prg_window(pair), nes_state.board.prg[pair]);
    } else if (block >= 2 && block <= 5) {
        // Blocks 2 to 5 give pairs 4 to 11, hence slots 0 to 7: offset 0x3002 is pair 7, slot 3,
        // lower half.
        write_chr_half(pair - 4, bit(index, 0), data);
    } else if (block == 6) {
        constexpr const char* nibbles[] = {"l-l", "l-h", "h-l", "h-h"};
        set_nibble(nes_state.irq.count_latch, index, data);
        logerror("     Mapper 18 copy/set irq latch (%s): %02x\n", nibbles[index], data);
    } else if (block == 7 && index < 3) {
        write_jaleco_control(index, data);
    } else {
        logerror("Mapper 18 uncaught addr: %04x value: %02x\n", offset + 0x8000, data);
    }
}

// The highest set bit wins, so mode 0x0C counts in 4 bits, not 8; with bits 1 to 3 clear the
// counter is 16 bits wide.
int jaleco_counter_bits() {
    if (bit(nes_state.board.mode, 3)) return 4;
    if (bit(nes_state.board.mode, 2)) return 8;
    return bit(nes_state.board.mode, 1) ? 12 : 16;
}

// Lines past the picture reload the count even while interrupts are off. Each picture line takes
// off 0x100, and only the selected low bits are tested: from 0x5300 a 12-bit counter fires on the
// third line, at 0x5000, while a 16-bit one goes on.
void mapper18_irq(Scanline line) {
    if (line.number >= PICTURE_HEIGHT) {
        nes_state.irq.count = nes_state.irq.count_latch;
    } else if (nes_state.irq.enable) {
        nes_state.irq.count -= 0x100;
        logerror("scanline: %d, irq count: %04x\n", line.number, nes_state.irq.count);
        if (bits(nes_state.irq.count, 0, jaleco_counter_bits()) == 0) raise_irq();
    }
}

// Namco 106

void mapper19_l_w(Offset offset, u8 data) {
    // The mask sorts addresses into 2 KiB blocks, so any address from 0x5000 to 0x57FF reaches the
    // first register.
    switch ((0x4100 + offset) & 0x7800) {
    case 0x5000: nes_state.irq.count = (nes_state.irq.count & 0x7F00) | data; break;
    case 0x5800:
        // The count has 15 bits, which leaves bit 7 of this byte free for the enable flag. Writing
        // 0x34 to 0x5000 and 0x92 to 0x5800 sets the count to 0x1234 with interrupts on.
        set_high_byte(nes_state.irq.count, data & 0x7F);
        nes_state.irq.enable = bit(data, 7);
        break;
    }
}

void mapper19_w(Offset offset, u8 data) {
    // Each register covers 2 KiB: offset 0x6800 gives 13, the second program window. Indices 8 to
    // 11 and 15 do nothing.
    const int index = offset >> 11;
    if (index < 8) map_chr_1k(index, data);
    if (index >= 12 && index <= 14) map_prg_8k(prg_window(index - 12), data);
}

void mapper19_irq(Scanline) {
    // The increment stands before the enable test, so the counter advances on every call even with
    // interrupts off.
    if (++nes_state.irq.count == 0x7FFF && nes_state.irq.enable) raise_irq();
}

// Irem G-101 and H3001

void mapper32_w(Offset offset, u8 data) {
    switch (offset & 0x7000) {
    // Mode bit 1 steers only later writes to this register; changing it does not move a bank
    // already mapped.
    case 0x0000: map_prg_8k(bit(nes_state.board.mode, 1) ? PRG_C000 : PRG_8000, data); break;
    case 0x1000:
        nes_state.board.mode = data;
        mirror_horizontally(bit(data, 0));
        break;
    case 0x2000: map_prg_8k(PRG_A000, data); break;
    case 0x3000: map_chr_1k(offset & 7, data); break;
    default: logerror("Uncaught mapper 32 write, addr: %04x value: %02x\n", offset + 0x8000, data);
    }
}

void mapper65_w(Offset offset, u8 data) {
    // Pattern registers are taken out first because they use all eight values of the low address
    // bits, whereas the program registers below answer only where those bits are zero.
    if ((offset & 0x7000) == 0x3000) return map_chr_1k(offset & 7, data);
    switch (const Offset key = offset & 0x7007) {
    case 0x0000:
    case 0x2000:
    case 0x4000:
        // Keys 0x0000, 0x2000 and 0x4000 shift down to windows 0, 1 and 2.
        map_prg_8k(prg_window(key >> 13), data);
        logerror("     Mapper 65 switch ($%04x) value: %02x\n", key + 0x8000, data);
        break;
    case 0x1001: mirror_horizontally(bit(data, 7)); break;
    // The value is doubled: 0x20 makes the countdown last 64 lines.
    case 0x1005: nes_state.irq.count = data * 2; break;
    // The data is ignored; the write arms the interrupt only if a count has been set.
    case 0x1006: nes_state.irq.enable = nes_state.irq.count != 0; break;
    default: logerror("Mapper 65 addr: %04x value: %02x\n", offset + 0x8000, data);
    }
}

// While disabled, the count stands still, because the test comes before the decrement. A count of
// 37 raises the interrupt on the 37th enabled line.
void line_countdown_irq(Scanline) {
    if (nes_state.irq.enable && --nes_state.irq.count == 0) raise_irq();
}

// A disk game made into a cartridge, with ROM where the disk system has RAM.

void mapper40_w(Offset offset, u8 data) {
    logerror("mapper40_w, offset: %04x, data: %02x\n", offset, data);
    switch (offset & 0x6000) {
    // Assigning the whole structure sets the count and also returns the other interrupt fields to
    // their defaults; a write to the next 8 KiB block then starts the countdown.
    case 0x0000: nes_state.irq = {.count = 37}; break;
    case 0x2000: nes_state.irq.enable = true; break;
    case 0x6000: map_prg_8k(PRG_C000, data); break;
    }
}

void mapper40_reset() {
    nes_state.irq = {};
    // This puts 8 KiB bank 6 at 0x6000. The loop below maps banks 4 to 7, so bank 6 shows at
    // 0xC000 too until the first bank write, which moves only that window.
    map_prg_offset(PRG_6000, 6 * 8_KiB);
    for (int i = 0; i < 4; ++i) map_prg_8k(prg_window(i), 4 + i);
}

// clang-format off
constexpr MmcEntry boards[] = {
    {.number = 16, .name = "Bandai", .write_mid = mapper16_w, .write = mapper16_w, .scanline = cycle_counter_irq},
    {.number = 17, .name = "FFE F8xxx", .write_low = mapper17_l_w, .scanline = mapper4_irq},
    {.number = 18, .name = "Jaleco", .write = mapper18_w, .scanline = mapper18_irq},
    {.number = 19, .name = "Namco 106", .write_low = mapper19_l_w, .write = mapper19_w, .scanline = mapper19_irq},
    {.number = 32, .name = "Irem G-101", .write = mapper32_w},
    {.number = 40, .name = "SMB2j (bootleg)", .reset = mapper40_reset, .write = mapper40_w,
     .scanline = line_countdown_irq},
    {.number = 65, .name = "Irem H3001", .reset = start_with_counter_cleared, .write = mapper65_w,
     .scanline = line_countdown_irq},
};
// clang-format on

} // namespace

constinit const MapperList asic_boards = boards;

} // namespace nes
