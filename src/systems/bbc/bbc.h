// The BBC Micro's board, shared by its machine, its video, its second processor and its records.
#pragma once

#include "base/rect.h"
#include "input/port_definitions.h"
#include "media/image.h"

#include <span>

class Bitmap;

namespace bbc {

/// The regions: CPU 1's holds the RAM, the user region the sixteen pages of paged ROM and then the OS.
constexpr Offset PAGE_SIZE = 0x4000, OS_ROM = 0x40000, MODEL_A_OS_ROM = 0x10000;

extern const std::span<const PortDefinitionEntry> bbc_ports;
/// The keyboard's columns are ports 0-9, the fire buttons port 16 and the analogue axes ports 17-20.
constexpr int FIRE_PORT = 16, FIRST_AXIS_PORT = 17;

// ---- machine.cpp: memory, paging, the VIAs with the keyboard and the sound chip, the converter and the discs.

u8 nop_00_r(Offset);
u8 nop_fe_r(Offset);
u8 nop_ff_r(Offset);
u8 system_via_r(Offset offset);
void system_via_w(Offset offset, u8 data);
u8 user_via_r(Offset offset);
void user_via_w(Offset offset, u8 data);

void memory_w(Offset offset, u8 data);
void memory_a_mirror_w(Offset offset, u8 data);
u8 memorybp1_r(Offset offset);
void memorybp1_w(Offset offset, u8 data);
void memorybp3_w(Offset offset, u8 data);
void memorybp3_128_w(Offset offset, u8 data);
void memorybp4_128_w(Offset offset, u8 data);
void page_selecta_w(Offset offset, u8 data);
void page_selectb_w(Offset offset, u8 data);
void page_selectbp_w(Offset offset, u8 data);

u8 bbc_i8271_read(Offset offset);
void bbc_i8271_write(Offset offset, u8 data);
u8 bbc_wd1770_read(Offset offset);
void bbc_wd1770_write(Offset offset, u8 data);
u8 bbc_upd7002_r(Offset offset);
void bbc_upd7002_w(Offset offset, u8 data);

/// The CPU's once-a-frame routine, the vertical sync; and its 1 kHz one, the keyboard's scan.
void bbc_vertical_sync();
void bbcb_keyscan();

void machine_init_bbca();
void machine_init_bbcb();
void machine_init_bbcb1770();
void machine_init_bbcbp();
void machine_init_bbcb6502();
/// Once a run, before the first machine init: what a reset leaves as it was starts here.
void bbc_power_on();

bool device_load_bbcb_cart(ImageSlot& image, std::span<const u8> file);
bool device_load_bbc_floppy(ImageSlot& drive, FileHandle& file);

// ---- video.cpp: the 6845 and the video ULA.

u8 bbc_6845_r(Offset offset);
void bbc_6845_w(Offset offset, u8 data);
void video_ula_w(Offset offset, u8 data);
/// The screen size from latch bits C0 and C1.
void setscreenstart(int c0, int c1);
/// With the B+'s shadow RAM on, the screen's addresses 0x3000-0x7FFF show 0xB000-0xFFFF.
void bbcbp_setvideoshadow(bool on);
/// Every write to the RAM of CPU 1's region, so that the picture is drawn again when it shows the byte.
void video_ram_written(Offset address);

void palette_init_bbc(std::span<u16> color_table, std::span<const u8>);
bool video_start_bbca();
bool video_start_bbcb();
bool video_start_bbcbp();
void video_update_bbc(Bitmap& bitmap, const Rect& clip);

// ---- tube.cpp: the second processor on the other side of the Tube.

u8 tube_host_r(Offset offset);
void tube_host_w(Offset offset, u8 data);
u8 tube_parasite_r(Offset offset);
void tube_parasite_w(Offset offset, u8 data);
void tube_init();

} // namespace bbc
