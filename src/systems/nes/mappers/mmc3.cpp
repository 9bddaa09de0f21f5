// Nintendo's MMC3 and its relatives: banks set through a command and a data register, and a counter of lines.
#include "systems/nes/mappers/mapper.h"

#include <utility>

namespace nes {
namespace {

// Registers, as offsets from 0x8000.
constexpr Offset REGISTER_MASK = 0x7001;
constexpr Offset COMMAND = 0x0000, BANK = 0x0001, MIRRORING = 0x2000, RAM_ENABLE = 0x2001;
constexpr Offset IRQ_COUNT = 0x4000, IRQ_LATCH = 0x4001, IRQ_DISABLE = 0x6000, IRQ_ENABLE = 0x6001;

// The bits of a command that make up `board.mode`.
constexpr u8 SWAP_PRG = 0x40, SWAP_CHR = 0x80;

/// Registers 0 and 1 are for two pages each, 2 to 5 for one.
void map_chr_register(int index, int bank) {
    const int page = (index < 2 ? 2 * index : index + 2) ^ (nes_state.board.mode & SWAP_CHR ? 4 : 0);
    map_chr(page, index < 2 ? 2 : 1, bank, 1);
}

void mmc3_set_chr() {
    for (int index = 0; index < 6; ++index) map_chr_register(index, nes_state.board.chr[index]);
}

void mmc3_set_prg() {
    const bool swapped = nes_state.board.mode & SWAP_PRG;
    map_prg_8k(swapped ? PRG_C000 : PRG_8000, nes_state.board.prg[0]);
    map_prg_8k(PRG_A000, nes_state.board.prg[1]);
    map_prg_8k(swapped ? PRG_8000 : PRG_C000, last_prg_8k() - 1);
}

void write_command(u8 data) {
    nes_state.board.command = data & 7;
    const u8 mode = data & (SWAP_PRG | SWAP_CHR);
    if (std::exchange(nes_state.board.mode, mode) == mode) return;
    mmc3_set_prg();
    mmc3_set_chr();
    logerror("     MMC3 reset banks\n");
}

void write_bank(u8 data) {
    if (nes_state.board.command >= 6) {
        nes_state.board.prg[nes_state.board.command - 6] = data;
        return mmc3_set_prg();
    }
    nes_state.board.chr[nes_state.board.command] = nes_state.board.command < 2 ? data & 0xFE : data;
    mmc3_set_chr();
    logerror("     MMC3 set vram %d: %d\n", nes_state.board.command, data);
}

void write_mirroring(u8 data) { bit(data, 6) ? mirror_single(true) : mirror_horizontally(bit(data, 0)); }

void enable_irq(bool enable, u8 data) {
    nes_state.irq.enable = enable;
    logerror("     MMC3 %s irqs: %02x\n", enable ? "enable" : "disable", data);
}

void mapper4_w(Offset offset, u8 data) {
    switch (offset & REGISTER_MASK) {
    case COMMAND: write_command(data); break;
    case BANK: write_bank(data); break;
    case MIRRORING: write_mirroring(data); break;
    case RAM_ENABLE:
        enable_work_ram(data != 0);
        logerror("     MMC3 mid_ram enable: %02x\n", data);
        break;
    case IRQ_COUNT:
        nes_state.irq.count = data;
        logerror("     MMC3 set irq count: %02x\n", data);
        break;
    case IRQ_LATCH:
        nes_state.irq.count_latch = data;
        logerror("     MMC3 set irq count latch: %02x\n", data);
        break;
    case IRQ_DISABLE:
        nes_state.irq.count = nes_state.irq.count_latch;
        enable_irq(false, data);
        break;
    case IRQ_ENABLE: enable_irq(true, data); break;
    default: logerror("mapper4_w uncaught: %04x value: %02x\n", offset + 0x8000, data);
    }
}

/// Only its mirroring differs from the MMC3's. The documented copy of the MMC3's handler leaves out the log lines of
/// the command and the CHR bank writes; here the other registers are the MMC3's own, and log as the MMC3's do, so that
/// the log tells this board's bank changes as it tells the MMC3's.
void mapper118_w(Offset offset, u8 data) {
    if ((offset & REGISTER_MASK) != MIRRORING) return mapper4_w(offset, data);
    logerror("     mapper 118 mirroring: %02x\n", data);
    if (!bit(data, 1)) mirror_single(false);
}

void mmc3_reset() {
    nes_state.irq = {};
    nes_state.board.prg = {0xFE, 0xFF};
    nes_state.board.command = nes_state.board.mode = 0;
    start_last_twice();
}

// Tengen's version has more commands, and each is good for one bank write.

constexpr u8 TENGEN_SPENT = 16;

void tengen_command(u8 data) {
    if (bit(data, 4)) {
        map_chr_1k(1, 0);
        map_chr_1k(3, 0);
    }
    if ((data ^ nes_state.board.mode) & SWAP_PRG) map_prg_8k(data & SWAP_PRG ? PRG_8000 : PRG_C000, last_prg_8k() - 1);
    nes_state.board.command = data & 0x0F;
    nes_state.board.mode = data & (SWAP_PRG | SWAP_CHR);
}

void tengen_bank(u8 data) {
    const bool swapped = nes_state.board.mode & SWAP_PRG;
    switch (const int command = std::exchange(nes_state.board.command, TENGEN_SPENT)) {
    case 6: map_prg_8k(swapped ? PRG_A000 : PRG_8000, data); break;
    case 7: map_prg_8k(swapped ? PRG_C000 : PRG_A000, data); break;
    case 8: map_chr_1k(1, data); break;
    case 9: map_chr_1k(3, data); break;
    case 15: map_prg_8k(swapped ? PRG_8000 : PRG_C000, data); break;
    default:
        if (command < 6) map_chr_register(command, data);
    }
}

void mapper64_w(Offset offset, u8 data) {
    switch (offset & REGISTER_MASK) {
    case COMMAND: tengen_command(data); break;
    case BANK: tengen_bank(data); break;
    case MIRRORING: write_mirroring(data); break;
    case IRQ_COUNT:
        nes_state.irq.count = data;
        logerror("     MMC3 copy/set irq latch: %02x\n", data);
        break;
    case IRQ_LATCH:
        nes_state.irq.count_latch = data;
        logerror("     MMC3 set latch: %02x\n", data);
        break;
    case IRQ_DISABLE: enable_irq(false, data); break;
    case IRQ_ENABLE: enable_irq(true, data); break;
    default: logerror("Mapper 64 addr: %04x value: %02x\n", offset + 0x8000, data);
    }
}

void mapper64_m_w(Offset offset, u8 data) { logerror("mapper64_m_w, offset: %04x, data: %02x\n", offset, data); }

// clang-format off
constexpr MmcEntry boards[] = {
    {.number = 4, .name = "MMC3", .reset = mmc3_reset, .write = mapper4_w, .scanline = mapper4_irq},
    {.number = 64, .name = "Tengen", .reset = start_last_twice, .write_mid = mapper64_m_w, .write = mapper64_w,
     .scanline = mapper4_irq},
    // Starts as a board without a power-up state of its own does, with the first and the last 16 KiB: with no program
    // in place, it would have nothing to start.
    {.number = 88, .name = "Namco 118", .write = mapper4_w, .scanline = mapper4_irq},
    {.number = 118, .name = "MMC3?", .reset = mmc3_reset, .write = mapper118_w, .scanline = mapper4_irq},
};
// clang-format on

} // namespace

constinit const MapperList mmc3_boards = boards;

/// It counts the fetches for the next line, so the line before the picture counts and the picture's last does not.
void mapper4_irq(Scanline line) {
    const bool fetches = line.rendering && (line.number < PICTURE_HEIGHT - 1 || line.is_last);
    if (!fetches || !nes_state.irq.enable) return;
    if (nes_state.irq.count == 0) {
        nes_state.irq.count = nes_state.irq.count_latch;
        raise_irq();
    }
    --nes_state.irq.count;
}

} // namespace nes
