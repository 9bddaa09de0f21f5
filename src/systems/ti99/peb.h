// The peripheral expansion box: cards of 128 CRU bits each, of which the one whose bit 0 was last set pages its
// firmware and registers into 0x4000-0x5FFF, and two interrupt lines shared through the level registers ILA and ILB.
#pragma once

#include "base/types.h"

namespace ti99 {

/// What a card gives the box. Each routine may be null.
struct PebCardHandlers {
    u8 (*cru_read)(int group) = nullptr;              ///< group 0-15 of the card, its lowest bit in bit 0
    void (*cru_write)(int bit, bool value) = nullptr; ///< bit 0-127 of the card
    u8 (*memory_read)(Offset offset) = nullptr;       ///< a byte of the window, 0-0x1FFF
    void (*memory_write)(Offset offset, u8 data) = nullptr;
};

/// What a card with a 16-bit bus gives the 99/4P's box: its window's words, with the bus's mask.
struct PebWordCardHandlers {
    u8 (*cru_read)(int group) = nullptr;
    void (*cru_write)(int bit, bool value) = nullptr;
    u16 (*memory_read)(Offset word, u16 mem_mask) = nullptr;
    void (*memory_write)(Offset word, u16 data, u16 mem_mask) = nullptr;
};

/// At every machine init, before the cards register. The callbacks receive the INTA and INTB lines; either may be null.
/// The host decodes 16 cards, or 32.
void peb_init(void (*inta)(bool state), void (*intb)(bool state), int cards = 16);

/// A card at a CRU base as programs write it in R12 (twice the bit address): 0x1000-0x1F00, or up to 0x2F00 with 32
/// cards, low byte 0. A card at a base already taken replaces it; other bases are ignored.
void peb_set_card_handlers(u32 cru_base, const PebCardHandlers& card);

/// A card's request on level bit n (0-7) of INTA or INTB. Raising calls the line's callback every time; dropping only
/// once no level is left.
void peb_set_ila_bit(int bit, bool state);
void peb_set_ilb_bit(int bit, bool state);

// The console's side: CRU groups and bits counted from the box's base, and the window's words.
u16 peb_cru_r(Offset group, u16 mem_mask);
void peb_cru_w(Offset bit, u16 data, u16 mem_mask);
u16 peb_r(Offset word, u16 mem_mask);
void peb_w(Offset word, u16 data, u16 mem_mask);

// The hosts with a byte-wide bus reach the active card's bytes one at a time; 0 without a card. Their handlers charge
// their own wait states.
u8 peb_byte_r(Offset offset);
void peb_byte_w(Offset offset, u8 data);

// The 99/4P's box. After peb_init, the mode of 28 cards at CRU 0x400-0x1F00, in which peb_set_card_handlers puts
// an 8-bit card too; a card of 16 bits registers with the second call.
void peb_set_16bit_mode();
void peb_set_16bit_card_handlers(u32 cru_base, const PebWordCardHandlers& card);
/// While set, a read of the window gives ILA (or ILB) in both bytes in place of a card's data.
void peb_set_senila(bool state);
void peb_set_senilb(bool state);
// The 99/4P's side: CRU counted from bit 0x200 (R12 0x400).
u16 peb_4p_cru_r(Offset group, u16 mem_mask);
void peb_4p_cru_w(Offset bit, u16 data, u16 mem_mask);
u16 peb_4p_r(Offset word, u16 mem_mask);
void peb_4p_w(Offset word, u16 data, u16 mem_mask);

} // namespace ti99
