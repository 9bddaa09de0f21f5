// The PET's main board: RAM and ROM, two 6821 PIAs and a 6522 VIA that carry the keyboard, the IEEE-488 bus and the
// character set select, the 80xx's banking register that swaps in 64 KB of expansion memory, and the SuperPET's
// 6809 with its bank RAM.
#include "base/bits.h"
#include "base/log.h"
#include "chips/disk/cbm_drive.h"
#include "chips/io/pia6821.h"
#include "chips/io/via6522.h"
#include "chips/video/crtc6845.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "cpu/m6502/m6502.h"
#include "cpu/m6809/m6809.h"
#include "input/ports.h"
#include "media/formats/cbm_files.h"
#include "media/indicators.h"
#include "systems/pet/pet.h"
#include "video/screen.h"

#include <algorithm>

namespace pet {
namespace {

// The indices must match the order in which the machine constructors add the processors: the 6502
// first on each model, the 6809 after it on the SuperPET.
constexpr int MAIN_CPU = 0, M6809_CPU = 1;

// The banks of the maps, which the processors share: 1 to 9 on the 80xx, the SuperPET 6809's 1 to 3, and the
// RAM size's blocks on every model.
enum Bank : u8 {
    // The values are the numbers of the maps' HANDLER_BANK entries, so SCREEN_BANK is
    // HANDLER_BANK1 and BANK_FFF1 is HANDLER_BANK9. An enumerator put in between would shift the
    // later ones away from the maps.
    SCREEN_BANK = 1, // 0x8000-0x8FFF
    BANK_9000,
    BANK_A000,
    BANK_B000,
    REGISTER_BANK, // the write at 0xFFF0
    BANK_C000,
    IO_BANK, // 0xE800-0xEFFF
    BANK_F000,
    // Writes above the register need a bank of their own: a bank's base belongs to the first
    // address of its range, and 0xFFF0 cuts the range that starts at 0xF000 in two.
    BANK_FFF1,
    RAM_1000 = 10,
    RAM_2000,
    RAM_4000,
};
// These reuse the numbers of the 80xx's first three banks. That holds as long as banking_w does
// not run on the SuperPET, which leaves Board::cbm80 false.
constexpr int M6809_RAM = 1, M6809_SCREEN = 2, M6809_PAGE = 3;

// The bits of the byte written at 0xFFF0. While EXPANSION is clear, banking_w ignores all the
// others.
enum Expansion : u8 {
    EXPANSION = 0x80,
    IO_PEEK = 0x40,
    SCREEN_PEEK = 0x20,
    HIGH_BLOCK_1 = 0x08,
    LOW_BLOCK_1 = 0x04,
    PROTECT_HIGH = 0x02,
    PROTECT_LOW = 0x01,
};

struct Board {
    // Views REGION_CPU1. common_driver_init sets it, so assigning a new Board after that call
    // would lose it.
    std::span<u8> memory;
    bool superpet = false, cbm80 = false;
    u8 row = 0xFF; ///< selected by the first PIA's port A
    // One byte for each row, a 1 bit for a key held down; pet_frame_interrupt takes a new snapshot
    // and the PIA reads it between frames.
    std::array<u8, 10> keys{};
    // Two writers share this: via_out_ca2 changes bit 0 and select_processor bit 1, and each keeps
    // the other's bit.
    int font = 0;
    bool toggle = false;
    bool irq = false;
    u8 superpet_page = 0;
    u8 superpet_bit = 0; ///< written at control offsets 6 and 7, and not wired further
    bool m6809_runs = false;
};

Board board;

// The second 64 KB of the 6809's region is its bank RAM, 16 pages of 4 KB; the first 64 KB holds
// its ROMs at their own addresses.
std::span<u8> superpet_memory() { return memory_region(REGION_CPU2).subspan(0x10000, 0x10000); }

// ---- Interrupts: the first PIA's side B, to both processors.

void pia0_irq_b(bool level) {
    board.irq = level;
    // Only the SuperPET adds a second processor, so the line is driven there alone. Both
    // processors get the level, whichever of them is held.
    if (board.superpet) cpu_set_irq_line(M6809_CPU, M6809_IRQ_LINE, level ? ASSERT_LINE : CLEAR_LINE);
    cpu_set_irq_line(MAIN_CPU, M6502_IRQ_LINE, level ? ASSERT_LINE : CLEAR_LINE);
}

constexpr int SHIFT_LOCK_LED = 1; // the host's Caps Lock

void toggle_cb1(int) {
    // Each call sends one level and prepares the opposite one, so two calls make a full cycle.
    pia_set_input_cb1(0, board.toggle);
    board.toggle = !board.toggle;
}

// ---- The keyboard and the IEEE-488 bus.

u8 pia0_in_a(Offset) { return cbm_ieee_line_r(IEEE_EOI) ? 0xFF : 0xBF; }
void pia0_out_a(Offset, u8 data) { board.row = data; }
// The matrix reads active low, hence the inversion: a row with only key bit 2 down, 0x04, reads as
// 0xFB. A row number of 10 or more, such as the 0xFF set at reset, reads as no key down.
u8 pia0_in_b(Offset) { return board.row < 10 ? u8(~board.keys[board.row]) : 0xFF; }
void pia0_out_ca2(Offset, u8 data) { cbm_ieee_line_w(0, IEEE_EOI, data); }

u8 pia1_in_a(Offset) { return cbm_ieee_data_r(); }
void pia1_out_b(Offset, u8 data) { cbm_ieee_data_w(0, data); }
u8 pia1_in_ca1(Offset) { return cbm_ieee_line_r(IEEE_ATN); }
u8 pia1_in_cb1(Offset) { return cbm_ieee_line_r(IEEE_SRQ); }
void pia1_out_ca2(Offset, u8 data) { cbm_ieee_line_w(0, IEEE_NDAC, data); }
void pia1_out_cb2(Offset, u8 data) { cbm_ieee_line_w(0, IEEE_DAV, data); }

u8 via_in_b(Offset) {
    // NDAC lands in bit 0, NRFD in bit 6 and DAV in bit 7. The shifts count on each line being
    // read as 0 or 1.
    return u8(cbm_ieee_line_r(IEEE_NDAC) | cbm_ieee_line_r(IEEE_NRFD) << 6 | cbm_ieee_line_r(IEEE_DAV) << 7);
}

void via_out_b(Offset, u8 data) {
    // The outputs use other bits than the inputs of the same port: NRFD is driven from bit 1 but
    // read back in bit 6.
    cbm_ieee_line_w(0, IEEE_NRFD, data & 0x02);
    cbm_ieee_line_w(0, IEEE_ATN, data & 0x04);
}

void via_out_ca2(Offset, u8 data) { board.font = (board.font & ~1) | (data ? 1 : 0); }

// ---- The I/O page of the 80xx's banks, and the SuperPET's control.

u8 io_r(Offset offset) {
    // The offset counts from 0xE800. The mask picks the 16-byte block, and the tests inside narrow
    // it to the chip's registers: 0xE812 is offset 0x12 and reaches register 2 of the first PIA,
    // while 0xE814 reads 0xFF.
    switch (offset & 0x7F0) {
    case 0x10: return offset < 0x14 ? pia_read(0, offset & 3) : 0xFF;
    case 0x20: return offset < 0x24 ? pia_read(1, offset & 3) : 0xFF;
    case 0x40: return via_read(0, offset & 0x0F);
    case 0x80: return offset < 0x82 ? crtc6845_0_port_r(offset & 1) : 0xFF;
    default: return 0xFF;
    }
}

void io_w(Offset offset, u8 data) {
    switch (offset & 0x7F0) {
    case 0x10:
        if (offset < 0x14) pia_write(0, offset & 3, data);
        return;
    case 0x20:
        if (offset < 0x24) pia_write(1, offset & 3, data);
        return;
    case 0x40: return via_write(0, offset & 0x0F, data);
    case 0x80:
        if (offset < 0x82) crtc6845_0_port_w(offset & 1, data);
        return;
    default: return;
    }
}

// Control reads give a constant, so a program can't read back the page it selected.
u8 superpet_r(Offset) { return 0xFF; }

void select_superpet_page(u8 page) {
    // Sixteen pages exist, so the upper four bits are dropped: writing 0x13 selects page 3, whose
    // base is 0x3000 in the bank RAM. The mask also keeps the base inside the 64 KB span.
    board.superpet_page = page & 0x0F;
    cpu_setbank(M6809_PAGE, superpet_memory(), board.superpet_page * 0x1000);
}

void superpet_w(Offset offset, u8 data) {
    // The range starts at 0xEFF8, so offsets 4 and 5 are 0xEFFC and 0xEFFD, and the page can be
    // set through either.
    switch (offset & 7) {
    case 4:
    case 5: select_superpet_page(data); break;
    case 6:
    case 7: board.superpet_bit = data & 1; break;
    default: break;
    }
}

/// The processor that the "CPU Select" setting chooses runs, the other is held.
void select_processor() {
    // Read again at reset and from the frame routine, so a change of the setting takes hold
    // without a reset.
    board.m6809_runs = readinputport(SETTINGS_PORT) & CPU_6809;
    cpunum_set_halt_line(MAIN_CPU, board.m6809_runs ? ASSERT_LINE : CLEAR_LINE);
    cpunum_set_halt_line(M6809_CPU, board.m6809_runs ? CLEAR_LINE : ASSERT_LINE);
    // Bit 0 belongs to the VIA's CA2 and must survive; bit 1 switches to the second pair of
    // character sets while the 6809 runs.
    board.font = (board.font & 1) | (board.m6809_runs ? 2 : 0);
}

// ---- The 80xx's banking register.

void set_bank(int bank, Offset base, bool writable) {
    // The handlers are set again along with the base because the same bank may have held the I/O
    // functions before; a new base alone would leave those in place. A bank that is not writable
    // drops its writes, which is how both ROM and protected RAM behave.
    cpu_setbank(bank, board.memory, base);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
    memory_set_bankhandler_w(bank, 0, writable ? bank_handler(bank) : HANDLER_NOP);
}

void set_io_bank() {
    memory_set_bankhandler_r(IO_BANK, 0, io_r);
    memory_set_bankhandler_w(IO_BANK, 0, io_w);
}

void banking_w(Offset, u8 data) {
    // With the expansion off, each bank goes back to the main 64 KB at its own address. Only the
    // screen takes writes, and the I/O page gets its chips again.
    if (!(data & EXPANSION)) {
        set_bank(SCREEN_BANK, 0x8000, true);
        set_bank(BANK_9000, 0x9000, false);
        set_bank(BANK_A000, 0xA000, false);
        set_bank(BANK_B000, 0xB000, false);
        set_bank(BANK_C000, 0xC000, false);
        set_io_bank();
        set_bank(BANK_F000, 0xF000, false);
        set_bank(BANK_FFF1, 0xFFF1, false);
        return;
    }
    const bool protect_low = data & PROTECT_LOW, protect_high = data & PROTECT_HIGH;
    // The 64 KB behind the main memory splits into four blocks of 16 KB: one of the first two
    // appears at 0x8000, one of the last two at 0xC000. Writing 0x8C picks 0x14000 and 0x1C000, so
    // 0x9000 reaches 0x15000 and 0xE800 reaches 0x1E800.
    const Offset low = data & LOW_BLOCK_1 ? 0x14000 : 0x10000, high = data & HIGH_BLOCK_1 ? 0x1C000 : 0x18000;
    // The peek wins over the protection: with 0xA1 the low block is read-only, yet the screen
    // stays visible and writable at 0x8000.
    if (data & SCREEN_PEEK)
        set_bank(SCREEN_BANK, 0x8000, true);
    else
        set_bank(SCREEN_BANK, low, !protect_low);
    set_bank(BANK_9000, low + 0x1000, !protect_low);
    set_bank(BANK_A000, low + 0x2000, !protect_low);
    set_bank(BANK_B000, low + 0x3000, !protect_low);
    set_bank(BANK_C000, high, !protect_high);
    // Without the peek the chips vanish from the 6502's map, and the RAM that replaces them obeys
    // the high block's protection.
    if (data & IO_PEEK)
        set_io_bank();
    else
        set_bank(IO_BANK, high + 0x2800, !protect_high);
    set_bank(BANK_F000, high + 0x3000, !protect_high);
    set_bank(BANK_FFF1, high + 0x3FF1, !protect_high);
}

// ---- At driver init and reset.

/// Each line as a buffer of 70 bytes holds it: 69 characters.
void show_state() {
    for (int slot = 0; slot < 2; ++slot) {
        const std::string line = cbm_drive_status(slot);
        if (!line.empty()) statetext_display_text(std::string_view(line).substr(0, 69));
    }
}

void common_driver_init() {
    board.memory = memory_region(REGION_CPU1);
    // Power-on RAM alternates 64 bytes of 0xFF with 64 of 0x00: 0x1000 to 0x103F hold 0xFF, 0x1040
    // to 0x107F hold 0x00.
    for (Offset page = 0; page < 0x8000; page += 0x100)
        for (Offset i = 0; i < 0x100; ++i) board.memory[page + i] = (i & 0x40) ? 0x00 : 0xFF;
    std::fill_n(board.memory.begin() + 0xE800, 0x800, 0xFF);
    via_config(0, {.in_b_func = via_in_b, .out_b_func = via_out_b, .out_ca2_func = via_out_ca2});
    pia_config(0, PIA_STANDARD_ORDERING,
               {.in_a_func = pia0_in_a,
                .in_b_func = pia0_in_b,
                .out_a_func = pia0_out_a,
                .out_ca2_func = pia0_out_ca2,
                .irq_b_func = pia0_irq_b});
    pia_config(1, PIA_STANDARD_ORDERING,
               {.in_a_func = pia1_in_a,
                .in_ca1_func = pia1_in_ca1,
                .in_cb1_func = pia1_in_cb1,
                .out_b_func = pia1_out_b,
                .out_ca2_func = pia1_out_ca2,
                .out_cb2_func = pia1_out_cb2});
    statetext_add_function(show_state);
    // Once a run: a reset leaves the drives with what they hold.
    cbm_drive_open();
    cbm_ieee_open();
}

void with_crtc() { crtc6845_init({.clock_hz = 800'000}); }

/// Only the RAM fitted keeps what is written; the rest reads back the pattern of power on.
void install_ram_size() {
    // The masked values rise with the size, which lets the comparisons below treat them as an
    // order.
    const u16 size = readinputport(SETTINGS_PORT) & MEMORY_SIZE;
    // Turns off writes alone; the read maps go straight to memory.
    const auto block = [](int bank, Offset start, bool fitted) {
        cpu_setbank(bank, board.memory, start);
        memory_set_bankhandler_w(bank, 0, fitted ? bank_handler(bank) : HANDLER_NOP);
    };
    // The first 4 KB are fitted on every setting. With 16K, writes reach 0x1000 to 0x3FFF and
    // those from 0x4000 to 0x7FFF are dropped.
    block(RAM_1000, 0x1000, size >= MEMORY_8K);
    block(RAM_2000, 0x2000, size >= MEMORY_16K);
    block(RAM_4000, 0x4000, size >= MEMORY_32K);
}

/// The cartridge slots' ROM pieces, each where it belongs; what would pass the end of memory is left out.
void copy_rom_table() {
    const std::span<u8> memory = board.memory;
    for (const CbmRomEntry& entry : cbm_rom()) {
        // The sign is tested first, as a negative address cast to an unsigned type would become a
        // huge one.
        if (entry.address < 0 || std::size_t(entry.address) >= memory.size()) continue;
        // Cuts a piece that runs over the end: in 64 KB, 0x2000 bytes at 0xF000 have room for
        // 0x1000. The test above keeps this from going below zero.
        const std::size_t room = memory.size() - std::size_t(entry.address);
        std::ranges::copy(entry.data.first(std::min(room, entry.data.size())), memory.begin() + entry.address);
    }
}

} // namespace

std::span<u8> pet_memory() { return memory_region(REGION_CPU1); }
int pet_font() { return board.font; }

void pet_driver_init() {
    // Clears what an earlier run left, and has to come before common_driver_init, which fills in
    // the memory span.
    board = {};
    common_driver_init();
    pet_expand_characters(Screen::PLAIN_40);
}

void pet_basic1_driver_init() { pet_driver_init(); }

void pet40_driver_init() {
    board = {};
    common_driver_init();
    pet_expand_characters(Screen::CRTC_40);
    with_crtc();
}

void cbm80_driver_init() {
    // The flag makes machine_init_pet set up the banks, without which this model's maps have
    // nothing behind 0x8000 to 0xFFFF.
    board = {.cbm80 = true};
    common_driver_init();
    pet_expand_characters(Screen::CRTC_80);
    with_crtc();
}

void superpet_driver_init() {
    board = {.superpet = true};
    common_driver_init();
    // The 6809 shares the 6502's RAM and screen through these two banks. The RAM size setting does
    // not touch them, so it limits the 6502's writes and not the 6809's.
    cpu_setbank(M6809_RAM, board.memory, 0);
    cpu_setbank(M6809_SCREEN, board.memory, 0x8000);
    // Page 0 agrees with the cleared superpet_page. machine_init_pet does not select a page, so
    // the chosen one outlasts a reset.
    cpu_setbank(M6809_PAGE, superpet_memory(), 0);
    pet_expand_characters(Screen::SUPERPET);
    with_crtc();
}

void machine_init_pet() {
    // A pulse every 0.01 s is 100 level changes a second, or 50 full cycles.
    timer_pulse(0.01, 0, toggle_cb1); // a 50 Hz square wave; the timer goes at the next reset
    via_reset();
    pia_reset();
    // The machine is meant to keep the keyboard row and the character set that the program chose over a reset, but
    // for the SuperPET's set, until the firmware writes them again. Here every model starts from no row and the
    // first set, as the chips' resets turn the lines that choose them to inputs.
    board.row = 0xFF;
    // Comes after the chip resets, so that a level they may send through CA2 does not stick. Bit 1
    // is left to select_processor.
    board.font &= ~1;
    if (board.superpet) {
        board.superpet_bit = 0;
        select_processor();
    }
    install_ram_size();
    const u16 settings = readinputport(SETTINGS_PORT);
    if (board.cbm80) {
        // The setting is looked at here and not in banking_w, so switching the expansion on or off
        // waits for the next reset.
        memory_set_bankhandler_w(REGISTER_BANK, 0, settings & EXPANSION_ON ? Writer<u8>(banking_w) : HANDLER_NOP);
        // Called directly, so the normal map is laid out even when the expansion is off and the
        // register ignores writes.
        banking_w(0, 0);
    }
    cbm_drive_config(0, settings & DEVICE_8 ? CBM_IEEE : CBM_NO_DRIVE, 8);
    cbm_drive_config(1, settings & DEVICE_9 ? CBM_IEEE : CBM_NO_DRIVE, 9);
    // The pieces go into the main memory itself, over whatever the firmware put at the same
    // addresses.
    copy_rom_table();
}

void pet_frame_interrupt() {
    // On the SuperPET both processors name this function as their frame routine; setting the same
    // lines again changes nothing.
    if (board.superpet) select_processor();
    const bool business = readinputport(SETTINGS_PORT) & BUSINESS_KEYS;
    board.keys = pet_keyboard_rows(business);
    set_led_status(SHIFT_LOCK_LED, pet_shift_lock(business));
    crtc6845_time(crtc6845);
}

// clang-format off
constexpr ReadRange8 pet_read_map[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x83FF, HANDLER_RAM},
    {0xA000, 0xE7FF, HANDLER_ROM},
    {0xE810, 0xE813, pia_0_r},
    {0xE820, 0xE823, pia_1_r},
    {0xE840, 0xE84F, via_0_r},
    {0xF000, 0xFFFF, HANDLER_ROM},
};

// Writes to RAM are split at 0x1000, 0x2000 and 0x4000, so that install_ram_size can shut off each
// block by itself; reads need no such split.
constexpr WriteRange8 pet_write_map[] = {
    {0x0000, 0x0FFF, HANDLER_RAM},
    {0x1000, 0x1FFF, HANDLER_BANK10},
    {0x2000, 0x3FFF, HANDLER_BANK11},
    {0x4000, 0x7FFF, HANDLER_BANK12},
    {0x8000, 0x83FF, HANDLER_RAM},
    {0xA000, 0xE7FF, HANDLER_ROM},
    {0xE810, 0xE813, pia_0_w},
    {0xE820, 0xE823, pia_1_w},
    {0xE840, 0xE84F, via_0_w},
    {0xF000, 0xFFFF, HANDLER_ROM},
};

// As the plain model's map, with the CRTC's two ports added at 0xE880.
constexpr ReadRange8 pet40_read_map[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x83FF, HANDLER_RAM},
    {0xA000, 0xE7FF, HANDLER_ROM},
    {0xE810, 0xE813, pia_0_r},
    {0xE820, 0xE823, pia_1_r},
    {0xE840, 0xE84F, via_0_r},
    {0xE880, 0xE881, crtc6845_0_port_r},
    {0xF000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 pet40_write_map[] = {
    {0x0000, 0x0FFF, HANDLER_RAM},
    {0x1000, 0x1FFF, HANDLER_BANK10},
    {0x2000, 0x3FFF, HANDLER_BANK11},
    {0x4000, 0x7FFF, HANDLER_BANK12},
    {0x8000, 0x83FF, HANDLER_RAM},
    {0xA000, 0xE7FF, HANDLER_ROM},
    {0xE810, 0xE813, pia_0_w},
    {0xE820, 0xE823, pia_1_w},
    {0xE840, 0xE84F, via_0_w},
    {0xE880, 0xE881, crtc6845_0_port_w},
    {0xF000, 0xFFFF, HANDLER_ROM},
};

// Everything from 0x8000 up goes through banks, since banking_w can swap any of it. HANDLER_BANK6
// covers 0xC000 to 0xE7FF in one piece because those 10 KB move together.
constexpr ReadRange8 pet80_read_map[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x8FFF, HANDLER_BANK1},
    {0x9000, 0x9FFF, HANDLER_BANK2},
    {0xA000, 0xAFFF, HANDLER_BANK3},
    {0xB000, 0xBFFF, HANDLER_BANK4},
    {0xC000, 0xE7FF, HANDLER_BANK6},
    {0xE800, 0xEFFF, HANDLER_BANK7},
    {0xF000, 0xFFFF, HANDLER_BANK8},
};

// The register takes the write at 0xFFF0 in both states, so a program can leave the expansion
// again; a read there gives the byte of the memory behind HANDLER_BANK8.
constexpr WriteRange8 pet80_write_map[] = {
    {0x0000, 0x0FFF, HANDLER_RAM},
    {0x1000, 0x1FFF, HANDLER_BANK10},
    {0x2000, 0x3FFF, HANDLER_BANK11},
    {0x4000, 0x7FFF, HANDLER_BANK12},
    {0x8000, 0x8FFF, HANDLER_BANK1},
    {0x9000, 0x9FFF, HANDLER_BANK2},
    {0xA000, 0xAFFF, HANDLER_BANK3},
    {0xB000, 0xBFFF, HANDLER_BANK4},
    {0xC000, 0xE7FF, HANDLER_BANK6},
    {0xE800, 0xEFFF, HANDLER_BANK7},
    {0xF000, 0xFFEF, HANDLER_BANK8},
    {0xFFF0, 0xFFF0, HANDLER_BANK5},
    {0xFFF1, 0xFFFF, HANDLER_BANK9},
};

// The screen has 2 KB here, and the area above 0x8000 is fixed for the 6502; the pages of bank RAM
// are out of its reach.
constexpr ReadRange8 superpet_read_map[] = {
    {0x0000, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x87FF, HANDLER_RAM},
    {0xA000, 0xE7FF, HANDLER_ROM},
    {0xE810, 0xE813, pia_0_r},
    {0xE820, 0xE823, pia_1_r},
    {0xE840, 0xE84F, via_0_r},
    {0xE880, 0xE881, crtc6845_0_port_r},
    {0xEFF8, 0xEFFF, superpet_r},
    {0xF000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 superpet_write_map[] = {
    {0x0000, 0x0FFF, HANDLER_RAM},
    {0x1000, 0x1FFF, HANDLER_BANK10},
    {0x2000, 0x3FFF, HANDLER_BANK11},
    {0x4000, 0x7FFF, HANDLER_BANK12},
    {0x8000, 0x87FF, HANDLER_RAM},
    {0xA000, 0xE7FF, HANDLER_ROM},
    {0xE810, 0xE813, pia_0_w},
    {0xE820, 0xE823, pia_1_w},
    {0xE840, 0xE84F, via_0_w},
    {0xE880, 0xE881, crtc6845_0_port_w},
    {0xEFF8, 0xEFFF, superpet_w},
    {0xF000, 0xFFFF, HANDLER_ROM},
};

// The chips stand at the same addresses as for the 6502, so either processor can drive them. The
// window at 0x9000 shows the page chosen through 0xEFFC.
constexpr ReadRange8 m6809_read_map[] = {
    {0x0000, 0x7FFF, HANDLER_BANK1},
    {0x8000, 0x87FF, HANDLER_BANK2},
    {0x9000, 0x9FFF, HANDLER_BANK3},
    {0xA000, 0xE7FF, HANDLER_ROM},
    {0xE810, 0xE813, pia_0_r},
    {0xE820, 0xE823, pia_1_r},
    {0xE840, 0xE84F, via_0_r},
    {0xE880, 0xE881, crtc6845_0_port_r},
    {0xEFF8, 0xEFFF, superpet_r},
    {0xF000, 0xFFFF, HANDLER_ROM},
};

// Must keep the same bank ranges as the read map, or a byte written would be read back from
// another place.
constexpr WriteRange8 m6809_write_map[] = {
    {0x0000, 0x7FFF, HANDLER_BANK1},
    {0x8000, 0x87FF, HANDLER_BANK2},
    {0x9000, 0x9FFF, HANDLER_BANK3},
    {0xA000, 0xE7FF, HANDLER_ROM},
    {0xE810, 0xE813, pia_0_w},
    {0xE820, 0xE823, pia_1_w},
    {0xE840, 0xE84F, via_0_w},
    {0xE880, 0xE881, crtc6845_0_port_w},
    {0xEFF8, 0xEFFF, superpet_w},
    {0xF000, 0xFFFF, HANDLER_ROM},
};
// clang-format on

constinit const std::span<const ReadRange8> pet_readmem = pet_read_map, pet40_readmem = pet40_read_map,
                                            pet80_readmem = pet80_read_map, superpet_readmem = superpet_read_map,
                                            superpet_m6809_readmem = m6809_read_map;
constinit const std::span<const WriteRange8> pet_writemem = pet_write_map, pet40_writemem = pet40_write_map,
                                             pet80_writemem = pet80_write_map, superpet_writemem = superpet_write_map,
                                             superpet_m6809_writemem = m6809_write_map;

} // namespace pet
