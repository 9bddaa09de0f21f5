// The Amstrad PCW16: a Z80 at 16 MHz over a 512 KB boot ROM, two 1 MB flash chips and 2 MB of DRAM, the PC's floppy
// controller, two UARTs with a mouse on the first, a printer port, an AT keyboard behind a small controller, a clock,
// a beeper and a 640 x 480 screen. Known by its ROM only.
#include "chips/disk/pc_fdc.h"
#include "chips/io/uart8250.h"
#include "chips/sound/beep.h"
#include "input/pc_keyboard.h"
#include "input/port_definitions.h"
#include "media/floppy_device.h"
#include "media/formats/pc_dsk.h"
#include "media/pc_lpt.h"
#include "systems/families.h"
#include "systems/pcw16/pcw16.h"

#include <array>

namespace pcw16 {
namespace {

// The tables here connect the Z80 to the board in machine.cpp and to the PC-style chips, and
// describe the machine, its inputs and its ROM to the emulator core. A write to ports 0xF0-0xF3
// selects a page for one quarter, and the board then repoints the memory banks named in the two
// memory maps. Bank numbers, input port numbers and the ROM's load address are agreed with
// machine.cpp by value alone, so both sides must change together.
constexpr int CLOCK = 16'000'000;

// pcw16_update_bank takes quarter + 1 as the read bank and quarter + 5 as the write bank. Address
// 0x8000 is in quarter 2, so it reads through bank 3 and writes through bank 7; a boot ROM page
// can thus be read while its writes are dropped.
constexpr ReadRange8 readmem_pcw16[] = {
    {0x0000, 0x3FFF, HANDLER_BANK1},
    {0x4000, 0x7FFF, HANDLER_BANK2},
    {0x8000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xFFFF, HANDLER_BANK4},
};

constexpr WriteRange8 writemem_pcw16[] = {
    {0x0000, 0x3FFF, HANDLER_BANK5},
    {0x4000, 0x7FFF, HANDLER_BANK6},
    {0x8000, 0xBFFF, HANDLER_BANK7},
    {0xC000, 0xFFFF, HANDLER_BANK8},
};

// The register is fixed at compile time because ports do not follow register order: 0x1F reads
// register 7 but writes register 4. The handler's own offset is ignored.
template <Offset reg> u8 fdc_r(Offset) { return pc_fdc_r(reg); }
template <Offset reg> void fdc_w(Offset, u8 data) { pc_fdc_w(reg, data); }

// Handlers get the offset within their range, so 0xF9 reaches pcw16_rtc_r as 0 and 0xFF as 6, the
// year.
constexpr ReadRange8 readport_pcw16[] = {
    {0x1C, 0x1C, fdc_r<4>},
    {0x1D, 0x1D, fdc_r<5>},
    {0x1F, 0x1F, fdc_r<7>},
    {0x20, 0x27, uart8250_0_r},
    {0x28, 0x2F, uart8250_1_r},
    {0x38, 0x3A, pc_parallelport0_r},
    {0xF0, 0xF3, pcw16_bank_select_r},
    {0xF4, 0xF4, pcw16_keyboard_data_shift_r},
    {0xF5, 0xF5, pcw16_keyboard_status_r},
    {0xF7, 0xF7, pcw16_interrupt_counter_r},
    {0xF8, 0xF8, pcw16_system_status_r},
    {0xF9, 0xFF, pcw16_rtc_r},
};

// Port 0xF9 is not symmetrical: it reads the clock's fractions but writes its control byte.
constexpr WriteRange8 writeport_pcw16[] = {
    {0x1A, 0x1A, fdc_w<2>},
    {0x1D, 0x1D, fdc_w<5>},
    {0x1F, 0x1F, fdc_w<4>},
    {0x20, 0x27, uart8250_0_w},
    {0x28, 0x2F, uart8250_1_w},
    {0x38, 0x3A, pc_parallelport0_w},
    {0xE0, 0xEF, pcw16_palette_w},
    {0xF0, 0xF3, pcw16_bank_select_w},
    {0xF4, 0xF4, pcw16_keyboard_data_shift_w},
    {0xF5, 0xF5, pcw16_keyboard_control_w},
    {0xF7, 0xF7, pcw16_video_control_w},
    {0xF8, 0xF8, pcw16_system_control_w},
    {0xF9, 0xFF, pcw16_rtc_w},
};

constexpr BeepInterface beeper = {.mixing_levels = {100}};

void construct_pcw16(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = readmem_pcw16,
                                 .write_map = writemem_pcw16,
                                 .port_read_map = readport_pcw16,
                                 .port_write_map = writeport_pcw16,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 2500;
    machine.machine_init = pcw16_machine_init;
    // Stores both flash chips in their files when the run ends.
    machine.machine_stop = pcw16_machine_stop;
    machine.set_screen(656, 496);
    // pcw16_palette_w keeps five bits of each value, hence 32 colours.
    machine.palette_size = 32;
    machine.color_table_len = 32;
    machine.palette_init = palette_init_pcw16;
    machine.video_start = video_start_pcw16;
    machine.video_update = video_update_pcw16;
    machine_add_sound(machine, "beeper", beeper);
}

void pcw16_device_config(DeviceConfigBlock& config) {
    // Bank values 0x80-0xFF select 128 pages of 16 KB, exactly 2 MB: the last starts at 0x1FC000
    // and ends at 0x200000. With less memory, high pages would run past the end.
    config.add_ram(2 * 1024 * 1024);
    config.add(floppy_device_specify(2, floppyoptions_pc));
}

// ---- The keyboard: key c is bit c % 16 of port 4 + c / 16, as the AT keyboard reads it.

constexpr PcKey print_screen[] = {{0x70, "Print Screen", KEYCODE_PRTSCR}};
// Print Screen, key 0x70, lands on bit 0 of port 4 + 7 = 11.
constexpr auto keys = join(pc_keys_keypad_alone, mf2_keys, print_screen);
constexpr auto keyboard_ports = scan_code_ports<keys>();

// The order is fixed by machine.cpp, which reads vertical blank and the power switch from port 0
// and bases the mouse at port 1. These four ports put the keyboard at port 4.
constexpr PortDefinitionEntry system_ports[] = {
    port_start(),
    port_bit(0x04, IPT_VBLANK),
    dip_switch(0x40, 0x40, "Power Switch/Suspend"),
    dip_setting(0x00, "Off"),
    dip_setting(0x40, "On"),

    port_start(ACTIVE_LOW),
    port_bit(0x04, P1_BUTTON1, "Mouse Left Button", {KEYCODE_Q, JOYCODE_1_BUTTON1}),
    port_bit(0x02, P1_BUTTON2, "Mouse Middle Button", {KEYCODE_W, JOYCODE_1_BUTTON2}),
    port_bit(0x01, P1_BUTTON3, "Mouse Right Button", {KEYCODE_E, JOYCODE_1_BUTTON3}),

    port_start(),
    port_analog(0xFFF, 0, P1_TRACKBALL_X, {.maximum = 0xFFF, .sensitivity = 100}),

    port_start(),
    port_analog(0xFFF, 0, P1_TRACKBALL_Y, {.maximum = 0xFFF, .sensitivity = 100}),
};

// The system ports must come first; one more or fewer would shift the keyboard off its base of 4.
constexpr auto controls = join(system_ports, keyboard_ports);

// The region is 0x10000 + 0x80000 bytes, and pcw16_update_bank counts boot pages from 0x10000, so
// page 3 starts at 0x1C000.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x90000),
    rom_file("pcw045.sys", 0x10000, 0x80000, crc(0xC642F498)),
};

const SystemDriver driver_pcw16 = {
    .source_file = "systems/pcw16",
    .name = "pcw16",
    .description = "PCW16",
    .year = "1995",
    .maker = "Amstrad plc",
    .machine_constructor = construct_pcw16,
    .input_port_list = controls,
    .init = pcw16_driver_init,
    .rom_list = roms,
    .device_config_constructor = pcw16_device_config,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_pcw16};

} // namespace
} // namespace pcw16

extern constinit const Family pcw16_family = {.identification_only = pcw16::records};
