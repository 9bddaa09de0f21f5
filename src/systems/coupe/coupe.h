// The SAM Coupé's parts that its files share.
#pragma once

#include "core/handlers.h"
#include "input/port_definitions.h"
#include "media/floppy_drive.h"

#include <array>
#include <span>

namespace coupe {

constexpr std::size_t PAGE_SIZE = 0x4000;
constexpr int SCREEN_WIDTH = 512, SCREEN_LINES = 192, LINES_PER_FRAME = 202;
constexpr int PALETTE_SIZE = 128;

/// The registers behind the ports, one byte each, as the guest last wrote or the board last set them.
struct CoupeState {
    u8 LMPR = 0x0F;     ///< low memory page: bits 0-4 the page at 0x4000 less one, 5 RAM at 0x0000, 6 ROM 1 at 0xC000
    u8 HMPR = 0x01;     ///< high memory page: bits 0-4 the page at 0x8000
    u8 VMPR = 0x81;     ///< video memory page: bits 0-4 the screen's page, 5-6 the mode
    u8 LINE_INT = 0xFF; ///< the line that interrupts; 192 and above never do
    u8 STAT = 0x1F;     ///< bit 0 low for the line interrupt, bit 3 for the frame's
    u8 CURLINE = 0;     ///< 0-201
    u8 HPEN = 0;        ///< the line counter as last latched
    u8 LPEN = 0;
    std::array<u8, 16> CLUT{}; ///< 7 bits each, an index into the palette
    u8 SOUND_ADDR = 0;
    std::array<u8, 32> SOUND_REG{}; ///< the last value written to each of the sound chip's registers
    std::span<const u8> sam_screen; ///< the screen's page in RAM and what follows it
};

extern CoupeState coupe_state;

extern const std::span<const PortDefinitionEntry> controls;

void machine_init_coupe();
bool video_start_coupe();
/// The per-line routine, 202 times a frame: interrupts, status and drawing.
void coupe_line_interrupt();
u8 coupe_port_r(Offset port);
void coupe_port_w(Offset port, u8 data);
bool device_load_coupe_floppy(ImageSlot& drive, FileHandle& file);

/// Rows 0-7 for each 0 in `rows`; with all bits set, the cursor row in bits 0-4 and nothing in 5-7.
u8 coupe_keyboard_r(u8 rows);

void palette_init_coupe(std::span<u16> color_table, std::span<const u8> color_prom);
/// Draws screen line `line` (0-191) in the mode of `VMPR`.
void coupe_draw_line(int line);

} // namespace coupe
