// Nintendo's MMC1, whose four registers are written through a shift register, one bit at a time.
#include "systems/nes/mappers/mapper.h"

namespace nes {
namespace {

constexpr int REGISTER_BITS = 5;

/// As much program ROM as the chip itself can address. Larger boards choose among such blocks with the top bit of the
/// CHR registers.
constexpr u32 BLOCK_SIZE = 256_KiB;

struct Mmc1 {
    u8 shift = 0;
    int shift_count = 0;

    bool prg_16k = true;
    bool switches_8000 = true; ///< and not 0xC000, in 16 KB mode
    bool chr_4k = false;

    int half_megabytes = 0;    ///< of both ROMs together; a board of 1 MB or more counts as 2
    u8 block_select = 0;       ///< a bit from each CHR register
    bool half_written = false; ///< one of those two
    u32 block = 0;
    std::array<u32, 2> banks{}; ///< of 16 KB, within the block
} mmc1;

bool is_large() { return mmc1.half_megabytes != 0; }
u32 last_bank() { return is_large() ? BLOCK_SIZE / 16_KiB - 1 : last_prg_16k(); }
u32 page_offset(int page) { return mmc1.banks[page / 2] * 16_KiB + page % 2 * 8_KiB; }

void apply_prg() {
    for (int page = 0; page < 4; ++page) map_prg_offset(prg_window(page), mmc1.block * BLOCK_SIZE + page_offset(page));
}

void log_pages() {
    for (int page = 0; page < 4; ++page) logerror("-- page%d: %06x\n", page + 1, page_offset(page));
}

void select_block(u32 block, const char* how) {
    mmc1.block = block;
    apply_prg();
    logerror("MMC1_extended %s select: %02x\n", how, block);
}

/// A 1 MB board waits for both bits.
void select_block_in_pairs(const char* how) {
    if (mmc1.half_written) select_block(mmc1.block_select, how);
    mmc1.half_written = !mmc1.half_written;
}

void write_control(u8 value) {
    mirror_single_first(value);
    mmc1.switches_8000 = bit(value, 2);
    mmc1.prg_16k = bit(value, 3);
    mmc1.chr_4k = bit(value, 4);
    logerror("   MMC1 reg #1 val:%02x\n", value);
    logerror("\t\tBank Size: %s\n", mmc1.prg_16k ? "16k" : "32k");
    logerror("\t\tBank Select: %s\n", mmc1.switches_8000 ? "$8000" : "$C000");
    logerror("\t\tVROM Bankswitch Size Select: %s\n", mmc1.chr_4k ? "4k" : "8k");
    logerror("\t\tMirroring: %d\n", value & 3);
}

void write_chr_0(u8 value) {
    set_bits(mmc1.block_select, 0x01, bit(value, 4));
    if (mmc1.half_megabytes == 2) {
        if (mmc1.chr_4k)
            select_block_in_pairs("1024k bank (reg 1)");
        else
            select_block(bit(value, 4) ? 3 : 0, "1024k bank (no reg)");
    } else if (nes_state.cart.chr_chunks != 0) {
        map_chr(0, mmc1.chr_4k ? 4 : 8, value, 4);
        logerror(mmc1.chr_4k ? "MMC1 4k VROM switch (low): %02x\n" : "MMC1 8k VROM switch: %02x\n", value);
    } else if (mmc1.half_megabytes == 1) {
        select_block(bit(value, 4), "512k bank");
    }
}

void write_chr_1(u8 value) {
    set_bits(mmc1.block_select, 0x02, bit(value, 4));
    if (!mmc1.chr_4k) return;
    if (mmc1.half_megabytes == 2) select_block_in_pairs("1024k bank (reg 2)");
    map_chr_4k(4, value);
    logerror("MMC1 4k VROM switch (high): %02x\n", value);
}

/// A large board always shows the last bank of its block at 0xC000.
void write_prg(u8 value) {
    const u32 bank = value & 0x0F & last_prg_16k();
    if (!mmc1.prg_16k) {
        mmc1.banks = {bank, is_large() ? last_bank() : bank + 1};
        logerror("MMC1 32k bank select: %02x\n", bank);
    } else if (mmc1.switches_8000) {
        mmc1.banks = {bank, last_bank()};
        logerror("MMC1 16k-low bank select: %02x\n", bank);
    } else {
        if (!is_large()) mmc1.banks = {0, bank};
        logerror("MMC1 16k-high bank select: %02x\n", bank);
    }
    apply_prg();
    log_pages();
}

void mapper1_w(Offset offset, u8 data) {
    if (bit(data, 7)) {
        mmc1.shift_count = 0;
        mmc1.prg_16k = mmc1.switches_8000 = true;
        return logerror("=== MMC1 regs reset to default\n");
    }
    mmc1.shift = mmc1.shift >> 1 | bit(data, 0) << (REGISTER_BITS - 1);
    if (++mmc1.shift_count < REGISTER_BITS) return;

    mmc1.shift_count = 0;
    constexpr void (*registers[])(u8) = {write_control, write_chr_0, write_chr_1, write_prg};
    registers[bits(offset, 13, 2)](mmc1.shift);
}

void mmc1_reset() {
    mmc1 = {.half_megabytes = std::min((nes_state.cart.prg_chunks * 16 + nes_state.cart.chr_chunks * 8) / 512, 2)};
    mmc1.banks = {0, last_bank()};
    apply_prg();
    log_pages();
}

constexpr MmcEntry boards[] = {
    {.number = 1, .name = "MMC1", .reset = mmc1_reset, .write = mapper1_w},
};

} // namespace

constinit const MapperList mmc1_boards = boards;

} // namespace nes
