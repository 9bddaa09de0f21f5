// The parts of the Laser 110, 210 and 310 that their files share.
#pragma once

#include "core/machine.h"
#include "media/cassette_image.h"
#include "media/image.h"
#include "video/bitmap.h"

#include <span>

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
/// The four speaker levels, set once the sound has started.
void vtech1_sound_start();

// The disk interface: ports 0x10-0x1F, two drives of raw track images.
u8 vtech1_fdc_r(Offset offset);
void vtech1_fdc_w(Offset offset, u8 data);
void vtech1_fdc_power_on();
void vtech1_fdc_clear_buffer();
bool device_load_vtech1_floppy(ImageSlot& image, FileHandle& file);

/// The "vz" snapshots: a BASIC program or machine code, with its load address.
bool snapshot_load_vtech1(ImageSlot& image, std::span<const u8> file);

/// The "cas" tapes, which hold the bytes of a recording.
extern const CassetteFormat vtech1_cas_format;

} // namespace vtech1
