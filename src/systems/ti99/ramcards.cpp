// The memory expansions behind 0x2000-0x3FFF and 0xA000-0xFFFF: the 32 KiB card, the Super AMS with its sixteen 4 KiB
// page registers, the Foundation and look-alike cards with one bank register, and the EVPC's firmware and palette
// registers. Every access through them costs four wait states.
#include "base/bits.h"
#include "base/log.h"
#include "core/memory.h"
#include "core/regions.h"
#include "systems/ti99/peb.h"
#include "systems/ti99/ti99.h"

#include <array>

namespace ti99 {
namespace {

// Serves the CPU's two RAM areas out of the one memory that xram() returns. ram_card_install()
// clears the card state and installs four handlers for the chosen type; each charges its wait
// states, turns its word offset into a word index and ends in word_at() or merge_word(). CRU and
// register writes change only the state in `cards`, which the next access reads, so switching a
// page never reinstalls a handler. The EVPC stands apart: evpc_install() hooks up its paged
// firmware and a palette port that steps through colors one component at a time.
constexpr int CARD_WAIT = 4;
constexpr u32 LOW_START = 0x2000, LOW_END = 0x3FFF, HIGH_START = 0xA000, HIGH_END = 0xFFFF;
constexpr u32 LOW_WORDS = 0x1000; ///< 0x2000-0x3FFF, after which 0xA000 follows in the 32 KiB card's memory
constexpr u32 XRAM_WORDS = XRAM_SIZE / 2;

struct RamCards {
    // The Super AMS: each page register holds a word index.
    std::array<u32, 16> sams_page{};
    // While this is false the page registers can still be read and written, but addresses ignore
    // them.
    bool sams_mapping = false;
    // The Foundation and look-alike cards.
    u32 bank_offset = 0, bank_mask = 0;
};

struct Evpc {
    // 0-7, the 8 KiB page of the firmware that shows in the card's window.
    u8 dsr_page = 0;
    bool ram_enable = false;
};

/// Kept over a reset, as the card's registers are.
struct EvpcPalette {
    std::array<std::array<u8, 3>, 256> colors{};
    // The indexes wrap from 255 to 0 by their type, so they always fit the 256 colors.
    u8 read_index = 0, write_index = 0, mask = 0;
    bool read_mode = false;
    // 0-2, shared by reading and writing; either address write sets it back to 0.
    int component = 0;
};

RamCards cards;
Evpc evpc;
EvpcPalette palette;

u16 word_at(u32 index) { return load_le<u16>(&xram()[2 * (index % XRAM_WORDS)]); }
// Reads, merges and stores the whole word, so that a byte access leaves the other half as it was.
void merge_word(u32 index, u16 data, u16 mem_mask) {
    u8* place = &xram()[2 * (index % XRAM_WORDS)];
    u16 word = load_le<u16>(place);
    combine_data(word, data, mem_mask);
    store_le<u16>(place, word);
}

// ---- The 32 KiB card: its two areas lie one after the other.

template <u32 first> u16 ti32_r(Offset i, u16) {
    wait_states(CARD_WAIT);
    return word_at(first + i);
}
template <u32 first> void ti32_w(Offset i, u16 data, u16 mem_mask) {
    wait_states(CARD_WAIT);
    merge_word(first + i, data, mem_mask);
}

// ---- The Super AMS.

/// The word index that CPU address `address` reaches.
u32 sams_index(u32 address) {
    if (!cards.sams_mapping) return address / 2;
    // A page is 0x800 words. With 0x12 written to register 10 the entry is 0x9000, and address
    // 0xA004 reaches word 0x9000 + 2.
    return cards.sams_page[address >> 12] + (address / 2 & 0x7FF);
}

// The offset counts words from the area's start; the CPU address is rebuilt because its top four
// bits choose the page register.
template <u32 start> u16 sams_r(Offset i, u16) {
    wait_states(CARD_WAIT);
    return word_at(sams_index(start + 2 * i));
}
template <u32 start> void sams_w(Offset i, u16 data, u16 mem_mask) {
    wait_states(CARD_WAIT);
    merge_word(sams_index(start + 2 * i), data, mem_mask);
}

void sams_cru_w(int bit, bool value) {
    if (bit == 1) cards.sams_mapping = value;
}
// Both bytes of a word reach the same register, and the sixteen repeat every 32 bytes.
u8 sams_register_r(Offset offset) { return u8(cards.sams_page[offset >> 1 & 15] >> 11); }
// Page 255 gives 0x7F800, whose last word, 0x7FFFF, is also the last of the 1 MiB.
void sams_register_w(Offset offset, u8 data) { cards.sams_page[offset >> 1 & 15] = u32(data) << 11; }

// ---- The Foundation and look-alike cards.

template <u32 first> u16 bank_r(Offset i, u16) {
    wait_states(CARD_WAIT);
    return word_at(cards.bank_offset + first + i);
}
template <u32 first> void bank_w(Offset i, u16 data, u16 mem_mask) {
    wait_states(CARD_WAIT);
    merge_word(cards.bank_offset + first + i, data, mem_mask);
}

u8 bank_cru_r(int) { return u8(cards.bank_offset >> 14); }
void bank_cru_w(int bit, bool value) {
    const int b = bit & 7;
    if (b == 0) return;
    // CRU bits 1-7 land on bits 14-20 of the word index, so bit 1 moves the bank by 0x4000 words,
    // or 32 KiB.
    set_bits(cards.bank_offset, 1u << (b + 13), value);
    // Drops the bits beyond the card's size, so a larger bank number wraps within its memory.
    cards.bank_offset &= cards.bank_mask;
}

void install(ReadHandler16 low_r, WriteHandler16 low_w, ReadHandler16 high_r, WriteHandler16 high_w) {
    install_mem_read16_handler(0, LOW_START, LOW_END, low_r);
    install_mem_write16_handler(0, LOW_START, LOW_END, low_w);
    install_mem_read16_handler(0, HIGH_START, HIGH_END, high_r);
    install_mem_write16_handler(0, HIGH_START, HIGH_END, high_w);
}

// ---- The EVPC.

constexpr Offset EVPC_PALETTE = 0x1FF0, EVPC_RAM = 0x1F00, EVPC_RAM_END = 0x1FEF;

// The page bits are not in CRU order: bits 1, 5 and 4 weigh 1, 2 and 4. With bits 1 and 4 set,
// page 5 shows.
void evpc_cru_w(int bit, bool value) {
    switch (bit) {
    case 1: set_bits(evpc.dsr_page, 1, value); break;
    case 3: evpc.ram_enable = value; break;
    case 4: set_bits(evpc.dsr_page, 4, value); break;
    case 5: set_bits(evpc.dsr_page, 2, value); break;
    default: break;
    }
}

// Returning to 0 is the sign by which callers know that a color is complete and step their index.
void advance_component() {
    if (++palette.component < 3) return;
    palette.component = 0;
}

u8 evpc_r(Offset offset) {
    const std::span<const u8> dsr = memory_region(CARD_REGION);
    const auto dsr_byte = [&] {
        const std::size_t at = EVPC_DSR + evpc.dsr_page * 0x2000u + offset;
        return at < dsr.size() ? dsr[at] : u8(0);
    };
    if (offset < EVPC_RAM) return dsr_byte();
    // With the RAM enabled this stretch reads 0 instead of the firmware beneath it.
    if (offset <= EVPC_RAM_END) return evpc.ram_enable ? 0 : dsr_byte();
    const Offset reg = offset - EVPC_PALETTE;
    logerror("palette read, offset=%d\n", int(reg));
    switch (reg) {
    case 0: logerror("EVPC palette address read\n"); return palette.write_index;
    case 2: {
        logerror("EVPC palette color read\n");
        // After an address write for writing, a color read gives 0 and moves nothing.
        if (!palette.read_mode) return 0;
        const u8 value = palette.colors[palette.read_index][std::size_t(palette.component)];
        advance_component();
        if (palette.component == 0) ++palette.read_index;
        return value;
    }
    case 4: logerror("EVPC palette mask read\n"); return palette.mask;
    case 6: logerror("EVPC palette status read\n"); return palette.read_mode ? 0 : 3;
    default: return 0;
    }
}

void evpc_w(Offset offset, u8 data) {
    if (offset < EVPC_PALETTE) return;
    const Offset reg = offset - EVPC_PALETTE;
    // The card's own line put its newline before the data, which then ran into the next line; it ends the line here.
    logerror("palette write, offset=%d, data=%d\n", int(reg), data);
    switch (reg) {
    case 8:
        logerror("EVPC palette address write (for write access)\n");
        // A new address drops a color left half written and starts at its first component.
        palette.write_index = data;
        palette.component = 0;
        palette.read_mode = false;
        break;
    case 10:
        logerror("EVPC palette color write\n");
        if (palette.read_mode) break;
        palette.colors[palette.write_index][std::size_t(palette.component)] = data;
        advance_component();
        if (palette.component == 0) ++palette.write_index;
        break;
    case 12:
        logerror("EVPC palette mask write\n");
        palette.mask = data;
        break;
    case 14:
        logerror("EVPC palette address write (for read access)\n");
        palette.read_index = data;
        palette.component = 0;
        palette.read_mode = true;
        break;
    default: break;
    }
}

} // namespace

std::span<u8> xram() { return memory_region(REGION_CPU1).subspan(XRAM_START, XRAM_SIZE); }

void ram_card_install(int type) {
    // Clears the mapping, pages and bank, so every card starts from its power-on state.
    cards = {};
    switch (type) {
    case RAM_TI32: install(ti32_r<0>, ti32_w<0>, ti32_r<LOW_WORDS>, ti32_w<LOW_WORDS>); break;
    case RAM_SAMS:
        // Each register starts on its own page, register 10 at 0x5000 for 0xA000, so turning the
        // mapping on changes nothing until a register is written.
        for (u32 r = 0; r < 16; ++r) cards.sams_page[r] = r * 0x800;
        peb_set_card_handlers(
            0x1E00, {.cru_write = sams_cru_w, .memory_read = sams_register_r, .memory_write = sams_register_w});
        install(sams_r<LOW_START>, sams_w<LOW_START>, sams_r<HIGH_START>, sams_w<HIGH_START>);
        break;
    case RAM_FOUNDATION128:
    case RAM_FOUNDATION512:
    case RAM_MYARC128:
    case RAM_MYARC512: {
        const bool large = type == RAM_FOUNDATION512 || type == RAM_MYARC512;
        // In words: bits 14-15 give four banks of 32 KiB, bits 14-17 sixteen.
        cards.bank_mask = large ? 0x3C000 : 0xC000;
        const PebCardHandlers bank = {.cru_read = bank_cru_r, .cru_write = bank_cru_w};
        // These types answer at two CRU bases, and both drive the same bank register.
        if (type == RAM_MYARC128 || type == RAM_MYARC512) {
            peb_set_card_handlers(0x1000, bank);
            peb_set_card_handlers(0x1900, bank);
        } else {
            peb_set_card_handlers(0x1E00, bank);
        }
        install(bank_r<0>, bank_w<0>, bank_r<LOW_WORDS>, bank_w<LOW_WORDS>);
        break;
    }
    // Other types install nothing here.
    default: break;
    }
}

// Clears the firmware page and the RAM switch but leaves the palette as it stands.
void evpc_install() {
    evpc = {};
    peb_set_card_handlers(0x1400, {.cru_read = [](int) { return u8(0); },
                                   .cru_write = evpc_cru_w,
                                   .memory_read = evpc_r,
                                   .memory_write = evpc_w});
}

} // namespace ti99
