// The Color Computer 3's GIME: memory management, interrupts, a timer and video.
#pragma once

#include "base/rect.h"
#include "base/types.h"

#include <span>

class Bitmap;

namespace coco {

// ---- Memory, interrupts and timer.

enum GimeInterrupt : u8 {
    GIME_CARTRIDGE = 0x01,
    GIME_KEYBOARD = 0x02,
    GIME_VERTICAL_BORDER = 0x08,
    GIME_HORIZONTAL_BORDER = 0x10,
    GIME_TIMER = 0x20,
};

struct PhysicalMemory {
    std::span<u8> bytes; ///< from an address to the end of the RAM, or of the ROM image
    bool is_ram;
};

void coco3_gime_reset();

u8 coco3_gime_r(Offset offset);
void coco3_gime_w(Offset offset, u8 data);
u8 coco3_mmu_r(Offset offset);
void coco3_mmu_w(Offset offset, u8 data);
void coco3_sam_set_maptype(bool all_ram);

/// Banks 0 to 7 are the CPU's 8 KB pages, and bank 8 is 0xFE00-0xFEFF.
PhysicalMemory coco3_mmu_translate(int bank, Offset offset);

/// A source interrupts as its level rises, if it is enabled then.
void coco3_raise_interrupt(GimeInterrupt source, bool level);
bool gime_irq();
bool gime_firq();

void coco3_m6847_hs_w(Offset, u8 level);
/// Once a scanline.
void coco3_vh_interrupt();

// ---- Video.

constexpr int COCO3_SCREEN_WIDTH = 640;
constexpr int COCO3_PALETTE_SIZE = 78; ///< the GIME's 64 colours, and the artifact blends

struct DisplayLines {
    int first, count;
};

bool video_start_coco3();
void video_update_coco3(Bitmap& bitmap, const Rect& clip);
void coco3_vh_reset();

u8 coco3_gimevh_r(Offset offset);
void coco3_gimevh_w(Offset offset, u8 data);
u8 coco3_palette_r(Offset offset);
void coco3_palette_w(Offset offset, u8 data);

/// Chooses between the GIME's own modes and those of the MC6847.
void coco3_vh_sethires(bool on);
void coco3_vh_blink();
DisplayLines coco3_calculate_rows();

/// Bits 8 and 9 of the next block number that is written, which a video register holds.
u16 coco3_block_extension();

} // namespace coco
