// What the files of the C16 family share: the input ports, the machine's routines, the TED's video and sound halves
// and the C364's speech port.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/image.h"

#include <array>
#include <span>
#include <string>

struct MachineDescription;

namespace c16 {

using InputPorts = std::span<const PortDefinitionEntry>;

// ---- Input ports.

enum Port : u8 {
    JOYSTICK_1_PORT,
    JOYSTICK_2_PORT,
    KEYBOARD_PORT, // four of them, 2 to 5
    FUNCTION_KEYS_PORT = KEYBOARD_PORT + 4,
    DEVICE_SETTINGS_PORT,
    DRIVES_PORT,
    MACHINE_PORT,
};

// The joysticks' ports.
constexpr u16 JOY_BUTTON = 0x08, JOY_DOWN = 0x10, JOY_UP = 0x20, JOY_RIGHT = 0x40, JOY_LEFT = 0x80;
// Port 4 holds the shift lock, port 6 the swap and the tape keys.
constexpr int SHIFT_LOCK_PORT = KEYBOARD_PORT + 2;
constexpr u16 SHIFT_LOCK = 0x8000, SWAP_GAMEPORTS = 0x2000, TAPE_PLAY = 0x0004, TAPE_RECORD = 0x0002,
              TAPE_STOP = 0x0001;
// Port 7.
constexpr u16 JOYSTICK_1_ON = 0x80, JOYSTICK_2_ON = 0x40, TAPE_ON = 0x20, TAPE_SOUND = 0x10;
// Port 8: what each device number is.
constexpr u16 DRIVE_PROCESSOR = 0xC0, REAL_C1551 = 0x40, REAL_VC1541 = 0x80;
enum DeviceKind : u8 { DEVICE_NONE = 0, DEVICE_C1551 = 1, DEVICE_SERIAL = 3 };
// Port 9.
constexpr u16 SID_CARD = 0x80, SID_D400 = 0x40, NTSC = 0x10, PLUS4_LAYOUT = 0x0C, MEMORY_SIZE = 0x03;
enum Memory : u8 { MEMORY_16K = 0, MEMORY_32K = 2, MEMORY_64K = 3 };

extern const InputPorts c16_ports, c16c_ports, c16v_ports, plus4_ports, plus4c_ports, plus4v_ports;

/// At driver init: no key down, no row selected.
void c16_inputs_init();
/// Once a frame: the eight rows of the matrix and the two joystick bytes.
void c16_sample_inputs();
/// What TED register 0x08 latches: the rows that the latch selects, and the joysticks that `value` selects.
u8 c16_read_keyboard(u8 value);
/// The keyboard's row latch at 0xFD30.
void c16_6529_port_w(Offset offset, u8 data);
u8 c16_6529_port_r(Offset offset);

// ---- The machine.

extern const std::span<const ReadRange8> c16_readmem, plus4_readmem, c364_readmem;
extern const std::span<const WriteRange8> c16_writemem, plus4_writemem, c364_writemem;

void c16_driver_init();
void machine_init_c16();
void c16_frame_interrupt();
void c16_interrupt(bool level);
std::span<u8> c16_memory();
/// Whether the ROMs show, which TED register 0x13 bit 0 tells.
bool c16_roms_visible();
/// The tape's status line, the C1551's where it runs its own processor, and the two simulated drives', each empty
/// when it has nothing to say.
std::array<std::string, 4> c16_status_lines();

// The C364's speech port.
void c364_speech_init();
u8 c364_speech_r(Offset offset);
void c364_speech_w(Offset offset, u8 data);

// The cartridge slot: the images are copied at every reset.
/// The longest file that a slot takes: a program file's load address and the whole of the cartridges' 128 KB.
constexpr u64 LONGEST_CARTRIDGE_FILE = 2 + 0x20000;
bool device_load_c16_rom(ImageSlot& image, std::span<const u8> file);
void device_unload_c16_rom(ImageSlot& image);
void c16_load_cartridges();

// ---- The TED 7360.

struct TedConfig {
    bool pal = true;
    u8 (*dma_read)(Offset address) = nullptr;     ///< RAM as the TED sees it
    u8 (*dma_read_rom)(Offset address) = nullptr; ///< the ROMs, as the selection stands
    /// Optional: where 1 KB block `block` (0 to 63) of the RAM, and of the ROMs, lies when it is plain memory, else
    /// an empty span. They are asked when lines are drawn, and nothing changes them while they are.
    std::span<const u8> (*ram_block)(int block) = nullptr;
    std::span<const u8> (*rom_block)(int block) = nullptr;
};

/// At driver init; the registers keep their values over a reset.
void ted7360_init(const TedConfig& config);
/// The RAM fetch, and its blocks, for the RAM size in force.
void ted7360_set_dma(u8 (*dma_read)(Offset address), std::span<const u8> (*ram_block)(int block) = nullptr);
u8 ted7360_port_r(Offset offset);
void ted7360_port_w(Offset offset, u8 data);
/// The machine's periodic routine, once a line at 15625 Hz.
void ted7360_raster_interrupt();
/// Once a frame: the flash counter.
void ted7360_frame_interrupt();
void mdrv_ted7360(MachineDescription& machine);

/// The sound half: registers 0x0E to 0x12 as they are written, before the video half stores them.
void ted7360_soundport_w(Offset offset, u8 data);
/// The sound slot "ted7360" of the PAL chip; the NTSC chip's takes its place.
void mdrv_ted7360_sound(MachineDescription& machine);
void mdrv_ted7360_ntsc_sound(MachineDescription& machine);

} // namespace c16
