// What the files of the VIC-20 family share: the input ports, the machine's routines and the VIC chip, whose
// video half (video.cpp) and sound half (sound.cpp) share the register file at 0x9000.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/image.h"

#include <array>
#include <span>
#include <string>

class Bitmap;
struct MachineDescription;

namespace vic20 {

using InputPorts = std::span<const PortDefinitionEntry>;

// ---- Input ports.

enum Port : u8 {
    CONTROLLERS_PORT,
    PADDLE_X_PORT,
    PADDLE_Y_PORT,
    LIGHTPEN_X_PORT,
    LIGHTPEN_Y_PORT,
    KEYBOARD_PORT, // five of them, 5 to 9
    RAM_PORT = KEYBOARD_PORT + 5,
    SETTINGS_PORT,
};

// The controllers' port.
constexpr u16 JOY_UP = 0x01, JOY_DOWN = 0x02, JOY_LEFT = 0x04, JOY_RIGHT = 0x08, JOY_BUTTON = 0x10,
              PADDLE_1_BUTTON = 0x20, PADDLE_2_BUTTON = 0x40, LIGHTPEN_SIGNAL = 0x80;
// Keyboard port 6 holds RESTORE, port 7 the shift lock, port 9 the tape keys.
constexpr int RESTORE_PORT = KEYBOARD_PORT + 1, SHIFT_LOCK_PORT = KEYBOARD_PORT + 2, TAPE_KEYS_PORT = KEYBOARD_PORT + 4;
constexpr u16 RESTORE_KEY = 0x0002, SHIFT_LOCK = 0x4000;
constexpr u16 TAPE_PLAY = 0x0004, TAPE_RECORD = 0x0002, TAPE_STOP = 0x0001;
// The settings.
constexpr u16 JOYSTICK_ON = 0x80, PADDLES_ON = 0x40, LIGHTPEN_ON = 0x20, DRAW_POINTER = 0x10, TAPE_ON = 0x08,
              TAPE_SOUND = 0x04, DEVICE_8 = 0x02, DEVICE_9 = 0x01;
// The RAM expansion: bits 0-2 choose, the custom blocks follow.
constexpr u16 RAM_CHOICE = 0x07, RAM_0400 = 0x08, RAM_2000 = 0x10, RAM_4000 = 0x20, RAM_6000 = 0x40, RAM_A000 = 0x80;
enum RamChoice { RAM_NONE, RAM_3K, RAM_8K, RAM_16K, RAM_32K, RAM_CUSTOM };

extern const InputPorts ntsc_ports, japanese_ports, pal_ports, swedish_ports, ieee_ports;

/// Once a frame, from the keyboard ports: byte c holds the keys of column c, a 0 bit for each row held down.
void vic20_sample_keyboard();
/// The rows of the columns that are 0 in `columns`, and the reverse.
u8 vic20_keyboard_rows(u8 columns);
u8 vic20_keyboard_columns(u8 rows);

// ---- The machine.

extern const std::span<const ReadRange8> vic20_readmem, ieee_readmem;
extern const std::span<const WriteRange8> vic20_writemem, ieee_writemem;

void vic20_driver_init();
void vc20_driver_init();
void vic20ieee_driver_init();
void vic20v_driver_init();
void vc20v_driver_init();
void machine_init_vc20();
void vc20_frame_interrupt();
/// Once a run, at the first of the cartridge slot's init and the driver init: clears and fills memory as it
/// stands at power on, so that a cartridge copied in before the driver init stays.
void vc20_memory_init();
std::span<u8> vc20_memory();
/// The tape's status line and the two drives', each empty when it has nothing to say.
std::array<std::string, 3> vic20_status_lines();

// The cartridge slot.
void device_init_vc20_rom(ImageSlot& image);
bool device_load_vc20_rom(ImageSlot& image, std::span<const u8> file);
/// The longest cartridge file of the extension: all the memory from the address that it names; a program file's load
/// address and the memory from 0x0001, the lowest that it may name; for any other, the memory from 0xA000, where a
/// file of other than 16 KB goes. A file that does not fit from its address is refused.
u64 vc20_longest_cartridge(const DeviceDescriptor& device, std::string_view extension);

// ---- The VIC 6560 (NTSC) and 6561 (PAL).

struct VicConfig {
    bool pal = false;
    u8 (*dma_read)(Offset address) = nullptr;       ///< a 14-bit address of the chip's own space
    u8 (*dma_read_color)(Offset address) = nullptr; ///< the low nibble counts
    /// Optional: the chip's two halves of 8 KB where they are plain memory, read without a call a byte.
    std::array<std::span<const u8>, 2> halves{};
};

/// At driver init; the registers keep their values over a reset.
void vic6560_init(const VicConfig& config);
u8 vic6560_port_r(Offset offset);
void vic6560_port_w(Offset offset, u8 data);
/// The machine's periodic routine, once a line at 15625 Hz.
void vic656x_raster_interrupt();
/// Draws status lines as the chip does at the end of a frame: from the last row of the visible area upwards, each
/// above the one before, the first character of each at the area's left edge; a line shows at most 49 characters.
void vic6560_draw_status(Bitmap& bitmap, std::span<const std::string> lines);

/// Palette, screen and the video routines, for the NTSC or PAL chip.
void mdrv_vic6560(MachineDescription& machine, bool pal);

/// The sound half: registers 10 to 14 as they are written, before the video half stores them.
void vic6560_soundport_w(Offset offset, u8 data);
/// The sound slot "custom" of the NTSC chip; the PAL chip's takes its place.
void mdrv_vic6560_sound(MachineDescription& machine);
void mdrv_vic6561_sound(MachineDescription& machine);

} // namespace vic20
