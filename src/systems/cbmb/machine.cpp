// The CBM-II's main board: the 6509's megabyte, sixteen banks of 64 KB of which bank 15 holds the system: its RAM,
// the ROMs, the screen and the chips. TPI 0 carries the IEEE-488 control lines and the character set select and
// collects the interrupts, TPI 1 the keyboard; the CIA carries the IEEE-488 data lines; a SID makes the sound. The
// P500 has a VIC-II and colour RAM in place of the 6845.
#include "base/log.h"
#include "chips/disk/cbm_drive.h"
#include "chips/io/cia6526.h"
#include "chips/io/tpi6525.h"
#include "chips/sound/sid6581.h"
#include "chips/video/crtc6845.h"
#include "chips/video/vic2.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/m6502/m6509.h"
#include "input/ports.h"
#include "media/formats/cbm_files.h"
#include "media/indicators.h"
#include "systems/cbmb/cbmb.h"
#include "video/screen.h"

#include <algorithm>

namespace cbmb {
namespace {

constexpr int MAIN_CPU = 0;
constexpr Offset SYSTEM_BANK = 0xF0000, VIDEO_RAM = 0xFD000, COLOR_RAM = 0xFD400, CHARACTER_ROM = 0x100000;
constexpr std::size_t MEMORY_SIZE = 0x100000;

struct Board {
    std::span<u8> memory;
    std::span<const u8> character_rom; ///< what the P500's VIC-II sees below 0x1000; empty if the ROM is missing
    bool p500 = false;
    KeyRows keys;
    u8 port_a = 0, port_b = 0, port_c = 0; ///< what TPI 1 drives
    bool toggle = false;
    int font = 0;
};

Board board;

// ---- TPI 0: the IEEE-488 control lines, the character set and the interrupts.

u8 tpi0_in_a() {
    return u8(cbm_ieee_line_r(IEEE_NRFD) << 7 | cbm_ieee_line_r(IEEE_NDAC) << 6 | cbm_ieee_line_r(IEEE_EOI) << 5 |
              cbm_ieee_line_r(IEEE_DAV) << 4 | cbm_ieee_line_r(IEEE_ATN) << 3);
}

void tpi0_out_a(u8 data) {
    cbm_ieee_line_w(0, IEEE_NRFD, data & 0x80);
    cbm_ieee_line_w(0, IEEE_NDAC, data & 0x40);
    cbm_ieee_line_w(0, IEEE_EOI, data & 0x20);
    cbm_ieee_line_w(0, IEEE_DAV, data & 0x10);
    cbm_ieee_line_w(0, IEEE_ATN, data & 0x08);
    if (logging()) logerror("cbm ieee %d %d\n", data & 2, data & 1);
}

void tpi0_ca(bool level) { board.font = level ? 1 : 0; }

void tpi0_irq(bool level) { cpu_set_irq_line(MAIN_CPU, M6509_IRQ_LINE, level ? ASSERT_LINE : CLEAR_LINE); }

/// The board's wiring is documented as giving TPI 0's input I2 the CIA's interrupt level as it stands, with which
/// I2, latching on a fall, would interrupt only when the CIA's interrupt is acknowledged. The CIA's pin is active
/// low, so the level is given inverted here: the CIA interrupts when it raises its interrupt.
void cia_interrupt(bool level) { tpi6525_irq_level(0, 2, !level); }

u8 cia_port_a_r(int) { return cbm_ieee_data_r(); }
void cia_port_a_w(int, u8 levels) { cbm_ieee_data_w(0, levels); }

// ---- TPI 1: the keyboard. Lines A0-A7 and B0-B7 on ports A and B, the six rows on port C.

void tpi1_out_a(u8 data) { board.port_a = data; }
void tpi1_out_b(u8 data) { board.port_b = data; }
void tpi1_out_c(u8 data) { board.port_c = data; }

u8 selected_lines(const std::array<u8, 6>& lines) {
    u8 value = 0;
    for (int row = 0; row < 6; ++row)
        if (!(board.port_c & (1 << row))) value |= lines[row];
    return u8(~value);
}

u8 tpi1_in_a() { return selected_lines(board.keys.a); }
u8 tpi1_in_b() { return selected_lines(board.keys.b); }

/// Bits 6 and 7 tell the firmware the model; the P500 leaves both high.
u8 tpi1_in_c() {
    u8 value = 0;
    for (int row = 0; row < 6; ++row)
        if ((board.keys.a[row] & ~board.port_a) || (board.keys.b[row] & ~board.port_b)) value |= 1 << row;
    if (!board.p500) {
        const u16 settings = readinputport(SETTINGS_PORT);
        if (!(settings & MODEL_BIT_6)) value |= 0x40;
        if (!(settings & MODEL_BIT_7)) value |= 0x80;
    }
    return u8(~value);
}

// ---- The 100 Hz routine: TPI 0's I0 falls 50 times a second, and then the keyboard is read.

void frame_interrupt(int) {
    const bool was_high = board.toggle;
    tpi6525_irq_level(0, 0, board.toggle);
    board.toggle = !board.toggle;
    if (!was_high) return;
    sid6581_update();
    board.keys = cbmb_keyboard_rows();
    set_led_status(1, readinputport(SHIFT_LOCK_PORT) & SHIFT_LOCK);
}

// ---- The chips in bank 15.

u8 crtc_r(Offset offset) { return crtc6845_0_port_r(offset & 1); }
void crtc_w(Offset offset, u8 data) { crtc6845_0_port_w(offset & 1, data); }
u8 vic_r(Offset offset) { return vic2_port_r(offset & 0x3F); }
void vic_w(Offset offset, u8 data) { vic2_port_w(offset & 0x3F, data); }
u8 sid_r(Offset offset) { return sid6581_0_port_r(offset & 0x1F); }
void sid_w(Offset offset, u8 data) { sid6581_0_port_w(offset & 0x1F, data); }
u8 cia_r(Offset offset) { return cia6526_0_port_r(offset & 0x0F); }
void cia_w(Offset offset, u8 data) { cia6526_0_port_w(offset & 0x0F, data); }
u8 tpi0_r(Offset offset) { return tpi6525_0_port_r(offset & 7); }
void tpi0_w(Offset offset, u8 data) { tpi6525_0_port_w(offset & 7, data); }
u8 tpi1_r(Offset offset) { return tpi6525_1_port_r(offset & 7); }
void tpi1_w(Offset offset, u8 data) { tpi6525_1_port_w(offset & 7, data); }

void colorram_w(Offset offset, u8 data) { board.memory[COLOR_RAM + (offset & 0x3FF)] = data | 0xF0; }

// ---- The P500's VIC-II: above 0x0FFF it sees the video RAM, below it the character ROM.

u8 vic_dma_read(Offset address) {
    if (address > 0x0FFF) return board.memory[VIDEO_RAM + (address & 0x3FF)];
    return board.character_rom.empty() ? 0xFF : board.character_rom[address & 0xFFF];
}

std::span<const u8> vic_dma_block(int block) {
    if (block >= 4)
        return board.memory.size() < VIDEO_RAM + 0x400 ? std::span<u8>() : board.memory.subspan(VIDEO_RAM, 0x400);
    if (board.character_rom.empty()) return {};
    return board.character_rom.subspan(Offset(block) << 10, 0x400);
}

u8 vic_dma_read_color(Offset address) { return board.memory[COLOR_RAM + (address & 0x3FF)] & 0x0F; }

// ---- At driver init and reset.

void show_state() {}

void common_driver_init(bool p500) {
    const std::span<u8> region = memory_region(REGION_CPU1);
    board = {.memory = region.first(std::min(MEMORY_SIZE, region.size())),
             .character_rom =
                 region.size() > CHARACTER_ROM + 0xFFF ? region.subspan(CHARACTER_ROM, 0x1000) : std::span<u8>(),
             .p500 = p500};
    statetext_add_function(show_state);
    // Once a run: a reset leaves the drives with what they hold.
    cbm_drive_open();
    cbm_ieee_open();
}

/// The cartridge slots' ROM pieces, each at its place in bank 15; what would pass the end of the bank is left out.
void copy_rom_table() {
    for (const CbmRomEntry& entry : cbm_rom()) {
        if (entry.address < 0 || std::size_t(entry.address) >= 0x10000) continue;
        const std::size_t start = SYSTEM_BANK + std::size_t(entry.address), room = MEMORY_SIZE - start;
        if (board.memory.size() < MEMORY_SIZE) return;
        std::ranges::copy(entry.data.first(std::min(room, entry.data.size())), board.memory.begin() + start);
    }
}

} // namespace

std::span<u8> cbmb_memory() { return board.memory; }
int cbmb_font() { return board.font; }

void cbm600_driver_init() {
    common_driver_init(false);
    cbmb_expand_characters();
    crtc6845_init({.clock_hz = 1'600'000});
}

void cbm600pal_driver_init() { cbm600_driver_init(); }

/// The Hungarian ROM holds its reversed sets already.
void cbm600hu_driver_init() {
    common_driver_init(false);
    crtc6845_init({.clock_hz = 1'600'000});
}

void cbm700_driver_init() {
    common_driver_init(false);
    cbmb_expand_characters();
    crtc6845_init({.clock_hz = 2'000'000});
}

void cbm500_driver_init() { common_driver_init(true); }

/// The board is meant to wire its chips once, at the start, and to keep the keyboard's bytes, TPI 1's outputs, the
/// 100 Hz toggle, the character set and the P500's VIC-II over a reset. Here every reset starts them afresh, as the
/// reset line reaches the chips, so that each run of the firmware finds them as at power-on.
void machine_init_cbmb() {
    tpi6525_config(0, {.in_a = tpi0_in_a, .out_a = tpi0_out_a, .ca = tpi0_ca, .irq = tpi0_irq});
    tpi6525_config(1, {.in_a = tpi1_in_a,
                       .in_b = tpi1_in_b,
                       .in_c = tpi1_in_c,
                       .out_a = tpi1_out_a,
                       .out_b = tpi1_out_b,
                       .out_c = tpi1_out_c});
    cia6526_config(0, {.port_a_read = cia_port_a_r, .port_a_write = cia_port_a_w, .interrupt = cia_interrupt});
    sid6581_reset(0);
    cia6526_reset();
    tpi6525_reset(0);
    tpi6525_reset(1);
    tpi6525_irq_level(0, 2, true); // the CIA's pin, idle
    board.keys = {};
    board.port_a = board.port_b = board.port_c = 0;
    board.toggle = false;
    board.font = 0;
    timer_pulse(0.01, 0, frame_interrupt); // the timer goes at the next reset
    if (board.p500)
        vic2_init({.dma_read = vic_dma_read, .dma_read_color = vic_dma_read_color, .dma_block = vic_dma_block});

    const u16 settings = readinputport(SETTINGS_PORT);
    cbm_drive_config(0, settings & DEVICE_8 ? CBM_IEEE : CBM_NO_DRIVE, 8);
    cbm_drive_config(1, settings & DEVICE_9 ? CBM_IEEE : CBM_NO_DRIVE, 9);
    copy_rom_table();
}

namespace {

// ---- The maps: the processor's two bank registers at addresses 0 and 1 of every bank, then the rest.

template <typename Range, std::size_t N>
constexpr std::array<Range, 32 + N> with_bank_registers(const std::array<Range, N>& rest, auto execution,
                                                        auto indirect) {
    std::array<Range, 32 + N> map{};
    for (Offset bank = 0; bank < 16; ++bank) {
        map[2 * bank] = {bank << 16, bank << 16, execution};
        map[2 * bank + 1] = {(bank << 16) + 1, (bank << 16) + 1, indirect};
    }
    std::ranges::copy(rest, map.begin() + 32);
    return map;
}

template <std::size_t N> constexpr auto read_map(const std::array<ReadRange8, N>& rest) {
    return with_bank_registers(rest, m6509_read_00000, m6509_read_00001);
}

template <std::size_t N> constexpr auto write_map(const std::array<WriteRange8, N>& rest) {
    return with_bank_registers(rest, m6509_write_00000, m6509_write_00001);
}

// clang-format off
/// Both models read alike; only the video chip at $FD800 differs.
constexpr auto read_map_with_video(ReadHandler8 video_r) {
    return read_map(std::to_array<ReadRange8>({
        {0x00000, 0xEFFFF, HANDLER_RAM},
        {0xF0000, 0xF07FF, HANDLER_RAM},
        {0xF1000, 0xFBFFF, HANDLER_ROM},
        {0xFD000, 0xFD7FF, HANDLER_RAM},
        {0xFD800, 0xFD8FF, video_r},
        {0xFDA00, 0xFDAFF, sid_r},
        {0xFDC00, 0xFDCFF, cia_r},
        {0xFDE00, 0xFDEFF, tpi0_r},
        {0xFDF00, 0xFDFFF, tpi1_r},
        {0xFE000, 0xFFFFF, HANDLER_ROM},
    }));
}

constexpr auto cbm600_read_map = read_map_with_video(crtc_r);

/// No RAM is fitted in banks 0 and 5.
constexpr auto cbm600_write_map = write_map(std::to_array<WriteRange8>({
    {0x00000, 0x0FFFF, HANDLER_NOP},
    {0x10000, 0x4FFFF, HANDLER_RAM},
    {0x50000, 0x5FFFF, HANDLER_NOP},
    {0x60000, 0xF07FF, HANDLER_RAM},
    {0xF1000, 0xFBFFF, HANDLER_ROM},
    {0xFD000, 0xFD7FF, HANDLER_RAM},
    {0xFD800, 0xFD8FF, crtc_w},
    {0xFDA00, 0xFDAFF, sid_w},
    {0xFDC00, 0xFDCFF, cia_w},
    {0xFDE00, 0xFDEFF, tpi0_w},
    {0xFDF00, 0xFDFFF, tpi1_w},
    {0xFE000, 0xFFFFF, HANDLER_ROM},
}));

constexpr auto cbm500_read_map = read_map_with_video(vic_r);

constexpr auto cbm500_write_map = write_map(std::to_array<WriteRange8>({
    {0x00000, 0x1FFFF, HANDLER_RAM},
    {0x20000, 0x2FFFF, HANDLER_NOP},
    {0x30000, 0x7FFFF, HANDLER_RAM},
    {0x80000, 0x8FFFF, HANDLER_NOP},
    {0x90000, 0xF07FF, HANDLER_RAM},
    {0xF1000, 0xFBFFF, HANDLER_ROM},
    {0xFD000, 0xFD3FF, HANDLER_RAM},
    {0xFD400, 0xFD7FF, colorram_w},
    {0xFD800, 0xFD8FF, vic_w},
    {0xFDA00, 0xFDAFF, sid_w},
    {0xFDC00, 0xFDCFF, cia_w},
    {0xFDE00, 0xFDEFF, tpi0_w},
    {0xFDF00, 0xFDFFF, tpi1_w},
    {0xFE000, 0xFFFFF, HANDLER_ROM},
}));
// clang-format on

} // namespace

constinit const std::span<const ReadRange8> cbm600_readmem = cbm600_read_map, cbm500_readmem = cbm500_read_map;
constinit const std::span<const WriteRange8> cbm600_writemem = cbm600_write_map, cbm500_writemem = cbm500_write_map;

} // namespace cbmb
