// What the files of the C64 family share.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"

#include <span>

namespace c64 {

using InputPorts = std::span<const PortDefinitionEntry>;

// Input ports.
enum Port : u8 {
    JOYSTICKS_PORT,
    PADDLE_1_PORT,
    MOUSE_X_PORT = 5,
    MOUSE_Y_PORT,
    GAMEPORTS_PORT,
    SETTINGS_PORT,
    KEYBOARD_PORT, // five of them, 9 to 13
    RESTORE_PORT = KEYBOARD_PORT + 1,
};
constexpr u16 RESTORE_KEY = 0x0002;
constexpr u16 SWAP_GAMEPORTS = 0x0100;
constexpr int SHIFT_LOCK_PORT = KEYBOARD_PORT + 2;
constexpr u16 SHIFT_LOCK = 0x8000;
enum Led { SWAP_LED, SHIFT_LOCK_LED };
constexpr u16 SID_8580 = 0x0080;
constexpr u16 CARTRIDGE_TYPE = 0x001C;
constexpr u16 SERIAL_DEVICE_8 = 0x0002, SERIAL_DEVICE_9 = 0x0001;
constexpr u16 TAPE_ON = 0x4000, TAPE_SOUND = 0x2000, TAPE_PLAY = 0x1000, TAPE_RECORD = 0x0800, TAPE_STOP = 0x0400;

extern const InputPorts c64_ports;
extern const InputPorts ultimax_ports;
extern const InputPorts c64gs_ports;
extern const InputPorts swedish_ports;
extern const InputPorts sx64_ports;
extern const InputPorts vip64_ports;
extern const InputPorts c128_ports, c128ger_ports, c128fra_ports, c128ita_ports, c128swe_ports;

// The C128's settings and switches.
constexpr u16 C128_RGBI = 0x0020;       ///< port 8: the monitor shows the 80-column screen
constexpr u16 C128_80_COLUMNS = 0x0200; ///< port 13: the screen that the firmware starts on
constexpr u16 C128_CAPSLOCK = 0x1000;   ///< port 13
constexpr int C128_KEYS_PORT = 13;

extern const InputPorts c65_ports, c65ger_ports;
constexpr u16 C65_CAPSLOCK = 0x1000; ///< port 13

extern const std::span<const ReadRange8> c64_readmem, ultimax_readmem;
extern const std::span<const WriteRange8> c64_writemem, ultimax_writemem;

// The models differ in what they have.
void c64_driver_init(); ///< once a run
/// The built-in drive becomes device 8 on the serial bus.
void ultimax_driver_init();
void c64gs_driver_init();
void sx64_driver_init();
constexpr int SX64_DRIVE_CPU = 1;
void machine_init_c64();
void machine_init_c64pal();
void machine_init_c64gs();
void machine_init_sx64();
void machine_init_ultimax();
void c64_frame_interrupt();

u8 c64_m6510_port_r(Offset offset);
void c64_m6510_port_w(Offset offset, u8 data);
void c64_colorram_write(Offset offset, u8 data);
int c64_paddle_read(int which);

/// Once a run, before the first frame: nothing pressed.
void c64_start_inputs();
/// The keyboard columns and the two joystick bytes, from the input ports, once a frame.
void c64_sample_inputs();
/// What CIA 1 reads: the rows of the columns selected on port A, and the reverse.
u8 c64_keyboard_rows(u8 columns);
u8 c64_keyboard_columns(u8 rows);
/// The C128's columns, with the three more that the VIC-IIe's keyboard lines select, active low.
void c128_sample_inputs();
u8 c128_keyboard_rows(u8 columns, u8 lines);
/// The C65's columns, and the one more that its 6511 port selects.
void c65_sample_inputs();
u8 c65_keyboard_rows(u8 columns, bool extra_column);
int c64_paddle(u8 select, int which);

} // namespace c64
