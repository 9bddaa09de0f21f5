// Cartridges of many games. Most latch the address of a write, not its data.
#include "systems/nes/mappers/mapper.h"

namespace nes {
namespace {

// The CPU takes its reset address from the top of the upper 16 KB, so bank 0 must stand there too
// for its own game to start.
void start_first_twice() { map_prg_16k_twice(0); }

/// A game of 32 KB, or one of 16 KB that lies in one half of such a bank.
void map_game(int bank, bool is_small, bool upper_half) {
    // 32 KB bank n is made of the 16 KB banks 2n and 2n + 1: bank 5 with its upper half chosen is
    // 16 KB bank 11. A 32 KB game ignores upper_half.
    is_small ? map_prg_16k_twice(2 * bank + upper_half) : map_prg_32k(bank);
}

void mapper15_w(Offset offset, u8 data) {
    if (offset > 3) return;
    // For each of the four registers, the 8 KB that the windows show, counted from the start of the 16 KB bank.
    constexpr int KEPT = -1;
    // KEPT leaves a window as earlier writes set it, so registers 1 and 3 move only the upper 16
    // KB.
    constexpr int layouts[4][4] = {{0, 1, 2, 3}, {KEPT, KEPT, 0, 1}, {0, 0, 0, 0}, {KEPT, KEPT, 0, 1}};
    const int bank = data & last_prg_16k(), swap_halves = bit(data, 7);
    for (int window = 0; window < 4; ++window) {
        const int page = layouts[offset][window];
        // The exclusive or swaps neighbouring pages: with bit 7 set, 0, 1, 2, 3 becomes 1, 0, 3,
        // 2.
        if (page != KEPT) map_prg_offset(prg_window(window), (2 * bank + (page ^ swap_halves)) * 8_KiB);
    }
    if (offset == 0 || offset == 3) mirror_horizontally(bit(data, 6));
}

void mapper41_m_w(Offset offset, u8 data) {
    logerror("mapper41_m_w, offset: %04x, data: %02x\n", offset, data);
    nes_state.board.mode = low_byte(offset);
    mirror_horizontally(bit(offset, 5));
    map_prg_32k(offset & 7);
}

void mapper41_w(Offset offset, u8 data) {
    logerror("mapper41_w, offset: %04x, data: %02x\n", offset, data);
    // The mode that mapper41_m_w stored must have bit 2 set, which means 32 KB bank 4 to 7, or the
    // write does nothing. Mode 0x1C and data 1 give CHR bank 13.
    if (bit(nes_state.board.mode, 2)) map_chr_8k(bits(nes_state.board.mode, 3, 2) << 2 | (data & 3));
}

void mapper225_w(Offset offset, u8 data) {
    logerror("mapper225_w, offset: %04x, data: %02x\n", offset, data);
    map_chr_8k(offset & 0x3F);
    map_game(bits(offset, 7, 5), bit(offset, 12), bit(offset, 6));
    mirror_horizontally(bit(offset, 13));
}

void mapper226_w(Offset offset, u8 data) {
    logerror("mapper226_w, offset: %04x, data: %02x\n", offset, data);
    // Both registers are decoded again at each write, so the one not written counts with its old
    // value. With 0x2B in the even one and 1 in the odd one, bank 21 is small and in the upper
    // half: 16 KB bank 43, twice.
    nes_state.board.prg[offset & 1] = data;
    const int even = nes_state.board.prg[0], odd = nes_state.board.prg[1];
    mirror_horizontally(bit(even, 6));
    map_game(bit(odd, 0) << 4 | bits(even, 1, 4), bit(even, 5), bit(even, 0));
}

void mapper227_w(Offset offset, u8 data) {
    logerror("mapper227_w, offset: %04x, data: %02x\n", offset, data);
    const int bank = bit(offset, 8) << 4 | bits(offset, 3, 4);
    const bool is_small = !bit(offset, 0), upper_half = bit(offset, 2);
    map_game(bank, is_small, upper_half);
    // This has to follow map_game, which sets the whole 32 KB; only the upper 16 KB are replaced
    // here.
    if (!bit(offset, 7)) {
        const int chosen = is_small ? 2 * bank + upper_half : bank;
        map_prg_16k(PRG_C000, chosen / 4 + (bit(offset, 9) ? 7 : 0));
    }
    mirror_horizontally(bit(offset, 1));
}

void mapper228_w(Offset offset, u8 data) {
    logerror("mapper228_w, offset: %04x, data: %02x\n", offset, data);
    constexpr int first_bank_of_chip[4] = {0x00, 0x10, 0x00, 0x20}; // the third socket is empty
    // Offset 0x1900 selects the last socket and bank 2 of its chip, which is 32 KB bank 0x22.
    map_game(first_bank_of_chip[bits(offset, 11, 2)] + bits(offset, 7, 4), bit(offset, 5), bit(offset, 6));
    mirror_horizontally(bit(offset, 13));
    map_chr_8k((offset & 0x0F) << 2 | (data & 3));
}

void mapper229_w(Offset offset, u8 data) {
    logerror("mapper229_w, offset: %04x, data: %02x\n", offset, data);
    mirror_horizontally(bit(offset, 5));
    const int bank = bits(offset, 1, 4);
    // Bank 0 is shown as 32 KB whatever bit 0 says; offset 0x0B gives bank 5, and so 16 KB bank 11
    // twice.
    map_game(bank, bank != 0, bit(offset, 0));
    map_chr_8k(bank != 0 ? offset : 0);
}

constexpr MmcEntry boards[] = {
    {.number = 15, .name = "100-in-1", .reset = start_first_32k, .write = mapper15_w},
    {.number = 41, .name = "Caltron 6-in-1", .reset = start_first_32k, .write_mid = mapper41_m_w, .write = mapper41_w},
    {.number = 225, .name = "72-in-1 bootleg", .reset = start_first_twice, .write = mapper225_w},
    {.number = 226, .name = "76-in-1 bootleg", .reset = start_first_twice, .write = mapper226_w},
    {.number = 227, .name = "1200-in-1 bootleg", .reset = start_first_twice, .write = mapper227_w},
    {.number = 228, .name = "Action 52", .write = mapper228_w},
    {.number = 229, .name = "31-in-1", .reset = start_first_twice, .write = mapper229_w},
};

} // namespace

constinit const MapperList multicart_boards = boards;

} // namespace nes
