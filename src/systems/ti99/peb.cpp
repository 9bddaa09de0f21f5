// The peripheral expansion box as the TI-99/4 and 4A see it: 16 cards at CRU 0x1000-0x1F00, each window access four
// wait states, and the cards' bytes gathered into words odd byte first. The hosts with a byte-wide bus reach the
// cards' bytes themselves, the 99/8 32 cards up to CRU 0x2F00. The 99/4P's box holds 28 cards from CRU 0x400, and a
// card with a 16-bit bus costs it one wait state a word.
#include "systems/ti99/peb.h"

#include "base/bits.h"
#include "base/log.h"
#include "systems/ti99/ti99.h"

#include <array>
#include <bit>

namespace ti99 {
namespace {

constexpr u32 FIRST_BASE = 0x1000, BASE_STEP = 0x100;
constexpr int CARDS = 32, NO_CARD = -1, WINDOW_WAIT = 4;

/// The 99/4P's box: 28 cards from CRU 0x400, of which some have a 16-bit bus.
constexpr u32 WIDE_FIRST_BASE = 0x400;
constexpr int WIDE_CARDS = 28, WIDE_WAIT = 1;

struct WideCard {
    PebCardHandlers bytes;
    PebWordCardHandlers words;
    bool sixteen_bit = false;
};

struct Peb {
    std::array<PebCardHandlers, CARDS> cards{};
    u32 card_mask = 15; ///< the host decodes 16 cards, or the 99/8 32
    int active = NO_CARD;
    u8 ila = 0, ilb = 0;
    u16 latch = 0; ///< the last word read, which completes a byte written
    void (*inta)(bool) = nullptr;
    void (*intb)(bool) = nullptr;
    bool wide = false;
    std::array<WideCard, WIDE_CARDS> wide_cards{};
    u32 enabled = 0; ///< bit i while card i of the 99/4P has its bit 0 set
};

Peb peb;

/// The 99/4P's switches that put a level register in place of the window's data. A machine init leaves them.
struct InterruptLevelSense {
    bool ila = false, ilb = false;
};

InterruptLevelSense sense;

void set_level(u8& levels, void (*callback)(bool), int bit, bool state) {
    const u8 place = u8(0x80 >> (bit & 7));
    if (state) {
        levels |= place;
        if (callback) callback(true);
    } else if (levels & place) {
        levels &= u8(~place);
        if (!levels && callback) callback(false);
    }
}

} // namespace

void peb_init(void (*inta)(bool), void (*intb)(bool), int cards) {
    const u16 latch = peb.latch;
    peb = {.card_mask = u32(cards - 1), .latch = latch, .inta = inta, .intb = intb};
}

void peb_set_card_handlers(u32 cru_base, const PebCardHandlers& card) {
    if (peb.wide) {
        const u32 index = (cru_base - WIDE_FIRST_BASE) / BASE_STEP;
        if (!(cru_base & 0xFF) && cru_base >= WIDE_FIRST_BASE && index < WIDE_CARDS)
            peb.wide_cards[index] = {.bytes = card};
        return;
    }
    if (cru_base & 0xFF || cru_base < FIRST_BASE) return;
    const u32 index = (cru_base - FIRST_BASE) / BASE_STEP;
    if (index <= peb.card_mask) peb.cards[index] = card;
}

void peb_set_ila_bit(int bit, bool state) { set_level(peb.ila, peb.inta, bit, state); }
void peb_set_ilb_bit(int bit, bool state) { set_level(peb.ilb, peb.intb, bit, state); }

u16 peb_cru_r(Offset group, u16) {
    const PebCardHandlers& card = peb.cards[group >> 4 & peb.card_mask];
    return card.cru_read ? card.cru_read(int(group & 15)) : 0;
}

void peb_cru_w(Offset bit, u16 data, u16) {
    const int index = int(bit >> 7 & peb.card_mask), within = int(bit & 127);
    const bool value = data & 1;
    const PebCardHandlers& card = peb.cards[std::size_t(index)];
    if (card.cru_write) card.cru_write(within, value);
    if (within != 0) return;
    if (value)
        peb.active = index;
    else if (peb.active == index)
        peb.active = NO_CARD;
}

u16 peb_r(Offset word, u16) {
    wait_states(WINDOW_WAIT);
    if (peb.active == NO_CARD) return peb.latch = 0;
    const auto read = peb.cards[std::size_t(peb.active)].memory_read;
    if (!read) return peb.latch = 0;
    const u8 low = read(2 * word + 1);
    return peb.latch = u16(read(2 * word) << 8 | low);
}

void peb_w(Offset word, u16 data, u16 mem_mask) {
    wait_states(WINDOW_WAIT);
    if (peb.active == NO_CARD) return;
    const auto write = peb.cards[std::size_t(peb.active)].memory_write;
    if (!write) return;
    const u16 merged = u16((data & ~mem_mask) | (peb.latch & mem_mask));
    write(2 * word + 1, u8(merged));
    write(2 * word, u8(merged >> 8));
}

u8 peb_byte_r(Offset offset) {
    if (peb.active == NO_CARD) return 0;
    const auto read = peb.cards[std::size_t(peb.active)].memory_read;
    return read ? read(offset & 0x1FFF) : 0;
}

void peb_byte_w(Offset offset, u8 data) {
    if (peb.active == NO_CARD) return;
    const auto write = peb.cards[std::size_t(peb.active)].memory_write;
    if (write) write(offset & 0x1FFF, data);
}

// ---- The 99/4P's side.

void peb_set_16bit_mode() { peb.wide = true; }

void peb_set_16bit_card_handlers(u32 cru_base, const PebWordCardHandlers& card) {
    if (!peb.wide || cru_base & 0xFF || cru_base < WIDE_FIRST_BASE) return;
    const u32 index = (cru_base - WIDE_FIRST_BASE) / BASE_STEP;
    if (index < WIDE_CARDS) peb.wide_cards[index] = {.words = card, .sixteen_bit = true};
}

void peb_set_senila(bool state) { sense.ila = state; }
void peb_set_senilb(bool state) { sense.ilb = state; }

u16 peb_4p_cru_r(Offset group, u16) {
    const std::size_t index = group >> 4;
    if (index >= WIDE_CARDS) return 0;
    const WideCard& card = peb.wide_cards[index];
    const auto read = card.sixteen_bit ? card.words.cru_read : card.bytes.cru_read;
    return read ? read(int(group & 15)) : 0;
}

void peb_4p_cru_w(Offset bit, u16 data, u16) {
    const int index = int(bit >> 7), within = int(bit & 127);
    if (index >= WIDE_CARDS) return;
    const bool value = data & 1;
    const WideCard& card = peb.wide_cards[std::size_t(index)];
    const auto write = card.sixteen_bit ? card.words.cru_write : card.bytes.cru_write;
    if (write) write(within, value);
    if (within != 0) return;
    set_bits(peb.enabled, 1u << index, value);
    if (value) {
        peb.active = index;
    } else if (peb.active == index) {
        peb.active = NO_CARD;
        if (peb.enabled) {
            logerror("Extension card error, trying to recover\n");
            peb.active = std::bit_width(peb.enabled) - 1;
        }
    }
}

u16 peb_4p_r(Offset word, u16) {
    const WideCard* card = peb.active == NO_CARD ? nullptr : &peb.wide_cards[std::size_t(peb.active)];
    wait_states(card && card->sixteen_bit ? WIDE_WAIT : WINDOW_WAIT);
    u16 result = 0;
    if (card && card->sixteen_bit && card->words.memory_read) {
        result = card->words.memory_read(word, 0);
    } else if (card && !card->sixteen_bit && card->bytes.memory_read) {
        const u8 low = card->bytes.memory_read(2 * word + 1);
        result = u16(card->bytes.memory_read(2 * word) << 8 | low);
    }
    if (sense.ila || sense.ilb) {
        if (card || (sense.ila && sense.ilb)) logerror("<Scrrrrr>: your computer has just burnt (maybe).\n");
        const u8 level = sense.ila ? peb.ila : peb.ilb;
        result = u16(level << 8 | level);
    }
    return peb.latch = result;
}

void peb_4p_w(Offset word, u16 data, u16 mem_mask) {
    const WideCard* card = peb.active == NO_CARD ? nullptr : &peb.wide_cards[std::size_t(peb.active)];
    wait_states(card && card->sixteen_bit ? WIDE_WAIT : WINDOW_WAIT);
    if (!card) return;
    const u16 merged = u16((data & ~mem_mask) | (peb.latch & mem_mask));
    if (card->sixteen_bit) {
        if (card->words.memory_write) card->words.memory_write(word, merged, 0);
    } else if (card->bytes.memory_write) {
        card->bytes.memory_write(2 * word + 1, u8(merged));
        card->bytes.memory_write(2 * word, u8(merged >> 8));
    }
}

} // namespace ti99
