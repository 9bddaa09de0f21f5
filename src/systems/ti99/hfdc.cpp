// The HFDC card at CRU 0x1100. The window shows 4 KiB of the DSR, the controller's two ports at 0x0FD0-0x0FD6, the
// clock at 0x0FE0-0x0FFE, a fixed 1 KiB of the buffer RAM at 0x1000 and three pages of it chosen by CRU bits 9-23.
// The controller's interrupt reaches the program only as CRU bit 0; the card never holds the processor.
#include "systems/ti99/hfdc.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/disk/smc92x4.h"
#include "chips/io/mm58274c.h"
#include "core/regions.h"
#include "core/timer.h"
#include "systems/ti99/floppy.h"
#include "systems/ti99/peb.h"
#include "systems/ti99/ti99.h"

#include <array>

namespace ti99 {
namespace {

constexpr u32 CARD_BASE = 0x1100, BUFFER_SIZE = 32_KiB, DSR_SIZE = 16_KiB;
constexpr double MOTOR_TIME = 4.23;
constexpr int FIRST_PAGE_BIT = 9, LAST_PAGE_BIT = 23, PAGE_BITS = 5;

struct Hfdc {
    u32 rom_page = 0;
    std::array<u32, 3> ram_page{}; ///< byte offsets into the buffer RAM
    bool cru_select = false;
    bool interrupt = false;
    bool motor = false, last_strobe = false;
    Timer motor_timer = {};
};

Hfdc hfdc;

std::span<u8> buffer() { return memory_region(CARD_REGION).subspan(HFDC_RAM, BUFFER_SIZE); }

/// A drive's unit: hard disks by their code, floppy drives by a single drive bit.
int select_unit(int type, int code, int drive_bits) {
    if (type == 1) return code - 1;
    if (type == 2 || type == 3) {
        switch (drive_bits) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        default: return -1;
        }
    }
    return -1;
}

void motor_strobe(bool value) {
    if (value && !hfdc.last_strobe) {
        hfdc.motor = true;
        timer_adjust(hfdc.motor_timer, MOTOR_TIME);
    }
    hfdc.last_strobe = value;
}

void cru_w(int bit, bool value) {
    switch (bit) {
    case 1:
        if (value) smc92x4_reset();
        logerror("CRU sel %d\n", int(hfdc.cru_select));
        return;
    case 2: return motor_strobe(value);
    case 3: return set_bits(hfdc.rom_page, 0x2000, value);
    case 4:
        set_bits(hfdc.rom_page, 0x1000, value);
        hfdc.cru_select = value;
        logerror("CRU sel %d\n", int(value));
        return;
    default: break;
    }
    if (bit < FIRST_PAGE_BIT || bit > LAST_PAGE_BIT) return;
    const int n = bit - FIRST_PAGE_BIT;
    set_bits(hfdc.ram_page[std::size_t(n / PAGE_BITS)], 1u << (10 + n % PAGE_BITS), value);
}

/// With CRU bit 4 set the drive-type switches: 80-track drives read 0.
u8 cru_r(int group) {
    if (group != 0) return 0;
    if (hfdc.cru_select) return 0;
    return u8(hfdc.interrupt | hfdc.last_strobe << 1);
}

u8 memory_r(Offset offset) {
    if (offset < 0x0FC0) return memory_region(CARD_REGION)[HFDC_DSR + (hfdc.rom_page + offset) % DSR_SIZE];
    if (offset < 0x0FD0) return 0;
    if (offset < 0x0FE0) {
        if (offset >= 0x0FD8) logerror("hfdc9234 read %d\n", int(offset));
        if (offset == 0x0FD0) return smc92x4_r(0);
        if (offset == 0x0FD4) return smc92x4_r(1);
        return 0;
    }
    if (offset < 0x1000) return offset & 1 ? 0 : u8(mm58274c_r(1, (offset - 0x0FE0) / 2));
    if (offset < 0x1400) return buffer()[0x1000 + offset];
    return buffer()[(hfdc.ram_page[(offset - 0x1400) >> 10] + (offset & 0x3FF)) % BUFFER_SIZE];
}

void memory_w(Offset offset, u8 data) {
    if (offset < 0x0FD0) return;
    if (offset < 0x0FE0) {
        if (offset >= 0x0FD8) logerror("hfdc9234 write %d %d\n", int(offset), data);
        if (offset == 0x0FD2) smc92x4_w(0, data);
        if (offset == 0x0FD6) smc92x4_w(1, data);
        return;
    }
    if (offset < 0x1000) {
        if (!(offset & 1)) mm58274c_w(1, (offset - 0x0FE0) / 2, data);
        return;
    }
    if (offset < 0x1400) {
        buffer()[0x1000 + offset] = data;
        return;
    }
    buffer()[(hfdc.ram_page[(offset - 0x1400) >> 10] + (offset & 0x3FF)) % BUFFER_SIZE] = data;
}

} // namespace

/// CRU bit 4 is both a ROM page bit and the select of the drive-type switches, and the card's start clears both,
/// where its own start cleared the page and left the select, which would then read the switches in place of the
/// status under a page that says otherwise.
void ti99_hfdc_init() {
    hfdc = {.motor_timer = timer_alloc([](int) { hfdc.motor = false; })};
    peb_set_card_handlers(CARD_BASE,
                          {.cru_read = cru_r, .cru_write = cru_w, .memory_read = memory_r, .memory_write = memory_w});
    smc92x4_init({
        .select = select_unit,
        .dma_read = [](u32 address) { return buffer()[address & 0x7FFF]; },
        .dma_write = [](u32 address, u8 data) { buffer()[address & 0x7FFF] = data; },
        .interrupt = [](bool state) { hfdc.interrupt = state; },
    });
    mm58274c_init(1, 1);
    floppy_set_80_track(true);
}

} // namespace ti99
