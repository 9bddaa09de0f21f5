// The Compis's board: an 8259, an 8255 with the printer port, an 8253, the MM58274C, an 8251 and a NEC 765 with its
// DMA option, the keyboard scan and the raw disks; the 80186's own peripherals are in the shared layer.
#include "base/log.h"
#include "chips/disk/nec765.h"
#include "chips/io/i80186.h"
#include "chips/io/mm58274c.h"
#include "chips/io/msm8251.h"
#include "chips/io/pic8259.h"
#include "chips/io/pit8253.h"
#include "chips/io/ppi8255.h"
#include "core/interrupts.h"
#include "input/ports.h"
#include "media/formats/basicdsk.h"
#include "media/printer.h"
#include "systems/compis/compis.h"

#include <algorithm>
#include <array>
#include <optional>

namespace compis {
namespace {

constexpr int KEY_PORTS = 6, TEST_MODE_PORT = 6, DMA_PORT = 7;
constexpr double TIMER_CLOCK = 1'192'500;

/// Cleared once a run: the printer's latch and strobe outlast resets.
struct CompisBoardState {
    u8 printer_latch = 0;
    u8 printer_strobe = 0;
    u8 keyboard_status = 0; ///< bit 1: a key code waits
    u8 cleared_with_each_key = 0;
    u8 key = 0;
    u8 modifiers = 0x80;
};

CompisBoardState board;

// clang-format off
constexpr std::array<std::array<u8, 16>, KEY_PORTS> compis_keyb_codes = {{
    {0x39, 0x32, 0x29, 0x20, 0x17, 0x0E, 0x05, 0x56, 0x4D, 0x44, 0x08, 0x57, 0x59, 0x4E, 0x43, 0x3A},
    {0x31, 0x28, 0x1F, 0x16, 0x0D, 0x04, 0x55, 0x4C, 0x4F, 0x58, 0x00, 0x07, 0xFF, 0x42, 0x3B, 0x30},
    {0x27, 0x1E, 0x15, 0x0C, 0x03, 0x54, 0x06, 0x50, 0x01, 0xFE, 0x38, 0x2F, 0x26, 0x1D, 0x14, 0x0B},
    {0x02, 0x53, 0x4A, 0x48, 0x51, 0xFE, 0xFD, 0xFC, 0x40, 0xFC, 0xFD, 0x0F, 0x18, 0x21, 0x22, 0x34},
    {0x10, 0x11, 0x1A, 0x23, 0x1B, 0x2D, 0x04, 0x0A, 0x13, 0x1C, 0x2A, 0x3C, 0x33, 0x19, 0x46, 0x2B},
    {0x2C, 0x3E, 0x35, 0x12, 0x3F, 0x24, 0x25, 0x37, 0x2E, 0x45, 0x3D, 0x47, 0x36, 0x00, 0x00, 0x00},
}};
// clang-format on

bool dma_enabled() { return readinputport(DMA_PORT) != 0; }

void compis_keyb_init() {
    board.key = 0;
    board.modifiers = 0x80;
    board.keyboard_status = 0;
    board.cleared_with_each_key = 0;
}

/// A held key is a set bit; the last one found wins.
void compis_keyb_update() {
    u8 key = 0, modifiers = 0x80;
    for (int port = 0; port < KEY_PORTS; ++port) {
        const u32 bits = readinputport(port);
        for (int bit = 0; bit < 16; ++bit) {
            if (!(bits >> bit & 1)) continue;
            switch (const u8 code = compis_keyb_codes[std::size_t(port)][std::size_t(bit)]) {
            case 0xFE: modifiers |= 0x01; break;
            case 0xFF: modifiers |= 0x02; break;
            case 0xFC: modifiers |= 0x04; break;
            case 0xFD: modifiers |= 0x08; break;
            default:
                if (code) key = code;
                break;
            }
        }
    }
    if (key == 0) return;
    board.key = key;
    board.modifiers = modifiers;
    board.keyboard_status |= 0x02;
    board.cleared_with_each_key = 0;
}

// ---- The 8255: the printer's data and strobe, the test-mode switches, and the floppy controller's reset and count.

void compis_fdc_reset() {
    nec765_reset();
    nec765_set_reset_state(true);
}

void compis_fdc_tc(bool state) {
    if (dma_enabled()) nec765_set_tc_state(state);
}

void compis_printer_latch_w(Offset, u8 data) { board.printer_latch = data; }

u8 compis_ppi_port_b_r(Offset) {
    u8 data = u8(readinputport(TEST_MODE_PORT));
    if (!printer_status(printer_slot())) data |= 0x20;
    return data;
}

void compis_ppi_port_c_w(Offset, u8 data) {
    const u8 strobe = data >> 5 & 1;
    if (board.printer_strobe && !strobe) printer_output(printer_slot(), board.printer_latch);
    board.printer_strobe = strobe;
    if (data & 0x40) compis_fdc_reset();
    compis_fdc_tc(data & 0x80);
}

constexpr Ppi8255Interface compis_ppi = {
    .portBread = compis_ppi_port_b_r,
    .portAwrite = compis_printer_latch_w,
    .portCwrite = compis_ppi_port_c_w,
};

// ---- The floppy controller's lines.

void compis_fdc_int(bool state) {
    if (!dma_enabled() && state) pic8259_issue_irq(0, 0);
}

void compis_fdc_dma_drq(bool, bool) { readinputport(DMA_PORT); }

void compis_usart_rxready(bool) {}

/// Before the 80186's own controller takes over the acknowledge, a request of its own is answered with its vector,
/// and one of the 8259 with the 8259's.
int compis_irq_acknowledge(int line) {
    return i186_interrupt_pending() ? i186_int_acknowledge(line) : pic8259_acknowledge(line);
}

// ---- Disks.

constexpr BasicDiskGeometry two_sided(int tracks, int sectors) {
    return {.heads = 2, .tracks = tracks, .sectors = sectors, .first_sector_id = 1, .sector_length = 512};
}

constexpr BasicDiskGeometry DISKS[] = {two_sided(40, 8), two_sided(40, 9), two_sided(80, 8), two_sided(80, 9),
                                       two_sided(80, 15)};

std::optional<BasicDiskGeometry> compis_dsk_guess_geometry(const FloppyImage& floppy) {
    const u64 size = floppy_image_size(floppy);
    for (const BasicDiskGeometry& disk : DISKS)
        if (disk.size() == size) return disk;
    return std::nullopt;
}

int compis_dsk_rate(FloppyImage& floppy, const FloppyFormat&) { return compis_dsk_guess_geometry(floppy) ? 100 : 0; }

FloppyError compis_dsk_build(FloppyImage& floppy, const FloppyFormat&, const ResolvedOptions* options) {
    if (options) {
        // Forty tracks of fifteen sectors make no size that a disk is known by, so such a disk is not made.
        const auto option = [&](char letter) { return option_resolution_lookup_int(*options, letter); };
        const BasicDiskGeometry disk = two_sided(option('T'), option('S'));
        if (std::ranges::none_of(DISKS, [&](const BasicDiskGeometry& known) { return known.size() == disk.size(); }))
            return FloppyError::UNSUPPORTED;
        return basicdsk_construct(floppy, disk);
    }
    const std::optional<BasicDiskGeometry> disk = compis_dsk_guess_geometry(floppy);
    return disk ? basicdsk_construct(floppy, *disk) : FloppyError::INVALID_IMAGE;
}

} // namespace

// The recognised sizes are those of two sides, so the disks have two heads.
constinit const FloppyFormat floppyoptions_compis[1] = {{
    .name = "compis_dsk",
    .extensions = "dsk",
    .description = "Compis floppy disk image",
    .identify = compis_dsk_rate,
    .construct = compis_dsk_build,
    .option_spec = "T40/[80]S8/[9]/15",
}};

void init_compis() { board = {}; }

void machine_init_compis() {
    i186_peripherals_init();
    Pit8253Config timer{};
    for (Pit8253Counter& counter : timer) counter.clockin = TIMER_CLOCK;
    pit8253_config(0, timer);
    ppi8255_init(compis_ppi);
    nec765_init({.interrupt = compis_fdc_int, .dma_drq = compis_fdc_dma_drq}, NEC765A);
    compis_fdc_reset();
    mm58274c_init(0, 0);
    msm8251_init({.rx_ready = compis_usart_rxready});
    compis_keyb_init();
    pic8259_init();
    cpu_set_irq_callback(0, compis_irq_acknowledge);
}

void compis_vblank_int() { compis_keyb_update(); }

u8 compis_ppi_r(Offset offset) { return ppi8255_r(0, offset / 2); }
void compis_ppi_w(Offset offset, u8 data) { ppi8255_w(0, offset / 2, data); }
u8 compis_pit_r(Offset offset) { return pit8253_r(0, offset / 2); }
void compis_pit_w(Offset offset, u8 data) { pit8253_w(0, offset / 2, data); }

/// Reads and writes of a port reach the same register. Writes decoded from 8 ports above the reads, as the board
/// could be taken to decode them, would land four registers below the one that the same port reads, so that no
/// register would read back what was written to it: both start at 0x100.
u8 compis_rtc_r(Offset offset) { return u8(mm58274c_r(0, offset / 2)); }
void compis_rtc_w(Offset offset, u8 data) { mm58274c_w(0, offset / 2, data); }

u8 compis_osp_pic_r(Offset offset) { return pic8259_r(0, offset / 2); }
void compis_osp_pic_w(Offset offset, u8 data) { pic8259_w(0, offset / 2, data); }

u8 compis_usart_r(Offset) { return msm8251_data_r(0); }

void compis_usart_w(Offset offset, u8 data) {
    switch (offset) {
    case 0: msm8251_data_w(0, data); break;
    case 2: msm8251_control_w(0, data); break;
    default: logerror("USART Unknown Port Write %04X = %04X\n", offset, data); break;
    }
}

u8 compis_fdc_r(Offset offset) {
    switch (offset) {
    case 0: return nec765_status_r(0);
    case 2: return nec765_data_r(0);
    default: logerror("FDC Unknown Port Read %04X\n", offset); return 0xFF;
    }
}

void compis_fdc_w(Offset offset, u8 data) {
    if (offset == 2)
        nec765_data_w(0, data);
    else
        logerror("FDC Unknown Port Write %04X = %04X\n", offset, data);
}

u8 compis_fdc_dack_r(Offset) { return dma_enabled() ? nec765_dack_r(0) : 0xFF; }

} // namespace compis
