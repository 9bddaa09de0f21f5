// The HSGPL card. Four flash chips of 512 KiB hold GROM bases 0-31, the cartridge-space banks of bases 0-15 and the
// card's own firmware; 128 KiB of RAM serve bases 32-33 and 64 KiB bases 48-49 and the cartridge space of 32-33.
// The GROM address counts over all 64 KiB of a base and nothing is prefetched.
#include "systems/ti99/hsgpl.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/io/at29c040a.h"
#include "core/autosave.h"
#include "core/handlers.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/regions.h"
#include "files/file.h"
#include "systems/ti99/peb.h"
#include "systems/ti99/ti99.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

namespace ti99 {
namespace {

/// Where the card's memories lie in its region. Chip 3 comes first, as in the card's file.
constexpr u32 GROM_RAM = 0x200000, CARTRIDGE_RAM = 0x220000;
constexpr u32 CRU_BASE = 0x1B00;
constexpr std::array<int, 4> FILE_ORDER = {3, 0, 1, 2};
constexpr std::size_t CARD_FILE_SIZE = 1 + FILE_ORDER.size() * AT29C040A_FILE_SIZE;

/// The card's CRU bits.
enum CruBit : u16 {
    CRU_GROM_RAM = 1 << 1,       ///< bases 0-1 read and write the GROM RAM
    CRU_DSR_PAGE = 0x3F << 3,    ///< one of 64 pages of 8 KiB of chip 3
    CRU_TAKEOVER = 1 << 9,       ///< the card answers the GROM port and the cartridge space
    CRU_WRITE = 1 << 10,         ///< GROMs and the cartridge space may be written
    CRU_BANKS = 1 << 14,         ///< the cartridge space switches banks, and 0x6C00-0x6FFD may be written
    CRU_CARTRIDGE_RAM = 1 << 15, ///< the cartridge space of bases 0-1 is RAM
};
constexpr Offset BANK_REGISTER = 0x7FF, WINDOW_FIRST = 0x600, WINDOW_LAST = 0x7FE;

struct Hsgpl {
    u16 address = 0;
    bool raddr_lsb = false, waddr_lsb = false;
    int port = 0; ///< the GROM base of the last access, 0-255
    u32 bank = 0; ///< of the cartridge space, 0-3
    u16 cru = 0;
    bool file_refused = false;  ///< a damaged file is never written over
    bool write_refused = false; ///< the file could not be written, which is told once
};

Hsgpl card;

std::span<u8> region() { return memory_region(HSGPL_REGION); }

u32 chip_area(int chip) { return chip == 3 ? 0 : u32(chip + 1) * AT29C040A_SIZE; }

/// Memory-card files share one folder, so the card's file is named after the running system as well.
std::string card_file() { return std::string(Machine->driver->name) + "_hsgpl"; }

bool reads_grom_ram(int port) { return port < 2 && (card.cru & CRU_GROM_RAM); }

u8 store_r(int port, u16 address) {
    if (reads_grom_ram(port)) return region()[GROM_RAM + (u32(port) << 16) + address];
    if (port < 32) return at29c040a_r(port >> 3, (u32(port & 7) << 16) + address);
    if (port < 34) return region()[GROM_RAM + (u32(port - 32) << 16) + address];
    if (port == 48 || port == 49) return region()[CARTRIDGE_RAM + address];
    logerror("unknown GPL port\n");
    return 0;
}

void store_w(int port, u16 address, u8 data) {
    if (reads_grom_ram(port))
        region()[GROM_RAM + (u32(port) << 16) + address] = data;
    else if (port < 32)
        at29c040a_w(port >> 3, (u32(port & 7) << 16) + address, data);
    else if (port < 34)
        region()[GROM_RAM + (u32(port - 32) << 16) + address] = data;
    else if (port == 48 || port == 49)
        region()[CARTRIDGE_RAM + address] = data;
    else
        logerror("unknown GPL port\n");
}

void data_accessed() {
    ++card.address;
    card.raddr_lsb = card.waddr_lsb = false;
}

/// Where word i of the cartridge space lies in its store, the word's high byte at the odd offset.
u32 cartridge_offset(Offset i) { return u32(card.port) * 0x8000 + card.bank * 0x2000 + 2 * u32(i & 0xFFF); }

bool cartridge_in_ram() { return card.port < 2 && (card.cru & CRU_CARTRIDGE_RAM); }

u16 ram_word(u32 offset) {
    const u32 at = CARTRIDGE_RAM + (offset & 0xFFFE);
    return u16(region()[at + 1] << 8 | region()[at]);
}

void store_ram_word(u32 offset, u16 data, u16 mem_mask) {
    const u32 at = CARTRIDGE_RAM + (offset & 0xFFFE);
    u16 word = u16(region()[at + 1] << 8 | region()[at]);
    combine_data(word, data, mem_mask);
    region()[at + 1] = u8(word >> 8);
    region()[at] = u8(word);
}

void cru_w(int bit, bool value) {
    const int b = bit & 15;
    set_bits(card.cru, u16(1 << b), value);
    if (b == 9) ti99_state.hsgpl_crdena = value;
}

u8 dsr_r(Offset offset) { return at29c040a_r(3, ((u32(card.cru) << 10) & 0x7E000) + (offset & 0x1FFF)); }

/// A file that is damaged or of another size changes nothing, and is kept as it is. Its size and version bytes show
/// whether it is whole, before the chips' contents are read straight into place. The card would load the chips up to
/// the first bad one, keep those, and write its memory over the file when the flash changed; a damaged file is left
/// for its owner, since that write would lose the rest of it.
void load_card_file() {
    const FilePtr file = kalp_fopen(Machine->driver->name, card_file(), FT_MEMCARD);
    if (!file) return;
    const auto version_at = [&](u64 at) {
        u8 version = 0xFF;
        return kalp_fread_at(*file, at, {&version, 1}) ? version : 0xFF;
    };
    bool whole = kalp_fsize(*file) == CARD_FILE_SIZE && version_at(0) == 0;
    for (std::size_t k = 0; whole && k < FILE_ORDER.size(); ++k) whole = version_at(1 + k * AT29C040A_FILE_SIZE) == 0;
    if (!whole) {
        card.file_refused = true;
        logerror("hsgpl: the card's file %s is damaged and is left alone\n", card_file().c_str());
        usrintf_showmessage("The HSGPL card's file is damaged: it is not used and will not be written");
        return;
    }
    kalp_fseek(*file, 1);
    for (const int chip : FILE_ORDER) at29c040a_file_load(chip, *file);
}

} // namespace

void ti99_hsgpl_init() {
    card = {};
    ti99_state.hsgpl_crdena = false;
    if (region().size() < HSGPL_REGION_SIZE) return;
    ti99_state.hsgpl_crdena = true; // the card takes over at power-up
    for (int chip = 0; chip < 4; ++chip) at29c040a_init(chip, region().subspan(chip_area(chip), AT29C040A_SIZE));
    peb_set_card_handlers(CRU_BASE, {.cru_write = cru_w, .memory_read = dsr_r});
    load_card_file();
    // The four chips, below the RAM.
    autosave_watch({.contents = [](int) -> std::span<const u8> { return region().first(GROM_RAM); },
                    .save = [](int) { ti99_hsgpl_stop(); }});
}

void ti99_hsgpl_stop() {
    if (region().size() < HSGPL_REGION_SIZE || card.file_refused) return;
    bool changed = false;
    for (int chip = 0; chip < 4; ++chip) changed |= at29c040a_dirty(chip);
    if (!changed) return;
    // Each chip goes from its memory into the file, with no copy of the two megabytes between.
    FilePtr file = kalp_fopen(Machine->driver->name, card_file(), FT_MEMCARD, FileMode::WRITE);
    if (file) {
        constexpr std::array<u8, 1> VERSION = {0};
        kalp_fwrite(*file, VERSION);
        for (const int chip : FILE_ORDER) at29c040a_file_save(chip, *file);
    }
    if (!kalp_fcommit(std::move(file)) && !std::exchange(card.write_refused, true))
        std::fprintf(stderr, "warning: the HSGPL card's file %s could not be written\n", card_file().c_str());
}

u16 ti99_hsgpl_gpl_r(Offset i, u16) {
    card.port = int((i & 0x1FE) >> 1);
    if (i & 1) {
        card.waddr_lsb = false;
        const u16 next = u16(card.address + 1);
        card.raddr_lsb = !card.raddr_lsb;
        return card.raddr_lsb ? u16(next & 0xFF00) : u16(next << 8);
    }
    const u8 value = store_r(card.port, card.address);
    data_accessed();
    return u16(value << 8);
}

void ti99_hsgpl_gpl_w(Offset i, u16 data, u16) {
    card.port = int((i & 0x1FE) >> 1);
    const u8 byte = u8(data >> 8);
    if (i & 1) {
        card.raddr_lsb = false;
        if (!card.waddr_lsb)
            card.address = u16(byte << 8 | (card.address & 0xFF));
        else
            card.address = u16((card.address & 0xFF00) | byte);
        card.waddr_lsb = !card.waddr_lsb;
        return;
    }
    if (card.cru & CRU_WRITE) store_w(card.port, card.address, byte);
    data_accessed();
}

u16 ti99_hsgpl_rom6_r(Offset i, u16) {
    const u32 at = cartridge_offset(i);
    if (cartridge_in_ram()) return ram_word(at);
    if (card.port < 16) {
        const u8 high = at29c040a_r(3, at + 1);
        return u16(high << 8 | at29c040a_r(3, at));
    }
    if (card.port == 32 || card.port == 33) return ram_word(at - 0x100000);
    logerror("unknown >6000 port\n");
    return 0;
}

void ti99_hsgpl_rom6_w(Offset i, u16 data, u16 mem_mask) {
    i &= 0xFFF;
    if ((card.cru & CRU_BANKS) && i == BANK_REGISTER && accessing_msb(mem_mask)) {
        card.bank = data & 3;
        return;
    }
    const bool window = (card.cru & CRU_BANKS) && i >= WINDOW_FIRST && i <= WINDOW_LAST;
    if (!(card.cru & CRU_WRITE) && !window) return;
    const u32 at = cartridge_offset(i);
    if (cartridge_in_ram())
        store_ram_word(at, data, mem_mask);
    else if (card.port == 32 || card.port == 33)
        store_ram_word(at - 0x100000, data, mem_mask);
    else if (card.port >= 16)
        logerror("unknown >6000 port\n");
    // Flash is not written through the cartridge space.
}

} // namespace ti99
