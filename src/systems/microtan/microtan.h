// The Microtan 65's parts that its files share.
#pragma once

#include "core/handlers.h"
#include "input/port_definitions.h"
#include "media/image.h"
#include "video/bitmap.h"
#include "video/gfx.h"

#include <span>

namespace microtan {

constexpr Offset VIDEO_RAM = 0x0200;
constexpr int CELLS = 512;
constexpr int MEMORY_SIZE_PORT = 0, JOYSTICK_PORT = 10;

extern const std::span<const PortDefinitionEntry> controls;

// The keyboard: the scan of each frame raises a code, which interrupts until it is taken.
void microtan_interrupt();
/// At machine init: the keys as they stand are taken as already seen.
void microtan_keyboard_reset();
/// At the start of a run.
void microtan_keyboard_forget();
void microtan_raise_key(u8 code);

// The board.
void init_microtan();
void machine_init_microtan();
u8 microtan_via_0_r(Offset offset);
void microtan_via_0_w(Offset offset, u8 data);
u8 microtan_via_1_r(Offset offset);
void microtan_via_1_w(Offset offset, u8 data);
u8 microtan_sio_r(Offset offset);
void microtan_sio_w(Offset offset, u8 data);
u8 microtan_bffx_r(Offset offset);
void microtan_bffx_w(Offset offset, u8 data);
void microtan_sound_w(Offset offset, u8 data);

// The screen: each cell shows a character or a block pattern, by the flag in force when it was written.
extern const std::span<const GfxDecodeEntry> graphics;
void palette_init_microtan(std::span<u16> color_table, std::span<const u8>);
bool video_start_microtan();
void video_update_microtan(Bitmap& bitmap, const Rect& clip);
void microtan_videoram_w(Offset offset, u8 data);
void microtan_set_chunky_graphics(bool on);
/// Cell n's flag is bit n & 7 of byte n / 8; every cell is drawn afresh.
void microtan_set_cell_flags(std::span<const u8> flags);
/// The block patterns, into the second graphics region.
void microtan_make_chunky_patterns();

// Files.
bool snapshot_load_microtan(ImageSlot& image, std::span<const u8> file);
/// The longest snapshot: the long form, with the whole 64 KB of memory. A longer file is turned down as it is mounted,
/// before it is read, and so stops the start as any image refused there does; the loader, which would read it whole
/// first, refuses only one of another length below it, after which the machine runs on as it was.
constexpr std::size_t LONGEST_SNAPSHOT = 64_KiB + 157;
bool quickload_load_microtan_hexfile(ImageSlot& image, std::span<const u8> file);

} // namespace microtan
