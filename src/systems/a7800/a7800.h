// The Atari 7800: MARIA, which draws each line from lists of objects, and the console around it.
#pragma once

#include "base/rect.h"
#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/image.h"

#include <span>

class Bitmap;

namespace a7800 {

enum InputPort { JOYSTICKS, BUTTONS, VBLANK_INPUT, CONSOLE };
extern const std::span<const PortDefinitionEntry> input_ports;

extern const ReadMap a7800_readmem;
extern const WriteMap a7800_writemem;

void init_a7800_ntsc();
void init_a7800_pal();
void machine_init_a7800();
bool device_load_a7800_cart(ImageSlot& image, std::span<const u8> file);
/// The most of a cartridge file that is read: its header, then the most data that a type places, 8 banks of 16 KB and
/// the bank of extra ROM before them. The header's 32-bit length may count more, which every type refuses, and bytes
/// after the data that it counts are never read, so that a longer file is read only this far.
extern const u32 A7800_LONGEST_FILE;
u32 a7800_partialcrc(std::span<const u8> file);

/// Lines a frame: 262 or 312.
inline constexpr int NTSC_LINES = 262, PAL_LINES = 312;
/// Room for the 512 positions of a line, of which the first 320 are shown.
inline constexpr int SCREEN_WIDTH = 640;
void set_lines_per_frame(int lines);

// MARIA. Its registers are 32 bytes; a write stores the value in the CPU's region as well.
u8 a7800_MARIA_r(Offset offset);
void a7800_MARIA_w(Offset offset, u8 data);

/// Called once a line, where it draws the line and gives the display-list interrupt.
void a7800_interrupt();
bool video_start_a7800();
void video_eof_a7800();

} // namespace a7800
