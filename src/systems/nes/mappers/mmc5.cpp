// Nintendo's MMC5: four bank sizes for each ROM, RAM in any window, a line interrupt, a multiplier and 1 KB of RAM.
#include "chips/sound/nes_apu.h"
#include "core/memory.h"
#include "systems/nes/mappers/mapper.h"

#include <utility>

namespace nes {
namespace {

constexpr Offset LOW_BASE = 0x4100, INTERNAL_RAM = 0x5C00;
constexpr u8 IN_FRAME = 0x40, IRQ_PENDING = 0x80;
constexpr u8 FIRST_KEY = 0x01, SECOND_KEY = 0x02;

struct Mmc5 {
    // Modes 0 to 3 switch 32, 16, 16 and 8, or 8 KB of program, and 8, 4, 2 or 1 KB of patterns.
    int prg_mode = 3, chr_mode = 0;
    u8 keys = 0; ///< with both, the internal RAM can be written
    u8 irq_status = 0;
    u8 multiplicand = 0, multiplier = 0;
} mmc5;

bool selects_rom(u8 data) { return bit(data, 7); }
std::span<u8> ram_page(u8 data) { return work_ram().subspan(bit(data, 2) ? 32_KiB : 0); }

void map_8k(PrgWindow window, u8 data, const char* where) {
    if (selects_rom(data)) return map_prg_8k(window, data);
    cpu_setbank(window, ram_page(data));
    logerror("\tRAM bank select (8k, %s): %02x\n", where, data & 7);
}

void map_low_16k(u8 data) {
    if (selects_rom(data)) return map_prg_16k(PRG_8000, bits(data, 1, 6));
    cpu_setbank(PRG_8000, ram_page(data));
    cpu_setbank(PRG_A000, ram_page(data), 8_KiB);
    logerror("\tRAM bank select (16k, $8000): %02x\n", data & 7);
}

void write_prg(Offset address, u8 data) {
    const int mode = mmc5.prg_mode;
    logerror("MMC5 $%04x bank select: %02x (mode: %d)\n", address, data, mode);
    switch (address) {
    case 0x5114:
        if (mode != 3) break;
        map_8k(PRG_8000, data, "$8000");
        if (selects_rom(data)) logerror("\tROM bank select (8k, $8000): %02x\n", data & last_prg_8k());
        break;
    case 0x5115:
        if (mode == 1 || mode == 2) map_low_16k(data);
        if (mode == 3) map_8k(PRG_A000, data, "$a000");
        break;
    case 0x5116:
        if (mode >= 2) map_8k(PRG_C000, data, "$c000");
        break;
    case 0x5117:
        if (mode == 0) map_prg_32k(data >> 2);
        if (mode == 1) map_prg_16k(PRG_C000, data >> 1);
        if (mode >= 2) map_prg_8k(PRG_E000, data);
        break;
    }
}

/// A bank is set through the register of its last page.
void map_chr_ending_at(int page, u8 data) {
    const int pages = 8 >> mmc5.chr_mode;
    if ((page + 1) % pages == 0) map_chr(page + 1 - pages, pages, data, pages);
}

/// Eight registers for the sprites, then four for the background; whichever was written last holds for both.
void write_chr(Offset address, u8 data) {
    logerror("MMC5 $%04x vrom select: %02x (mode: %d)\n", address, data, mmc5.chr_mode);
    const int index = address - 0x5120;
    if (index < 8) return map_chr_ending_at(index, data);
    map_chr_ending_at(index - 4, data);
    if (mmc5.chr_mode != 3) map_chr_ending_at(index - 8, data);
}

void write_register(Offset address, u8 data) {
    switch (address) {
    case 0x5100:
        mmc5.prg_mode = data & 3;
        logerror("MMC5 rom bank mode: %02x\n", data);
        break;
    case 0x5101:
        mmc5.chr_mode = data & 3;
        logerror("MMC5 vrom bank mode: %02x\n", data);
        break;
    case 0x5102:
        mmc5.keys = data == 2 ? mmc5.keys | FIRST_KEY : 0;
        logerror("MMC5 vram protect 1: %02x\n", data);
        break;
    case 0x5103:
        mmc5.keys = data == 1 ? mmc5.keys | SECOND_KEY : 0;
        logerror("MMC5 vram protect 2: %02x\n", data);
        break;
    case 0x5104: logerror("MMC5 exram control: %02x\n", data); break;
    case 0x5105:
        for (int table = 0; table < 4; ++table) ppu_mirror_custom(table, bits(data, 2 * table, 2));
        break;
    case 0x5113:
        // The battery keeps the work RAM's first 8 KiB whichever page is shown here, as the battery file is loaded
        // there: saving the page that bit 2 chooses would write another 8 KiB over the game's saves.
        cpu_setbank(PRG_6000, work_ram(), (data & 7) * 8_KiB);
        logerror("MMC5 mid RAM bank select: %02x\n", data & 7);
        break;
    case 0x5203:
        nes_state.irq.count = data;
        logerror("MMC5 irq scanline: %d\n", data);
        break;
    case 0x5204:
        nes_state.irq.enable = bit(data, 7);
        logerror("MMC5 irq enable: %02x\n", data);
        break;
    case 0x5205: mmc5.multiplicand = data; break;
    case 0x5206: mmc5.multiplier = data; break;
    default: logerror("** MMC5 uncaught write, offset: %04x, data: %02x\n", address, data);
    }
}

void mapper5_l_w(Offset offset, u8 data) {
    const Offset address = LOW_BASE + offset;
    if (address >= 0x5000 && address <= 0x5015) return NESPSG_0_w(address & 0x1F, data);
    if (address >= 0x5114 && address <= 0x5117) return write_prg(address, data);
    if (address >= 0x5120 && address <= 0x512B) return write_chr(address, data);
    if (address < INTERNAL_RAM) return write_register(address, data);
    if (mmc5.keys == (FIRST_KEY | SECOND_KEY)) nes_state.board.ram[address - INTERNAL_RAM] = data;
}

u8 mapper5_l_r(Offset offset) {
    const Offset address = LOW_BASE + offset;
    if (address >= INTERNAL_RAM) return nes_state.board.ram[address - INTERNAL_RAM];
    switch (address) {
    case 0x5204: return std::exchange(mmc5.irq_status, mmc5.irq_status & ~IRQ_PENDING);
    case 0x5205: return low_byte(mmc5.multiplicand * mmc5.multiplier);
    case 0x5206: return high_byte(mmc5.multiplicand * mmc5.multiplier);
    default: logerror("** MMC5 uncaught read, offset: %04x\n", address); return 0;
    }
}

void mapper5_w(Offset offset, u8 data) { logerror("MMC5 uncaught high mapper w, %04x: %02x\n", offset, data); }

void mapper5_irq(Scanline line) {
    if (line.number == 0) mmc5.irq_status |= IN_FRAME;
    if (line.number >= PICTURE_HEIGHT) mmc5.irq_status &= ~IN_FRAME;
    if (line.number != nes_state.irq.count) return;
    if (nes_state.irq.enable) raise_irq();
    mmc5.irq_status = 0xFF;
}

/// The multiplier's factors and the interrupt status stay as they were.
void mmc5_reset() {
    mmc5 = {.irq_status = mmc5.irq_status, .multiplicand = mmc5.multiplicand, .multiplier = mmc5.multiplier};
    nes_state.irq = {};
    nes_state.board.mid_ram_enable = false;
    start_last_two();
}

// clang-format off
constexpr MmcEntry boards[] = {
    {.number = 5, .name = "MMC5", .reset = mmc5_reset, .write_low = mapper5_l_w, .read_low = mapper5_l_r,
     .write = mapper5_w, .scanline = mapper5_irq},
};
// clang-format on

} // namespace

constinit const MapperList mmc5_boards = boards;

} // namespace nes
