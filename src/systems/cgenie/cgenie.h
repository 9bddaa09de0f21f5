// The Colour Genie's parts, and the state that they share.
#pragma once

#include "chips/sound/ay8910.h"
#include "chips/sound/dac.h"
#include "core/driver.h"
#include "media/device.h"
#include "video/bitmap.h"
#include "video/gfx.h"

#include <array>
#include <span>
#include <string>

namespace cgenie {

constexpr int SWITCH_PORT = 0, FIRST_KEYBOARD_PORT = 1;
constexpr int JOYSTICK_PORT = 9, KEYPAD_PORT = 13;

enum Switch : u8 {
    FLOPPIES = 0x80,
    DOS_ROM = 0x40,
    EXTENSION = 0x20,
    TV_SET = 0x10,
    VIRTUAL_TAPE = 0x08,
    MEMORY_32K = 0x04,
};

enum PortFf : u8 {
    TAPE_LEVEL = 0x01,
    BACKGROUND_MAGENTA = 0x04,
    FONT_HIGH_FIXED = 0x08, ///< codes 192-255 from the ROM; clear, from font RAM
    FONT_LOW_FIXED = 0x10,  ///< codes 128-191
    GRAPHICS_MODE = 0x20,
    BACKGROUND_COLOUR = 0xC0,
};

constexpr Offset COLOUR_RAM = 0xF000, FONT_RAM = 0xF400;
constexpr int SCREEN_WIDTH = 384, SCREEN_HEIGHT = 256;

struct CgenieState {
    u8 port_ff = 0xFF;
    int tv_mode = -1;
    std::array<int, 4> font_offset{}; ///< added to a code, by its top two bits
    bool graphics = false;
    std::string frame_message;
    int frame_time = 0; ///< frames left to show the message
};

extern CgenieState cgenie_state;

extern const std::span<const ReadRange8> cgenie_reads;
extern const std::span<const WriteRange8> cgenie_writes;
extern const std::span<const ReadRange8> cgenie_port_reads;
extern const std::span<const WriteRange8> cgenie_port_writes;
extern const Ay8910Interface psg;
extern const DacInterface dac;

void machine_init_cgenie();
void machine_stop_cgenie();
void cgenie_timer_interrupt();
DeviceDescriptor cgenie_floppy_device();

void cgenie_port_ff_w(Offset, u8 data);
/// Shows a note at the bottom of the screen for half a second.
void cgenie_note(std::string message);

// ---- Video.
extern const std::span<const GfxDecodeEntry> graphics_sets;
void palette_init_cgenie(std::span<u16> color_table, std::span<const u8>);
bool video_start_cgenie();
void video_update_cgenie(Bitmap& bitmap, const Rect& clip);
void video_reset_cgenie();
void cgenie_frame_interrupt();
u8 cgenie_index_r(Offset);
void cgenie_index_w(Offset, u8 data);
u8 cgenie_register_r(Offset);
void cgenie_register_w(Offset, u8 data);
u8 cgenie_colorram_r(Offset offset);
void cgenie_colorram_w(Offset offset, u8 data);
/// The background, colour 0, as the port's bits and the display choose it.
void cgenie_set_background(u8 port_ff);

// ---- Tapes.
DeviceDescriptor cgenie_cassette_device();
void cgenie_tape_reset();
void cgenie_tape_stop();
void cgenie_tape_write();
/// Whether the level of the tape's bit changes.
bool cgenie_tape_read();

} // namespace cgenie
