// The KC 85's parts that its files share.
#pragma once

#include "chips/io/z80ctc.h"
#include "core/machine.h"
#include "input/port_definitions.h"
#include "media/image.h"
#include "video/bitmap.h"

#include <span>

namespace kc85 {

// The machines: memory windows switched by the PIO's ports and two latches, the CTC's triggers, the quickloads.
void machine_init_kc85_3();
void machine_init_kc85_4();
u8 kc85_3_port_r(Offset port);
void kc85_3_port_w(Offset port, u8 data);
u8 kc85_4_port_r(Offset port);
void kc85_4_port_w(Offset port, u8 data);
bool quickload_load_kc(ImageSlot& image, std::span<const u8> file);
/// The board's own CTC, and the 85/4's machine init with the CTCs given, the board's first.
extern const Z80CtcInterface kc85_ctc;
void kc85_4_init_with(std::span<const Z80CtcInterface> ctcs);
/// The 64 KB of RAM of the board.
std::span<const u8> kc85_ram();
/// The first byte of the record of the module in the slot that the port names, or 0xFF.
u8 kc85_module_r(Offset port);
/// The PIO first, then the CTC; the CTC has the higher priority.
extern const Z80DaisyChain daisy_chain;

// The D004 disk interface: a second Z80, held in reset, with its floppy controller and CTC, and its window.
void construct_cpu_kc_disc(MachineDescription& machine);
void machine_init_kc85_4d();
u8 kc85_4d_port_r(Offset port);
void kc85_4d_port_w(Offset port, u8 data);

// The keyboard's pulse trains on PIO port B's strobe, and the tape on port A's.
extern const std::span<const PortDefinitionEntry> controls;
void kc85_keyboard_init();
void kc85_pio_ready_a(bool level);
void kc85_pio_ready_b(bool level);
/// Bit 6 of each write to PIO port A: the tape's motor.
void kc85_cassette_motor(bool on);

// The screen: 320 x 256 dots, one colour byte for each 8, replayed through the beam's phases once a frame.
constexpr int SCREEN_WIDTH = 320, SCREEN_HEIGHT = 256;
constexpr int PALETTE_SIZE = 24;
void palette_init_kc85(std::span<u16> color_table, std::span<const u8>);
bool video_start_kc85_3();
bool video_start_kc85_4();
void video_update_kc85_3(Bitmap& bitmap, const Rect& clip);
void video_update_kc85_4(Bitmap& bitmap, const Rect& clip);
/// The 85/3's picture lies in its RAM: the dots from 0x8000, the colours from 0xA800.
void kc85_3_set_video_ram(std::span<const u8> ram);
/// On the 85/4: the screen shown, 0 or 1.
void kc85_4_video_ram_select_bank(int screen);
/// On the 85/4: the dot plane, or with `colour` the colour plane, of a screen, 16 KB.
std::span<u8> kc85_4_get_video_ram_base(int screen, bool colour);
/// From here on, characters whose colour byte has bit 7 show only their background, or all of themselves again.
void kc85_video_set_blink_state(bool hidden);

} // namespace kc85
