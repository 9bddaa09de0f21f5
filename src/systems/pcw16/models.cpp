// The Amstrad PCW16: a Z80 at 16 MHz over a 512 KB boot ROM, two 1 MB flash chips and 2 MB of DRAM, the PC's floppy
// controller, two UARTs with a mouse on the first, a printer port, an AT keyboard behind a small controller, a clock,
// a beeper and a 640 x 480 screen. Known by its ROM only.
#include "chips/disk/pc_fdc.h"
#include "chips/io/uart8250.h"
#include "chips/sound/beep.h"
#include "input/port_definitions.h"
#include "media/floppy_device.h"
#include "media/formats/pc_dsk.h"
#include "media/pc_lpt.h"
#include "systems/families.h"
#include "systems/pcw16/pcw16.h"

#include <array>

namespace pcw16 {
namespace {

constexpr int CLOCK = 16'000'000;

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

template <Offset reg> u8 fdc_r(Offset) { return pc_fdc_r(reg); }
template <Offset reg> void fdc_w(Offset, u8 data) { pc_fdc_w(reg, data); }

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
    machine.machine_stop = pcw16_machine_stop;
    machine.set_screen(656, 496);
    machine.palette_size = 32;
    machine.color_table_len = 32;
    machine.palette_init = palette_init_pcw16;
    machine.video_start = video_start_pcw16;
    machine.video_update = video_update_pcw16;
    machine_add_sound(machine, "beeper", beeper);
}

void pcw16_device_config(DeviceConfigBlock& config) {
    config.add_ram(2 * 1024 * 1024);
    config.add(floppy_device_specify(2, floppyoptions_pc));
}

// ---- The keyboard: key c is bit c % 16 of port 4 + c / 16, as the AT keyboard reads it.

struct Key {
    u8 code;
    const char* name;
    HostCodes codes;
};

// clang-format off
constexpr Key keys[] = {
    {0x01, "Esc", KEYCODE_ESC},             {0x02, "1 !", KEYCODE_1},               {0x03, "2 @", KEYCODE_2},
    {0x04, "3 #", KEYCODE_3},               {0x05, "4 $", KEYCODE_4},               {0x06, "5 %", KEYCODE_5},
    {0x07, "6 ^", KEYCODE_6},               {0x08, "7 &", KEYCODE_7},               {0x09, "8 *", KEYCODE_8},
    {0x0A, "9 (", KEYCODE_9},               {0x0B, "0 )", KEYCODE_0},               {0x0C, "- _", KEYCODE_MINUS},
    {0x0D, "= +", KEYCODE_EQUALS},          {0x0E, "<--", KEYCODE_BACKSPACE},       {0x0F, "Tab", KEYCODE_TAB},
    {0x10, "Q", KEYCODE_Q},                 {0x11, "W", KEYCODE_W},                 {0x12, "E", KEYCODE_E},
    {0x13, "R", KEYCODE_R},                 {0x14, "T", KEYCODE_T},                 {0x15, "Y", KEYCODE_Y},
    {0x16, "U", KEYCODE_U},                 {0x17, "I", KEYCODE_I},                 {0x18, "O", KEYCODE_O},
    {0x19, "P", KEYCODE_P},                 {0x1A, "[ {", KEYCODE_OPENBRACE},       {0x1B, "] }", KEYCODE_CLOSEBRACE},
    {0x1C, "Enter", KEYCODE_ENTER},         {0x1D, "L-Ctrl", KEYCODE_LCONTROL},     {0x1E, "A", KEYCODE_A},
    {0x1F, "S", KEYCODE_S},                 {0x20, "D", KEYCODE_D},                 {0x21, "F", KEYCODE_F},
    {0x22, "G", KEYCODE_G},                 {0x23, "H", KEYCODE_H},                 {0x24, "J", KEYCODE_J},
    {0x25, "K", KEYCODE_K},                 {0x26, "L", KEYCODE_L},                 {0x27, "; :", KEYCODE_COLON},
    {0x28, "' \"", KEYCODE_QUOTE},          {0x29, "` ~", KEYCODE_TILDE},           {0x2A, "L-Shift", KEYCODE_LSHIFT},
    {0x2B, "\\ |", KEYCODE_BACKSLASH},      {0x2C, "Z", KEYCODE_Z},                 {0x2D, "X", KEYCODE_X},
    {0x2E, "C", KEYCODE_C},                 {0x2F, "V", KEYCODE_V},                 {0x30, "B", KEYCODE_B},
    {0x31, "N", KEYCODE_N},                 {0x32, "M", KEYCODE_M},                 {0x33, ", <", KEYCODE_COMMA},
    {0x34, ". >", KEYCODE_STOP},            {0x35, "/ ?", KEYCODE_SLASH},           {0x36, "R-Shift", KEYCODE_RSHIFT},
    {0x37, "KP * (PrtScr)", KEYCODE_ASTERISK}, {0x38, "Alt", KEYCODE_LALT},         {0x39, "Space", KEYCODE_SPACE},
    {0x3A, "Caps", KEYCODE_CAPSLOCK},       {0x3B, "F1", KEYCODE_F1},               {0x3C, "F2", KEYCODE_F2},
    {0x3D, "F3", KEYCODE_F3},               {0x3E, "F4", KEYCODE_F4},               {0x3F, "F5", KEYCODE_F5},
    {0x40, "F6", KEYCODE_F6},               {0x41, "F7", KEYCODE_F7},               {0x42, "F8", KEYCODE_F8},
    {0x43, "F9", KEYCODE_F9},               {0x44, "F10", KEYCODE_F10},             {0x45, "NumLock", KEYCODE_NUMLOCK},
    {0x46, "ScrLock", KEYCODE_SCRLOCK},     {0x47, "KP 7 (Home)", KEYCODE_7_PAD},   {0x48, "KP 8 (Up)", KEYCODE_8_PAD},
    {0x49, "KP 9 (PgUp)", KEYCODE_9_PAD},   {0x4A, "KP -", KEYCODE_MINUS_PAD},      {0x4B, "KP 4 (Left)", KEYCODE_4_PAD},
    {0x4C, "KP 5", KEYCODE_5_PAD},          {0x4D, "KP 6 (Right)", KEYCODE_6_PAD},  {0x4E, "KP +", KEYCODE_PLUS_PAD},
    {0x4F, "KP 1 (End)", KEYCODE_1_PAD},    {0x50, "KP 2 (Down)", KEYCODE_2_PAD},   {0x51, "KP 3 (PgDn)", KEYCODE_3_PAD},
    {0x52, "KP 0 (Ins)", KEYCODE_0_PAD},    {0x53, "KP . (Del)", KEYCODE_DEL_PAD},  {0x56, "(84/102)\\", KEYCODE_BACKSLASH2},
    {0x57, "(MF2)F11", KEYCODE_F11},        {0x58, "(MF2)F12", KEYCODE_F12},
    {0x60, "(MF2)KP Enter", KEYCODE_ENTER_PAD},         {0x61, "(MF2)Right Control", KEYCODE_RCONTROL},
    {0x62, "(MF2)KP /", KEYCODE_SLASH_PAD},             {0x63, "(MF2)PRTSCR", KEYCODE_PRTSCR},
    {0x64, "(MF2)ALTGR", KEYCODE_RALT},                 {0x65, "(MF2)Home", KEYCODE_HOME},
    {0x66, "(MF2)Cursor Up", KEYCODE_UP},               {0x67, "(MF2)Page Up", KEYCODE_PGUP},
    {0x68, "(MF2)Cursor Left", KEYCODE_LEFT},           {0x69, "(MF2)Cursor Right", KEYCODE_RIGHT},
    {0x6A, "(MF2)End", KEYCODE_END},                    {0x6B, "(MF2)Cursor Down", KEYCODE_DOWN},
    {0x6C, "(MF2)Page Down", KEYCODE_PGDN},             {0x6D, "(MF2)Insert", KEYCODE_INSERT},
    {0x6E, "(MF2)Delete", KEYCODE_DEL},                 {0x6F, "(MF2)Pause", KEYCODE_PAUSE},
    {0x70, "Print Screen", KEYCODE_PRTSCR},
};
// clang-format on

constexpr auto keyboard_ports = [] {
    constexpr int PORTS = 8;
    std::array<PortDefinitionEntry, std::size(keys) + PORTS> ports{};
    std::size_t next = 0;
    for (int port = 0; port < PORTS; ++port) {
        ports[next++] = port_start();
        for (const Key& key : keys)
            if (key.code / 16 == port) ports[next++] = port_key(u16(1 << key.code % 16), key.name, key.codes);
    }
    return ports;
}();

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

constexpr auto controls = join(system_ports, keyboard_ports);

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
