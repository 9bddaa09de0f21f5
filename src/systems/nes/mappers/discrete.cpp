// The boards whose mapper is a latch or two of standard logic, and those without any.
#include "systems/nes/mappers/mapper.h"

namespace nes {
namespace {

/// The board has pattern RAM: a cartridge that says it has pattern ROM is taken to have none from its start on, though
/// the picture processor keeps the ROM that it was given.
void mapper2_reset() {
    // The change is made in the shared cartridge record, so it lasts until another cartridge
    // replaces that record.
    nes_state.cart.chr_chunks = 0;
    start_first_and_last();
}

// The address is ignored: the whole range from 0x8000 up acts as one register, and the byte is the
// bank number. Only the lower 16 KiB moves.
void mapper2_w(Offset, u8 data) { map_prg_16k(PRG_8000, data); }
void mapper3_w(Offset, u8 data) { map_chr_8k(data); }

void mapper7_reset() {
    // The machine sets the mirroring from the cartridge record before it resets the mapper, so
    // this choice overrides it. It matches what mapper7_w selects when bit 4 is clear.
    mirror_single(false);
    start_first_and_last();
}

void mapper7_w(Offset, u8 data) {
    mirror_single(bit(data, 4));
    // The byte is passed on whole, so the mirroring bit is also part of the number that
    // map_prg_32k receives.
    map_prg_32k(data);
}

// One byte holds both banks, pattern in the low three bits and program above: 0x1A selects pattern
// bank 2 and program bank 3.
void mapper8_w(Offset, u8 data) {
    logerror("* Mapper 8 switch, vrom: %02x, rom: %02x\n", data & 7, data >> 3);
    map_chr_8k(data & 7);
    map_prg_16k(PRG_8000, data >> 3);
}

// The pattern bank is in the high half here: 0x52 selects pattern bank 5 and 32 KiB program bank
// 2.
void mapper11_w(Offset, u8 data) {
    logerror("* Mapper 11 switch, data: %02x\n", data);
    map_chr_8k(data >> 4);
    map_prg_32k(data & 0x0F);
}

void mapper34_m_w(Offset offset, u8 data) {
    logerror("mapper34_m_w, offset: %04x, data: %02x\n", offset, data);
    // The registers are the last three bytes below 0x8000; a write elsewhere in this window is
    // only logged.
    switch (0x6000 + offset) {
    case 0x7FFD: map_prg_32k(data); break;
    case 0x7FFE: map_chr_4k(0, data); break;
    // The first argument counts 1 KiB slots, so 4 is the upper half of the pattern space.
    case 0x7FFF: map_chr_4k(4, data); break;
    }
}

// A write anywhere from 0x8000 up sets the same 32 KiB bank as the register at 0x7FFD, and the
// later write wins.
void mapper34_w(Offset offset, u8 data) {
    logerror("Mapper 34 w, offset: %04x, data: %02x\n", offset, data);
    map_prg_32k(data);
}

// Two bits go to each bank: 0x21 selects program bank 2 and pattern bank 1. The remaining bits
// have no effect.
void mapper66_w(Offset offset, u8 data) {
    logerror("* Mapper 66 switch, offset %04x, data: %02x\n", offset, data);
    map_prg_32k(bits(data, 4, 2));
    map_chr_8k(data & 3);
}

// Bit 7 does double duty, as the top bit of the program bank and as the mirroring choice: 0x95
// selects program bank 9, pattern bank 5 and mirror_single(true).
void mapper70_w(Offset offset, u8 data) {
    logerror("mapper70_w offset %04x, data: %02x\n", offset, data);
    map_prg_16k(PRG_8000, data >> 4);
    map_chr_8k(data & 0x0F);
    mirror_single(bit(data, 7));
}

// Any address in this window switches the lower 16 KiB, with the byte as bank number.
void mapper71_m_w(Offset offset, u8 data) {
    logerror("mapper71_m_w offset: %04x, data: %02x\n", offset, data);
    map_prg_16k(PRG_8000, data);
}

void mapper71_w(Offset offset, u8 data) {
    logerror("mapper71_w offset: %04x, data: %02x\n", offset, data);
    // Only the upper half of the range, from 0xC000, holds the register; writes from 0x8000 to
    // 0xBFFF change nothing.
    if (offset >= 0x4000) map_prg_16k(PRG_8000, data);
}

void mapper72_w(Offset offset, u8 data) { logerror("mapper72_w, offset %04x, data: %02x\n", offset, data); }
void mapper77_w(Offset offset, u8 data) { logerror("mapper77_w, offset: %04x, data: %02x\n", offset, data); }

// The halves are the other way round from mapper70_w: 0x35 selects pattern bank 3 and program bank
// 5.
void mapper78_w(Offset offset, u8 data) {
    logerror("mapper78_w, offset: %04x, data: %02x\n", offset, data);
    map_chr_8k(data >> 4);
    map_prg_16k(PRG_8000, data & 0x0F);
}

void mapper79_l_w(Offset offset, u8 data) {
    logerror("mapper79_l_w: %04x:%02x\n", offset, data);
    // Offsets start at 0x4100, so bit 8 is inverted against the full address: offset 0 is 0x4100
    // and is accepted, while offset 0x100 is 0x4200 and is ignored.
    if (bit(offset, 8)) return;
    map_chr_8k(data & 7);
    // One bit chooses between two 32 KiB banks: 0x0D selects program bank 1 and, above, pattern
    // bank 5.
    map_prg_32k(bit(data, 3));
}

void mapper79_w(Offset offset, u8 data) { logerror("mapper79_w, offset: %04x, data: %02x\n", offset, data); }

void mapper86_w(Offset offset, u8 data) {
    logerror("mapper86_w, offset: %04x, data: %02x\n", offset, data);
    if (offset == 0x7541) map_prg_16k(PRG_8000, data >> 4);
}

void mapper87_m_w(Offset offset, u8 data) {
    logerror("mapper87_m_w %04x:%02x\n", offset, data);
    // Bit 0 is dropped, so 0x02 selects bank 1.
    map_chr_8k(data >> 1);
}

void mapper91_reset() {
    // This replaces the mirroring taken from the cartridge record, as the mapper is reset after
    // that is applied; mapper91_m_w has no register to change it.
    mirror_horizontally(false);
    start_last_twice();
}

void mapper91_m_w(Offset offset, u8 data) {
    logerror("mapper91_m_w, offset: %04x, data: %02x\n", offset, data);
    // The lower 4 KiB of the window takes pattern banks and the upper 4 KiB program banks. Offset
    // 2 fills slots 4 and 5; offset 0x1001 switches the second 8 KiB window. The last two program
    // windows stay as the reset left them.
    if (offset < 0x1000)
        map_chr_2k(2 * (offset & 3), data);
    else
        map_prg_8k(prg_window(offset & 1), data);
}

void mapper93_m_w(Offset offset, u8 data) {
    logerror("mapper93_m_w %04x:%02x\n", offset, data);
    map_prg_16k(PRG_8000, data);
}

void mapper93_w(Offset offset, u8 data) { logerror("mapper93_w %04x:%02x\n", offset, data); }

void mapper94_w(Offset offset, u8 data) {
    logerror("mapper94_w %04x:%02x\n", offset, data);
    // The low two bits do not count: 0x14 selects bank 5.
    map_prg_16k(PRG_8000, data >> 2);
}

void mapper95_w(Offset offset, u8 data) {
    logerror("mapper95_w %04x:%02x\n", offset, data);
    // Bit 0 is dropped from the bank number, so 0x06 selects 8 KiB bank 3.
    if (offset == 1) map_prg_8k(PRG_A000, data >> 1);
}

// This works like mapper87_m_w, but the byte is the bank number unshifted.
void mapper101_m_w(Offset offset, u8 data) {
    logerror("mapper101_m_w %04x:%02x\n", offset, data);
    map_chr_8k(data);
}

void mapper101_w(Offset offset, u8 data) { logerror("mapper101_w %04x:%02x\n", offset, data); }

void mapper231_w(Offset offset, u8 data) {
    logerror("mapper231_w, offset: %04x, data: %02x\n", offset, data);
    // Bit 7 becomes bit 2 of the bank number, above the low two bits. For 0x95 that is 4 + 1,
    // program bank 5, while bits 4 to 6 give pattern bank 1.
    map_prg_32k(bit(data, 7) << 2 | (data & 3));
    map_chr_8k(bits(data, 4, 3));
}

// clang-format off
constexpr MmcEntry boards[] = {
    {.number = 0, .name = "No Mapper", .reset = start_first_32k},
    {.number = 2, .name = "74161/32 ROM sw", .reset = mapper2_reset, .write = mapper2_w},
    {.number = 3, .name = "74161/32 VROM sw", .reset = start_first_32k, .write = mapper3_w},
    {.number = 7, .name = "ROM Switch", .reset = mapper7_reset, .write = mapper7_w},
    {.number = 8, .name = "FFE F3xxxx", .reset = start_first_32k, .write = mapper8_w},
    {.number = 11, .name = "Color Dreams Mapper", .write = mapper11_w},
    {.number = 34, .name = "Nina-1", .reset = start_first_32k, .write_mid = mapper34_m_w, .write = mapper34_w},
    {.number = 66, .name = "74161/32 Jaleco", .reset = start_first_32k, .write = mapper66_w},
    {.number = 70, .name = "74161/32 Bandai", .reset = start_last_two, .write = mapper70_w},
    {.number = 71, .name = "Camerica", .reset = start_with_counter_cleared, .write_mid = mapper71_m_w, .write = mapper71_w},
    {.number = 72, .name = "74161/32 Jaleco", .reset = start_with_counter_cleared, .write = mapper72_w},
    {.number = 77, .name = "74161/32 ?", .reset = start_with_counter_cleared, .write = mapper77_w},
    {.number = 78, .name = "74161/32 Irem", .reset = start_with_counter_cleared, .write = mapper78_w},
    {.number = 79, .name = "Nina-3 (AVE)", .reset = start_first_32k, .write_low = mapper79_l_w,
     .write_mid = mapper79_w, .write = mapper79_w},
    // A board without a power-up state of its own starts with the first and the last 16 KiB, as one that is not known
    // does, where it would have no program in place to start.
    {.number = 84, .name = "Pasofami"},
    {.number = 86, .name = "?", .write = mapper86_w},
    {.number = 87, .name = "74161/32 VROM sw-a", .write_mid = mapper87_m_w},
    {.number = 91, .name = "HK-SF3 (bootleg)", .reset = mapper91_reset, .write_mid = mapper91_m_w},
    {.number = 93, .name = "Sunsoft LS161", .write_mid = mapper93_m_w, .write = mapper93_w},
    {.number = 94, .name = "Capcom LS161", .write = mapper94_w},
    {.number = 95, .name = "Namco ??", .write = mapper95_w},
    {.number = 96, .name = "??"},
    {.number = 97, .name = "??", .reset = start_last_two},
    {.number = 101, .name = "?? LS161", .write_mid = mapper101_m_w, .write = mapper101_w},
    {.number = 231, .name = "Nina-7 (AVE)", .reset = start_last_two, .write = mapper231_w},
};
// clang-format on

} // namespace

// With constinit the compiler rejects an initializer that would have to run at start-up, so the
// list is ready before any dynamic initialization.
constinit const MapperList discrete_boards = boards;

} // namespace nes
