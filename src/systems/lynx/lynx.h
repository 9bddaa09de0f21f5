// What the parts of the Lynx share: its memory, the cartridge port, the screen and the entry points of its two chips.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/image.h"
#include "sound/sound.h"
#include "video/bitmap.h"

#include <array>

namespace lynx {

constexpr u32 RAM_SIZE = 64_KiB;
constexpr u32 BOOT_ROM = 0x10000, BOOT_ROM_SIZE = 0x200; ///< where the boot ROM lies in the CPU's region
constexpr u32 CARTRIDGE_AREA_SIZE = 1_MiB;
/// A cartridge file's header, and a program file's, before what they hold.
constexpr u32 HEADER_SIZE = 64, PROGRAM_HEADER_SIZE = 10;
constexpr int CPU_CLOCK = 4'000'000;

/// The frame buffer: two pixels a byte, the left one in the high nibble.
constexpr int SCREEN_WIDTH = 160, SCREEN_LINES = 102, LINE_BYTES = 80;

/// The cartridge is read a byte at a time through a counter within a page; Mikey shifts in the page's number.
struct CartridgePort {
    u16 granularity = 1; ///< bytes a page, from the cartridge's header
    u8 bank = 0;
    u16 offset = 0;
};

extern CartridgePort cartridge_port;
/// 0 upright, 1 turned clockwise, 2 counterclockwise; settled once a frame.
extern int lynx_rotate;
/// The host pen of each of the 16 colour numbers.
extern std::array<u16, 16> lynx_palette;

extern const std::span<const PortDefinitionEntry> input_ports;
constexpr int PORT_JOYSTICK = 0, PORT_SWITCHES = 1, PORT_CONFIGURATION = 2;

extern const ReadMap lynx_readmem;
extern const WriteMap lynx_writemem;

/// The 64 KB of RAM, then the boot ROM.
std::span<u8> lynx_memory();

/// $FFF9: which of Suzy, Mikey, the boot ROM and the vectors are seen, and where RAM shows through instead.
void lynx_memory_config(Offset offset, u8 data);

bool device_load_lynx_cart(ImageSlot& image, std::span<const u8> file);
bool lynx_quickload(ImageSlot& image, std::span<const u8> file);
u32 lynx_partialcrc(std::span<const u8> file);

// The screen.

/// Draws the lines from the next one not yet drawn up to `line`, and with -1 ends the frame.
void lynx_draw_lines(int line);
/// The rotation that the software database gives the image just loaded; none before one is.
void lynx_set_database_rotation(ImageSlot& image);
void lynx_forget_database_rotation(ImageSlot& image);
bool video_start_lynx();
void lynx_frame_int();
void palette_init_lynx(std::span<u16> color_table, std::span<const u8> color_prom);

// Suzy.

u8 suzy_read(Offset offset);
void suzy_write(Offset offset, u8 data);
/// Once a run, before the first reset.
void suzy_start();
/// Clears the registers and the overflow flag.
void suzy_reset();

// Mikey.

u8 mikey_read(Offset offset);
void mikey_write(Offset offset, u8 data);
/// A register as stored, for the line renderer.
u8 mikey_register(u8 offset);
/// One count from the timer or channel before a linked timer.
void lynx_timer_count_down(int timer);
/// Whether the timer counts the expiries of the timer or channel before it rather than time.
bool lynx_timer_is_linked(int timer);
void machine_init_lynx();

// Sound, inside Mikey: `address` is from $FD00.

void lynx_audio_write(Offset address, u8 data);
u8 lynx_audio_read(Offset address);
void lynx_audio_count_down(int channel);
void lynx_audio_reset();
extern const CustomSoundInterface lynx_sound_interface, lynx2_sound_interface;

} // namespace lynx
