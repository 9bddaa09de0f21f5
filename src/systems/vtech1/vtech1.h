// The parts of the Lasers, the 110/210/310 and the 350/500/700, that their files share.
#pragma once

#include "core/machine.h"
#include "media/cassette_image.h"
#include "media/image.h"
#include "video/bitmap.h"

#include <span>

struct GfxDecodeEntry;

namespace vtech1 {

// The input ports, in the order of the table.
enum Port {
    SWITCHES_PORT = 0,
    FIRST_ROW_PORT = 1, ///< eight rows of six keys
    EDIT_KEYS_PORT = 9,
    FIRST_JOYSTICK_PORT = 10, ///< four: each player's directions and first button, then the second button
};
enum Switch : u8 { RAM_MODULE = 0x80, DOS_EXTENSION = 0x40 };

constexpr Offset VIDEO_RAM = 0x7000;

u8 vtech1_keyboard_r(Offset offset);
void vtech1_latch_w(Offset offset, u8 data);
u8 vtech1_joystick_r(Offset offset);
/// Each model puts its 16 KB RAM module at another place.
void machine_init_laser110();
void machine_init_laser210();
void machine_init_laser310();
void vtech1_interrupt();

bool video_start_vtech1();
void palette_init_vtech1(std::span<u16> color_table, std::span<const u8> color_prom);
void palette_init_laser110(std::span<u16> color_table, std::span<const u8> color_prom);

// The disk interface: ports 0x10-0x1F, two drives of raw track images.
u8 vtech1_fdc_r(Offset offset);
void vtech1_fdc_w(Offset offset, u8 data);
void vtech1_fdc_power_on();
void vtech1_fdc_clear_buffer();
bool device_load_vtech1_floppy(ImageSlot& image, FileHandle& file);

u8 laser_fdc_r(Offset offset);
void laser_fdc_w(Offset offset, u8 data);
void laser_fdc_power_on();
bool device_load_laser_floppy(ImageSlot& image, FileHandle& file);

// The Laser 350/500/700.
void machine_init_laser350();
void machine_init_laser500();
void machine_init_laser700();
void init_laser();
void laser_bank_select_w(Offset offset, u8 data);
void laser_bg_mode_w(Offset offset, u8 data);
void laser_two_color_w(Offset offset, u8 data);
void laser_interrupt();
bool video_start_laser();
void palette_init_laser(std::span<u16> color_table, std::span<const u8> color_prom);
/// The characters, plain and doubled, and the graphics bytes at each width and in 16 colours, for the graphics
/// viewer: the screen is drawn from the same dots directly.
extern const std::span<const GfxDecodeEntry> laser_graphics_sets;
void video_update_laser(Bitmap& bitmap, const Rect& clip);
bool device_load_laser_cart(ImageSlot& image, std::span<const u8> file);
/// The most of a cartridge file that is read: the cartridge's 64 KB window, which a longer file fills, and no more.
inline constexpr std::size_t LASER_CARTRIDGE_SIZE = 0x10000;
void device_unload_laser_cart(ImageSlot& image);
/// A note on the screen for 30 frames.
[[gnu::format(printf, 1, 2)]] void laser_frame_note(const char* format, ...);

/// The "vz" snapshots: a BASIC program or machine code, with its load address, after a header of 24 bytes.
constexpr std::size_t SNAPSHOT_HEADER = 24;
bool snapshot_load_vtech1(ImageSlot& image, std::span<const u8> file);

/// The "cas" tapes, which hold the bytes of a recording, of each family.
extern const CassetteFormat vtech1_cas_format;
extern const CassetteFormat vtech2_cas_format;

} // namespace vtech1
