// The Game Boy's memory maps, the registers of its joypad, serial port and timer, and the start of each model.
#include "systems/gameboy/machine.h"

#include "base/bits.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "cpu/z80gb/z80gb.h"
#include "systems/gameboy/cartridge.h"
#include "systems/gameboy/color.h"
#include "systems/gameboy/lcd.h"
#include "systems/gameboy/sound.h"
#include "systems/gameboy/super.h"

namespace gameboy {
namespace {

constexpr u8 P1_IGNORE_DIRECTIONS = 0x10, P1_IGNORE_BUTTONS = 0x20;
constexpr u8 SC_START = 0x80, SC_INTERNAL_CLOCK = 0x01;
constexpr u8 INTERRUPT_BITS = 0x1F;

/// A tick of the timer takes 2 to this power cycles, by the low bits of TAC.
constexpr u8 timer_shifts[] = {10, 4, 6, 8};

/// The addresses from P1 on that read as 0xFF.
constexpr auto unreadable = tabulate<bool, 0x80>([](int offset) {
    const auto within = [offset](int first, int last) { return offset >= first && offset <= last; };
    return within(0x08, 0x0E) || offset == 0x15 || offset == 0x1F || within(0x27, 0x2F) || offset == 0x46 ||
           offset == 0x4C || offset == 0x4E || offset == 0x50 || within(0x57, 0x67) || within(0x6C, 0x6F) ||
           within(0x71, 0x7F);
});

/// The bits that the serial port has still to shift.
int gb_serial_count = 0;

/// The keys are looked at now, and not when P1 is read.
u8 sample_joypad(u8 selection) {
    u8 keys = 0x0F;
    if (!(selection & P1_IGNORE_BUTTONS)) keys &= joypad_buttons();
    if (!(selection & P1_IGNORE_DIRECTIONS)) keys &= joypad_directions();
    return 0xC0 | (selection & 0x30) | keys;
}

void control_serial_port(u8 control) {
    const bool starts = (control & SC_START) && (control & SC_INTERNAL_CLOCK);
    gb_serial_count = starts ? 8 : 0;
    if (starts) gb_ram[SB] = 0xFF;
}

u8 gb_io_r(Offset offset) {
    switch (P1 + offset) {
    case DIV: return high_byte(gb_divcount);
    case TIMA: return low_byte(gb_timer_count >> gb_timer_shift);
    case STAT: return gb_stat_r();
    default: return unreadable[offset] ? 0xFF : gb_ram[P1 + offset];
    }
}

void gb_ie_w(Offset, u8 data) { gb_ram[IE] = data & INTERRUPT_BITS; }

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0x7FFF, bank_handler(CARTRIDGE_ROM_BANK)},
    {0x8000, 0x9FFF, HANDLER_RAM},                      // tiles and maps
    {0xA000, 0xBFFF, bank_handler(CARTRIDGE_RAM_BANK)},
    {0xC000, 0xFE9F, HANDLER_RAM},                      // work RAM, then the sprite table
    {0xFEA0, 0xFEFF, HANDLER_NOP},
    {0xFF00, 0xFF7F, gb_io_r},
    {0xFF80, 0xFFFF, HANDLER_RAM},
};

/// What lies below 0x8000 is up to the cartridge's bank controller.
constexpr WriteRange8 write_map[] = {
    {0x8000, 0x9FFF, HANDLER_RAM},
    {0xA000, 0xBFFF, bank_handler(CARTRIDGE_RAM_BANK)},
    {0xC000, 0xFE9F, HANDLER_RAM},
    {0xFEA0, 0xFEFF, HANDLER_NOP},
    {0xFF00, 0xFF0F, gb_io_w},
    {0xFF10, 0xFF26, gb_sound_w},
    {0xFF27, 0xFF2F, HANDLER_NOP},
    {0xFF30, 0xFF3F, HANDLER_RAM},                      // the wave table
    {0xFF40, 0xFF4B, gb_video_w},
    {0xFF4C, 0xFF7F, HANDLER_NOP},
    {0xFF80, 0xFFFE, HANDLER_RAM},
    {0xFFFF, 0xFFFF, gb_ie_w},
};

// The later models lay their own rows over those.

constexpr WriteRange8 super_writes[] = {
    {0xFF00, 0xFF0F, sgb_io_w},
};

constexpr ReadRange8 color_reads[] = {
    {0x8000, 0x9FFF, bank_handler(VIDEO_RAM_BANK)},
    {0xD000, 0xDFFF, bank_handler(WORK_RAM_BANK)},
};

constexpr WriteRange8 color_writes[] = {
    {0x8000, 0x9FFF, bank_handler(VIDEO_RAM_BANK)},
    {0xD000, 0xDFFF, bank_handler(WORK_RAM_BANK)},
    {0xFEA0, 0xFEFF, HANDLER_RAM},
    {0xFF40, 0xFF7F, gbc_video_w},
};
// clang-format on

constexpr auto super_write_map = join(super_writes, write_map);
constexpr auto color_read_map = join(color_reads, read_map);
constexpr auto color_write_map = join(color_writes, write_map);

/// There is no boot program: this leaves the registers as it would.
void gb_init(const LcdModel& lcd_model) {
    gb_ram = memory_region(REGION_CPU1).data();
    reset_cartridge();

    gb_ram[IE] = gb_ram[IF] = 0;
    // The machine's start leaves the divider counting on from before a reset; the console's reset stops it, and its
    // boot program takes the same time at each start, so here each start finds it at the same count.
    gb_divcount = 0;
    // SC goes through its handler, which stops a transfer that a reset cut short; the machine stores the byte alone, so
    // that such a transfer would end after the reset and interrupt the program that has just started.
    for (const auto [address, value] : {Setting{SB, 0}, {SC, 0x7E}, {TIMA, 0}, {TMA, 0}, {TAC, 0}})
        gb_io_w(address - P1, value);
    reset_lcd(lcd_model);
    reset_sound();
}

} // namespace

constinit const ReadMap gb_readmem = read_map, gbc_readmem = color_read_map;
constinit const WriteMap gb_writemem = write_map, sgb_writemem = super_write_map, gbc_writemem = color_write_map;

void gb_io_w(Offset offset, u8 data) {
    switch (P1 + offset) {
    case P1: data = sample_joypad(data); break;
    case SC: control_serial_port(data); break;
    case DIV: gb_divcount = 0; return;
    case TIMA: gb_timer_count = data << gb_timer_shift; break;
    case TAC:
        gb_timer_shift = timer_shifts[data & 3];
        data |= 0xF8;
        break;
    case IF: data &= INTERRUPT_BITS; break;
    }
    gb_ram[P1 + offset] = data;
}

void serial_step() {
    if (gb_serial_count == 0) return;
    gb_ram[SB] = gb_ram[SB] << 1 | 1; // nothing is at the other end of the cable
    if (--gb_serial_count > 0) return;
    gb_ram[SC] &= ~SC_START;
    cpu_set_irq_line(0, Z80GB_IRQ_SERIAL, HOLD_LINE);
}

void machine_init_gb() { gb_init({.refresh_scanline = gb_refresh_scanline}); }

void machine_init_sgb() {
    gb_init({.refresh_scanline = sgb_refresh_scanline});
    gb_sound_w(NR52 - NR10, 0xF0);
    reset_super();
}

void machine_init_gbc() {
    gb_init({.refresh_scanline = gbc_refresh_scanline,
             .horizontal_blank = gbc_horizontal_blank,
             .works_in_horizontal_blank = gbc_hdma_running});
    reset_color();
}

void machine_stop_gb() {
    save_battery(cartridge_slot());
    gb_ram = gb_spare_ram.data();
}

} // namespace gameboy
