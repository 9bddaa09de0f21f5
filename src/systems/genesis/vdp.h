// The Mega Drive's video display processor: its memories and registers, its ports, and the picture it makes.
#pragma once

#include "base/bits.h"
#include "base/rect.h"

#include <array>
#include <span>

class Bitmap;

namespace genesis {

constexpr int SCREEN_WIDTH = 320, SCREEN_HEIGHT = 224, COLOR_COUNT = 64;

// clang-format off
enum VdpRegister {
    MODE_1 = 0, MODE_2 = 1, PLANE_A_TABLE = 2, PLANE_B_TABLE = 4, SPRITE_TABLE = 5, BACKDROP = 7,
    SCROLL_MODES = 11, SCREEN_MODE = 12, SCROLL_TABLE = 13, DEBUG_PORT = 14, INCREMENT = 15, PLANE_SIZE = 16,
    DMA_LENGTH_LOW = 19, DMA_LENGTH_HIGH, DMA_SOURCE_LOW, DMA_SOURCE_MIDDLE, DMA_SOURCE_HIGH,
    REGISTER_COUNT,
};
// clang-format on

struct Vdp {
    std::array<u16, 64_KiB / 2> vram{};
    /// The video RAM again as the picture reads it: each 4-byte row of a tile as its eight 4-bit values, one a byte,
    /// the leftmost in the lowest, for each way of flipping the tile. A row's index is the low 13 bits of a name, which
    /// are the tile and its flips, then the row's three bits. Every write to the video RAM unpacks the rows it touches.
    std::array<u64, 4 * 64_KiB / 4> tile_rows{};
    std::array<u16, COLOR_COUNT> cram{};
    std::array<u16, 64> vsram{}; ///< plane A's and plane B's vertical scroll, for each 16 columns
    std::array<u8, REGISTER_COUNT> registers{};

    u16 control_word = 0;
    bool awaiting_second_word = false;
    u8 code = 0; ///< what the data port does
    u16 address = 0;
    u16 fill_value = 0;

    bool horizontal_interrupt_enabled() const { return bit(registers[MODE_1], 4); }
    bool dma_enabled() const { return bit(registers[MODE_2], 4); }
    bool vertical_interrupt_enabled() const { return bit(registers[MODE_2], 5); }
    bool display_enabled() const { return bit(registers[MODE_2], 6); }
    int horizontal_scroll_mode() const { return bits(registers[SCROLL_MODES], 0, 2); }
    bool scrolls_by_column() const { return bit(registers[SCROLL_MODES], 2); }
    int width() const { return bit(registers[SCREEN_MODE], 0) ? 320 : 256; }

    // In cells.
    int plane_width() const { return plane_sizes[bits(registers[PLANE_SIZE], 0, 2)]; }
    int plane_height() const { return plane_sizes[bits(registers[PLANE_SIZE], 4, 2)]; }
    static constexpr int plane_sizes[] = {32, 64, 2, 128};
};

inline Vdp vdp;

u16 genesis_vdp_ctrl_r(Offset, u16);
void genesis_vdp_ctrl_w(Offset, u16 data, u16 mem_mask);
u16 genesis_vdp_data_r(Offset, u16);
void genesis_vdp_data_w(Offset, u16 data, u16 mem_mask);

void palette_init_genesis(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_genesis();
void video_update_genesis(Bitmap& bitmap, const Rect& clip);

} // namespace genesis
