// The IDE card at CRU 0x1000. Its SRAM fills the window in 8 KiB pages; while CRU bit 1 matches the card's switch,
// the window's first 256 bytes are its registers instead: the clock's extended RAM, the clock's ports, and the IDE
// task file, whose 16-bit data the TI reaches a byte at a time, odd byte first.
#include "systems/ti99/ide.h"

#include "base/bits.h"
#include "chips/disk/ide.h"
#include "chips/io/rtc65271.h"
#include "core/regions.h"
#include "media/harddisk.h"
#include "systems/ti99/peb.h"
#include "systems/ti99/ti99.h"

namespace ti99 {
namespace {

constexpr u32 CARD_BASE = 0x1000, SRAM_SIZE = 512_KiB, CLOCK_RAM_SIZE = 4_KiB, PAGE = 8_KiB;
constexpr int SWITCH = 1;
constexpr Offset REGISTERS_END = 0x100, LOWER_HALF = 0x1000;
enum CruFlag : u8 { LATCH_PAGE = 0x04, PAGE_LOWER_HALF = 0x08, WRITE_PROTECT = 0x20, RESET_IDE = 0x80 };

struct IdeCard {
    int page = 0;
    int register_select = 0;
    u8 flags = 0;
    u8 read_latch = 0, write_latch = 0;
    bool interrupt = false;
};

IdeCard card;

void ide_interrupt(bool state) { card.interrupt = state; }

constexpr IdeConnection connection = ide_connection<ide_interrupt>;

std::span<u8> sram() { return memory_region(CARD_REGION).subspan(IDE_SRAM, SRAM_SIZE); }

bool registers_visible(Offset offset) { return offset < REGISTERS_END && card.register_select == SWITCH; }

u8& sram_byte(Offset offset) {
    const bool paged = offset >= LOWER_HALF || (card.flags & PAGE_LOWER_HALF);
    return sram()[paged ? card.page * PAGE + offset : offset];
}

void cru_w(int bit, bool value) {
    const int b = bit & 7;
    if (b == 0) return;
    if (b == 1) {
        card.register_select = value;
        return;
    }
    set_bits(card.flags, u8(1 << b), value);
    if (b == 7 && value) ide_controller_reset(0);
}

u8 cru_r(int) { return u8((card.flags & 0xFC) | SWITCH << 1 | (card.interrupt ? 0 : 1)); }

u8 memory_r(Offset offset) {
    if (!registers_visible(offset)) return sram_byte(offset);
    const bool control_block = (offset >> 5 & 3) == 3;
    switch (offset >> 5 & 3) {
    case 0: return offset < 0x80 ? rtc65271_r(true, offset & 0x1F) : rtc65271_r(true, 0x20);
    case 1: return rtc65271_r(false, offset & 0x10 ? 1 : 0);
    default:
        if (!(offset & 1)) return card.read_latch;
        if (offset & 0x10) {
            card.read_latch = 0;
            return 0;
        }
        const u16 value = ide_bus_0_r(control_block, offset >> 1 & 7);
        card.read_latch = u8(value >> 8);
        return u8(value);
    }
}

void memory_w(Offset offset, u8 data) {
    if (card.flags & LATCH_PAGE) card.page = int(offset >> 1 & 63);
    if (registers_visible(offset)) {
        const bool control_block = (offset >> 5 & 3) == 3;
        switch (offset >> 5 & 3) {
        case 0:
            if (offset < 0x80)
                rtc65271_w(true, offset & 0x1F, data);
            else
                rtc65271_w(true, 0x20, data);
            return;
        case 1: return rtc65271_w(false, offset & 0x10 ? 1 : 0, data);
        default:
            if (offset & 1)
                card.write_latch = data;
            else
                ide_bus_0_w(control_block, offset >> 1 & 7, u16(data << 8 | card.write_latch));
            return;
        }
    }
    if (!(card.flags & WRITE_PROTECT)) sram_byte(offset) = data;
}

} // namespace

void ti99_ide_init() {
    rtc65271_init(memory_region(CARD_REGION).subspan(IDE_CLOCK_RAM, CLOCK_RAM_SIZE));
    peb_set_card_handlers(CARD_BASE,
                          {.cru_read = cru_r, .cru_write = cru_w, .memory_read = memory_r, .memory_write = memory_w});
    ide_hd_machine_init(connection);
    // The page, the register select and the CRU flags start again, and so do the data latches, which the card kept:
    // they hold half of a word in passage, and a reset ends every transfer.
    card = {.interrupt = card.interrupt};
}

void ide_disk_init(ImageSlot&) { ide_hd_init(connection); }
bool ide_disk_load(ImageSlot& image) { return ide_hd_load(image, connection); }
void ide_disk_unload(ImageSlot& image) { ide_hd_unload(image, connection); }

} // namespace ti99
