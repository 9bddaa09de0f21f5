// The SAM Coupé's board: four 16 KB sections of the address space paged from RAM and the two ROMs by three
// registers, the line and frame interrupts and their status, the sound chip's registers, the beeper and the floppy
// controller, all behind the Z80's ports.
#include "base/log.h"
#include "chips/disk/wd179x.h"
#include "chips/sound/saa1099.h"
#include "chips/sound/speaker.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "media/basicdsk_device.h"
#include "media/ram.h"
#include "systems/coupe/coupe.h"
#include "video/generic.h"

namespace coupe {

CoupeState coupe_state;

namespace {

CoupeState& state = coupe_state;

constexpr std::size_t ROM1_AT = 0x4000;
constexpr u8 RAM_AT_0 = 0x20, ROM1_AT_C000 = 0x40, FOUR_BIT_MODES = 0x40;
constexpr u8 STAT_LINE = 0x01, STAT_FRAME = 0x08, STAT_IDLE = 0x1F;
constexpr int FRAME_LINE = 193;

u8 last_page() { return u8(dorv_ram.size() / PAGE_SIZE - 1); }

void show_ram(int bank, u8 page) {
    cpu_setbank(bank, dorv_ram, std::size_t(page) * PAGE_SIZE);
    memory_set_bankhandler_r(bank, 0, HandlerNumber(HANDLER_BANK1 + bank - 1));
    memory_set_bankhandler_w(bank, 0, HandlerNumber(HANDLER_BANK1 + bank - 1));
}

void show_rom(int bank, std::size_t offset) {
    cpu_setbank(bank, memory_region(REGION_CPU1), offset);
    memory_set_bankhandler_r(bank, 0, HandlerNumber(HANDLER_BANK1 + bank - 1));
    memory_set_bankhandler_w(bank, 0, HANDLER_ROM);
}

/// A page number beyond the RAM fitted shows nothing: reads give 0 and writes are lost.
void show_page(int bank, unsigned page) {
    if ((page & 0x1F) > last_page()) {
        memory_set_bankhandler_r(bank, 0, HANDLER_NOP);
        memory_set_bankhandler_w(bank, 0, HANDLER_NOP);
        return;
    }
    show_ram(bank, u8(page & last_page()));
}

void update_memory() {
    const u8 last = last_page();
    if (state.LMPR & RAM_AT_0)
        show_page(1, state.LMPR);
    else
        show_rom(1, 0);
    show_page(2, state.LMPR + 1u);
    show_page(3, state.HMPR);
    if (state.LMPR & ROM1_AT_C000)
        show_rom(4, ROM1_AT);
    else
        show_page(4, state.HMPR + 1u);

    const u8 screen_page = u8(last & (state.VMPR & (state.VMPR & FOUR_BIT_MODES ? 0x1E : 0x1F)));
    state.sam_screen = std::span<const u8>(dorv_ram).subspan(std::size_t(screen_page) * PAGE_SIZE);
}

/// The controller's registers by the low two bits, on the side that bit 2 of the port selects.
u8 disk_r(Offset port) {
    wd179x_set_side(port >> 2 & 1);
    return wd179x_r(port & 3);
}

void disk_w(Offset port, u8 data) {
    wd179x_set_side(port >> 2 & 1);
    wd179x_w(port & 3, data);
}

} // namespace

u8 coupe_port_r(Offset port) {
    if (port == 0x01FF) return state.SOUND_ADDR;
    if (port == 0x01F8) return state.HPEN;
    const u8 low = port & 0xFF, rows = port >> 8 & 0xFF;
    if (low >= 0xE0 && low <= 0xE7) return disk_r(port);
    switch (low) {
    case 0xF8: return state.LPEN;
    case 0xF9: return u8((coupe_keyboard_r(rows) & 0xE0) | state.STAT);
    case 0xFA: return state.LMPR;
    case 0xFB: return state.HMPR;
    case 0xFC: return state.VMPR;
    case 0xFE: return u8((coupe_keyboard_r(rows) & 0x1F) | 0xE0);
    case 0xFF: return state.SOUND_REG[state.SOUND_ADDR];
    default: logerror("Read Unsupported Port: %04x\n", port); return 0xFF;
    }
}

void coupe_port_w(Offset port, u8 data) {
    if (port == 0x01FF) {
        state.SOUND_ADDR = data & 0x1F;
        saa1099_control_port_0_w(0, state.SOUND_ADDR);
        return;
    }
    const u8 low = port & 0xFF;
    if (low >= 0xE0 && low <= 0xE7) return disk_w(port, data);
    switch (low) {
    case 0xF8: state.CLUT[port >> 8 & 15] = data & 0x7F; return;
    case 0xF9: state.LINE_INT = data; return;
    case 0xFA: state.LMPR = data; return update_memory();
    case 0xFB: state.HMPR = data; return update_memory();
    case 0xFC: state.VMPR = data; return update_memory();
    case 0xFE: return speaker_level_w(0, data >> 4 & 1);
    case 0xFF:
        saa1099_write_port_0_w(0, data);
        state.SOUND_REG[state.SOUND_ADDR] = data;
        return;
    default: logerror("Write Unsupported Port: %04x,%02x\n", port, data);
    }
}

void coupe_line_interrupt() {
    state.HPEN = state.CURLINE;
    bool interrupted = false;
    if (state.LINE_INT < SCREEN_LINES && state.LINE_INT == state.CURLINE) {
        state.STAT = STAT_IDLE & ~STAT_LINE;
        cpu_set_irq_line(0, 0, PULSE_LINE);
        interrupted = true;
    }
    if (state.CURLINE >= 1 && state.CURLINE <= SCREEN_LINES) coupe_draw_line(state.CURLINE - 1);
    state.CURLINE = u8((state.CURLINE + 1) % LINES_PER_FRAME);
    if (state.CURLINE == FRAME_LINE) {
        if (interrupted)
            state.STAT &= ~STAT_FRAME;
        else
            state.STAT = STAT_IDLE & ~STAT_FRAME;
        cpu_set_irq_line(0, 0, PULSE_LINE);
        interrupted = true;
    }
    if (!interrupted) state.STAT = STAT_IDLE;
}

/// The controller raises no interrupt on this board, and only its first drive is ever selected. A reset sets only the
/// paging, the line interrupt and the status: the colour look-up table and the sound chip's registers keep what was
/// written.
void machine_init_coupe() {
    state = {.CLUT = state.CLUT, .SOUND_ADDR = state.SOUND_ADDR, .SOUND_REG = state.SOUND_REG};
    update_memory();
    wd179x_init(WD_TYPE_177X);
}

/// Once a run, before the first reset.
bool video_start_coupe() {
    state = {};
    return video_start_generic_bitmapped();
}

/// 80 tracks of 10 sectors of 512 bytes on each side, numbered from 1, sides alternating track by track.
bool device_load_coupe_floppy(ImageSlot& drive, FileHandle& file) {
    return basicdsk_load_sectors(drive, file,
                                 {.tracks = 80, .heads = 2, .sectors = 10, .sector_length = 512, .first_sector_id = 1});
}

} // namespace coupe
