// The BBC Micro's board: the paged ROMs and the B+'s shadow, private and sideways RAM; the system VIA with its slow
// data bus, the addressable latch, the keyboard and the sound chip; the user VIA with the printer port; the analogue
// converter; and the two disc controllers behind the NMI.
#include "base/bits.h"
#include "base/log.h"
#include "chips/disk/i8271.h"
#include "chips/disk/wd179x.h"
#include "chips/io/via6522.h"
#include "chips/sound/sn76496.h"
#include "chips/video/crtc6845_clocked.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/m6502/m6502.h"
#include "input/ports.h"
#include "media/basicdsk_device.h"
#include "systems/bbc/bbc.h"
#include "systems/bbc/upd7002.h"

#include <array>

namespace bbc {
namespace {

constexpr Offset MODEL_A_RAM = 0x4000;
constexpr Offset PRIVATE_RAM = 0x8000, SHADOW_WINDOW = 0x3000, PAGE_TOP = 0x3000;
constexpr int KEYBOARD_COLUMNS = 10;

/// The addressable latch's bits.
enum Latch {
    SOUND_WRITE = 0, ///< active low
    SPEECH_READ = 1,
    SPEECH_WRITE = 2,
    KEYBOARD_ENABLE = 3, ///< 1: the keyboard scans itself; 0: it answers on the slow bus
    SCREEN_C0 = 4,
    SCREEN_C1 = 5,
    CAPS_LOCK_LED = 6,
    SHIFT_LOCK_LED = 7,
};

/// The sideways RAM of the B+ 128K stands in pages 0, 1, 12 and 13.
constexpr std::array<bool, 16> SIDEWAYS_RAM = {true,  true,  false, false, false, false, false, false,
                                               false, false, false, false, true,  true,  false, false};

struct Board {
    u8 slow_bus = 0;
    std::array<bool, 8> latch{};
    int column = 0; ///< of the keyboard, shared by the scan and the answer
    bool system_irq = false, user_irq = false;
    u8 printer_porta = 0, printer_ca2 = 0;
    int previous_disc_nmi = 0;
    u8 drive_control = 0;
    u8 wd1770_requests = 0; ///< bit 0 data request, bit 1 interrupt request
};

Board board;

/// The B+'s paging, which a reset leaves as it was.
struct Paging {
    bool paged_ram = false, shadow = false;
    int rom_bank = 0;
};

Paging paging;

std::span<u8> ram() { return memory_region(REGION_CPU1); }
std::span<u8> user() { return memory_region(REGION_USER1); }

void update_irq() {
    cpu_set_irq_line(0, M6502_IRQ_LINE, board.system_irq || board.user_irq ? ASSERT_LINE : CLEAR_LINE);
}

void pulse_nmi() { cpu_set_irq_line(0, IRQ_LINE_NMI, PULSE_LINE); }

// ---- The keyboard.

u8 column_keys(int column) { return column < KEYBOARD_COLUMNS ? u8(readinputport(column)) : 0xFF; }

/// A key's answer: bit 7 tells whether the key of row bits 6-4 and column bits 3-0 is down. CA2 says whether any key
/// of that column outside row 0 is.
u8 bbc_keyboard_answer(u8 query) {
    const int column = query & 15, row = (query >> 4) & 7;
    const u8 keys = column_keys(column);
    board.column = column;
    via_set_input_ca2(0, (keys | 1) != 0xFF);
    return bit(keys, row) ? query & 0x7F : (query & 0x7F) | 0x80;
}

// ---- The system VIA.

u8 system_in_a(Offset) { return board.slow_bus; }
u8 system_in_b(Offset) { return u8(readinputport(FIRE_PORT) | 0xCF); }

void system_out_a(Offset, u8 data) {
    board.slow_bus = data;
    if (!board.latch[SOUND_WRITE]) SN76496_0_w(0, data);
    if (!board.latch[KEYBOARD_ENABLE]) board.slow_bus = bbc_keyboard_answer(board.slow_bus);
}

/// Bits 0-2 choose a bit of the addressable latch and bit 3 is its new value.
void system_out_b(Offset, u8 data) {
    const int number = data & 7;
    const bool value = bit(data, 3);
    if (board.latch[std::size_t(number)] == value) return;
    board.latch[std::size_t(number)] = value;
    switch (number) {
    case SOUND_WRITE:
        if (!value) SN76496_0_w(0, board.slow_bus);
        break;
    case SPEECH_READ:
        if (!value) board.slow_bus = 0xFF;
        break;
    case KEYBOARD_ENABLE:
        if (!value) board.slow_bus = bbc_keyboard_answer(board.slow_bus);
        break;
    case SCREEN_C0:
    case SCREEN_C1: setscreenstart(board.latch[SCREEN_C0], board.latch[SCREEN_C1]); break;
    default: break;
    }
}

void system_irq(bool level) {
    board.system_irq = level;
    update_irq();
}

constexpr Via6522Interface system_via = {
    .in_a_func = system_in_a,
    .in_b_func = system_in_b,
    .out_a_func = system_out_a,
    .out_b_func = system_out_b,
    .irq_func = system_irq,
};

// ---- The user VIA and the printer port, whose strobe is only logged.

u8 user_in(Offset) { return 0xFF; }
void user_out_a(Offset, u8 data) { board.printer_porta = data; }

void user_out_ca2(Offset, u8 data) {
    const u8 level = data & 1;
    if (board.printer_ca2 == 0 && level == 1) logerror("print character $%02X\n", board.printer_porta);
    board.printer_ca2 = level;
    via_set_input_ca1(1, level);
}

void user_irq(bool level) {
    board.user_irq = level;
    update_irq();
}

constexpr Via6522Interface user_via = {
    .in_a_func = user_in,
    .in_b_func = user_in,
    .out_a_func = user_out_a,
    .out_ca2_func = user_out_ca2,
    .irq_func = user_irq,
};

// ---- The analogue converter, which digitises the two joysticks.

int analogue_input(int channel) {
    if (channel < 0 || channel > 3) return 0;
    return (255 - (readinputport(FIRST_AXIS_PORT + channel) & 0xFF)) << 8;
}

void analogue_eoc(int level) { via_set_input_cb1(0, level != 0); }

constexpr Upd7002Interface analogue = {.get_analogue_input = analogue_input, .eoc = analogue_eoc};

// ---- The discs: both controllers pulse the NMI at each rising edge of their request.

void i8271_interrupt(int state) {
    if (state != board.previous_disc_nmi && state != 0) pulse_nmi();
    board.previous_disc_nmi = state;
}

constexpr I8271Interface disc_8271 = {.interrupt = i8271_interrupt};

enum Wd1770Request : u8 { DATA_REQUEST = 0x01, INTERRUPT_REQUEST = 0x02 };
constexpr u8 NMI_DISABLE = 0x10;

void wd1770_event(Wd179xEvent event) {
    switch (event) {
    case WD179X_IRQ_CLR: board.wd1770_requests &= ~INTERRUPT_REQUEST; break;
    case WD179X_IRQ_SET: board.wd1770_requests |= INTERRUPT_REQUEST; break;
    case WD179X_DRQ_CLR: board.wd1770_requests &= ~DATA_REQUEST; break;
    case WD179X_DRQ_SET: board.wd1770_requests |= DATA_REQUEST; break;
    }
    const int level = board.wd1770_requests && !(board.drive_control & NMI_DISABLE) ? 1 : 0;
    if (level != board.previous_disc_nmi && level == 1) pulse_nmi();
    board.previous_disc_nmi = level;
}

/// Bits 1-0 choose the drive (2 the second, anything else the first), bit 2 the side, bit 3 single density.
void wd1770_drive_control(u8 data) {
    board.drive_control = data;
    wd179x_set_drive((data & 3) == 2 ? 1 : 0);
    wd179x_set_side(bit(data, 2));
    wd179x_set_density(data & 0x08 ? DENSITY_FM_HI : DENSITY_MFM_LO);
}

// ---- Paging.

void select_page(int page) { cpu_setbank(3, user(), Offset(page) * PAGE_SIZE); }

/// The B+'s VDU driver, in the OS between 0xC000 and 0xDFFF or in paged RAM between 0xA000 and 0xAFFF, sees the
/// shadow screen.
bool bbcbp_vdu_driver_active() {
    const u32 pc = activecpu_get_pc();
    return (pc >= 0xC000 && pc <= 0xDFFF) || (paging.paged_ram && pc >= 0xA000 && pc <= 0xAFFF);
}

Offset bp1_address(Offset offset) {
    return (paging.shadow && bbcbp_vdu_driver_active() ? 0xB000 : SHADOW_WINDOW) + offset;
}

void set_common_banks(Offset os) {
    cpu_setbank(2, user(), os);
    cpu_setbank(6, user(), os + 0x3F00);
    select_page(0);
}

void set_up_vias(bool user_via_fitted) {
    via_config(0, system_via);
    via_set_clock(0, 1'000'000);
    if (user_via_fitted) {
        via_config(1, user_via);
        via_set_clock(1, 1'000'000);
    }
    via_reset();
    // The slow bus, the keyboard's column and the printer's lines keep their values over a reset. The VIAs' reset
    // drops their interrupt outputs without calling the board, which would otherwise go on holding the processor's
    // line for them: their levels start again here.
    board.system_irq = board.user_irq = false;
    update_irq();
    board.latch.fill(true);
}

/// The drive control register keeps what was written. The controller's reset ends its requests without an event,
/// so they start again here too, where the board would go on seeing one that no longer is and never raise an NMI.
void set_up_wd1770() {
    board.previous_disc_nmi = 1;
    board.wd1770_requests = 0;
    wd179x_init(WD_TYPE_177X, wd1770_event);
    wd179x_reset();
}

} // namespace

u8 nop_00_r(Offset) { return 0x00; }
u8 nop_fe_r(Offset) { return 0xFE; }
u8 nop_ff_r(Offset) { return 0xFF; }

u8 system_via_r(Offset offset) { return via_0_r(offset); }
void system_via_w(Offset offset, u8 data) { via_0_w(offset, data); }
u8 user_via_r(Offset offset) { return via_1_r(offset); }
void user_via_w(Offset offset, u8 data) { via_1_w(offset, data); }

// ---- Memory.

void memory_w(Offset offset, u8 data) {
    ram()[offset] = data;
    video_ram_written(offset);
}

/// The Model A's 16 KB show again at 0x4000.
void memory_a_mirror_w(Offset offset, u8 data) { memory_w(offset & (MODEL_A_RAM - 1), data); }

u8 memorybp1_r(Offset offset) { return ram()[bp1_address(offset)]; }

void memorybp1_w(Offset offset, u8 data) {
    const Offset address = bp1_address(offset);
    ram()[address] = data;
    video_ram_written(address);
}

/// The private RAM, which the screen shows where its addresses fall below 0x3000 with the shadow on.
void memorybp3_w(Offset offset, u8 data) {
    if (paging.paged_ram) memory_w(PRIVATE_RAM + offset, data);
}

void memorybp3_128_w(Offset offset, u8 data) {
    if (paging.paged_ram)
        memory_w(PRIVATE_RAM + offset, data);
    else if (SIDEWAYS_RAM[std::size_t(paging.rom_bank)])
        user()[Offset(paging.rom_bank) * PAGE_SIZE + offset] = data;
}

void memorybp4_128_w(Offset offset, u8 data) {
    if (SIDEWAYS_RAM[std::size_t(paging.rom_bank)])
        user()[Offset(paging.rom_bank) * PAGE_SIZE + PAGE_TOP + offset] = data;
}

void page_selecta_w(Offset, u8 data) { select_page(data & 3); }
void page_selectb_w(Offset, u8 data) { select_page(data & 15); }

/// 0xFE34-0xFE37 and 0xFE3C-0xFE3F are the access control register, the rest the ROM select register.
void page_selectbp_w(Offset offset, u8 data) {
    if (offset & 4) {
        paging.shadow = bit(data, 7);
        bbcbp_setvideoshadow(paging.shadow);
        return;
    }
    paging.paged_ram = bit(data, 7);
    paging.rom_bank = data & 15;
    const Offset page = Offset(paging.rom_bank) * PAGE_SIZE;
    if (paging.paged_ram)
        cpu_setbank(3, ram(), PRIVATE_RAM);
    else
        cpu_setbank(3, user(), page);
    cpu_setbank(4, user(), page + PAGE_TOP);
}

// ---- The discs.

u8 bbc_i8271_read(Offset offset) {
    if (offset < 4) return i8271_r(offset);
    return offset == 4 ? i8271_data_r(0) : 0xFF;
}

void bbc_i8271_write(Offset offset, u8 data) {
    if (offset < 4) return i8271_w(offset, data);
    if (offset == 4) i8271_data_w(0, data);
}

u8 bbc_wd1770_read(Offset offset) {
    switch (offset) {
    case 4: return wd179x_status_r(0);
    case 5: return wd179x_track_r(0);
    case 6: return wd179x_sector_r(0);
    case 7: return wd179x_data_r(0);
    default: return 0xFF;
    }
}

void bbc_wd1770_write(Offset offset, u8 data) {
    switch (offset) {
    case 0: return wd1770_drive_control(data);
    case 4: return wd179x_command_w(0, data);
    case 5: return wd179x_track_w(0, data);
    case 6: return wd179x_sector_w(0, data);
    case 7: return wd179x_data_w(0, data);
    default: return;
    }
}

u8 bbc_upd7002_r(Offset offset) { return uPD7002_r(offset); }
void bbc_upd7002_w(Offset offset, u8 data) { uPD7002_w(offset, data); }

// ---- Once a frame and a thousand times a second.

void bbc_vertical_sync() {
    via_set_input_ca1(0, true);
    via_set_input_ca1(0, false);
    crtc6845_frameclock();
}

/// While the keyboard scans itself, CA2 tells whether the column it has reached has a key down outside row 0.
void bbcb_keyscan() {
    if (!board.latch[KEYBOARD_ENABLE]) return;
    board.column = (board.column + 1) & 15;
    via_set_input_ca2(0, board.column < KEYBOARD_COLUMNS && (column_keys(board.column) | 1) != 0xFF);
}

// ---- Machine init.

void bbc_power_on() {
    board = {};
    uPD7002_power_on();
}

void machine_init_bbca() {
    cpu_setbank(1, ram(), 0);
    set_common_banks(MODEL_A_OS_ROM);
    set_up_vias(false);
}

void machine_init_bbcb() {
    set_common_banks(OS_ROM);
    set_up_vias(true);
    uPD7002_config(analogue);
    i8271_init(disc_8271);
}

void machine_init_bbcb1770() {
    set_common_banks(OS_ROM);
    set_up_vias(true);
    uPD7002_config(analogue);
    set_up_wd1770();
}

/// The paging survives a reset, and the banks and the screen are set from it, so that they agree with it.
void machine_init_bbcbp() {
    set_common_banks(OS_ROM);
    const Offset page = Offset(paging.rom_bank) * PAGE_SIZE;
    if (paging.paged_ram)
        cpu_setbank(3, ram(), PRIVATE_RAM);
    else
        cpu_setbank(3, user(), page);
    cpu_setbank(4, user(), page + PAGE_TOP);
    bbcbp_setvideoshadow(paging.shadow);
    set_up_vias(true);
    uPD7002_config(analogue);
    set_up_wd1770();
}

void machine_init_bbcb6502() {
    machine_init_bbcb1770();
    tube_init();
}

// ---- Images.

/// Slots 0-3 are pages 2-5. An 8 KB ROM fills its page twice; an empty file loads nothing.
bool device_load_bbcb_cart(ImageSlot& image, std::span<const u8> file) {
    const Offset at = 0x8000 + Offset(image_index_in_device(image)) * PAGE_SIZE;
    logerror("loading rom %s at %.4x size:%.4x\n", image_filename(image).c_str(), at, unsigned(file.size()));
    if (file.empty()) return true;
    if (file.size() != PAGE_SIZE && file.size() != PAGE_SIZE / 2) {
        logerror("bad rom file size of %.4x\n", unsigned(file.size()));
        return image_refuse(image, "a paged ROM has 8,192 or 16,384 bytes");
    }
    const std::span<u8> page = user().subspan(at, PAGE_SIZE);
    std::ranges::copy(file, page.begin());
    if (file.size() != PAGE_SIZE) std::ranges::copy(file, page.begin() + PAGE_SIZE / 2);
    return true;
}

/// 80 tracks of 10 sectors of 256 bytes on one side, numbered from 0, with nothing before them; a short image holds
/// the first tracks.
bool device_load_bbc_floppy(ImageSlot& drive, FileHandle& file) {
    return basicdsk_load_sectors(drive, file, {.tracks = 80, .heads = 1, .sectors = 10, .sector_length = 256});
}

} // namespace bbc
