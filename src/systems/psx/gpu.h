// The PlayStation's GPU: its video memory, the command port (GP0), the control and status port (GP1), and the picture
// that it shows.
#pragma once

#include "base/log.h"
#include "base/rect.h"
#include "base/types.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

class Bitmap;

namespace psx {

constexpr int VRAM_WIDTH = 1024;
constexpr int VRAM_ROWS = 1024; ///< rows that a command can name; a shorter memory repeats within them

// Status word bits.
constexpr u32 STATUS_DISPLAY_DISABLED = 1u << 23;
constexpr u32 STATUS_DOWNLOAD_PENDING = 1u << 27;
constexpr u32 STATUS_ODD_FRAME = 1u << 31;
constexpr u32 STATUS_AT_RESET = 0x14802000;

/// The colour tables that stand in for the drawing arithmetic. Built once when the video starts; read-only after.
struct PsxGpuTables {
    // Index (t << 8) | c: t a 5-bit intensity (a texel's channel, or 16), c an 8-bit colour channel.
    std::array<u16, 8192> m_p_n_shade_r, m_p_n_shade_g, m_p_n_shade_b; ///< min(t * c >> 7, 31) at bit 0, 5, 10
    // Index a VRAM pixel: its channel as the t part of a shade index.
    std::array<u16, 65536> m_p_n_texel_r, m_p_n_texel_g, m_p_n_texel_b;
    std::array<u16, 8192> m_p_n_shade_quarter, m_p_n_shade_half, m_p_n_shade_full; ///< t * c >> 9, >> 8, >> 7
    // Index a VRAM pixel: its channel, halved or not, as the d part of a combine index.
    std::array<u16, 65536> m_p_n_dest_half_r, m_p_n_dest_half_g, m_p_n_dest_half_b;
    std::array<u16, 65536> m_p_n_dest_r, m_p_n_dest_g, m_p_n_dest_b;
    // Index (d << 5) | f.
    std::array<u16, 1024> m_p_n_add_r, m_p_n_add_g, m_p_n_add_b; ///< min(d + f, 31) at bit 0, 5, 10
    std::array<u16, 1024> m_p_n_sub_r, m_p_n_sub_g, m_p_n_sub_b; ///< max(d - f, 0) at bit 0, 5, 10
};

/// The whole GPU. A VRAM pixel has red in bits 0-4, green 5-9, blue 10-14 and a flag in bit 15.
struct PsxGpuState {
    std::array<u32, 16> m_packet{};   ///< the words of the GP0 command being gathered
    std::vector<u16> m_p_vram;        ///< width 1024, lines one after the other
    u32 m_n_vram_size = 0;            ///< in pixels
    u32 m_n_gpu_buffer_offset = 0;    ///< where the next GP0 word goes in `m_packet`
    u32 m_n_vramx = 0, m_n_vramy = 0; ///< within the rectangle of an upload or download
    u32 m_n_twy = 0, m_n_twx = 0;     ///< texture window offsets, in texels
    u32 m_n_twv = 0, m_n_twh = 0;     ///< texture window sizes, in texels
    u32 m_n_drawarea_x1 = 0, m_n_drawarea_y1 = 0, m_n_drawarea_x2 = 0, m_n_drawarea_y2 = 0; ///< inclusive
    u32 m_n_horiz_disstart = 0, m_n_horiz_disend = 0, m_n_vert_disstart = 0, m_n_vert_disend = 0;
    u32 m_b_reverseflag = 0; ///< the display is read from the mirrored start column
    s32 m_n_drawoffset_x = 0, m_n_drawoffset_y = 0;
    u32 m_n_displaystartx = 0, m_n_displaystarty = 0;
    u32 m_n_gpustatus = 0;
    u32 m_n_gpuinfo = 0; ///< what the data port gives while no download is pending
    u32 m_n_screenwidth = 0, m_n_screenheight = 0;
    u32 m_n_drawmode = 0;
    u32 m_n_gputype = 0;                        ///< 1 or 2: which layouts the command words use
    std::array<u16*, VRAM_ROWS> m_p_p_vram{};   ///< row n is VRAM line n modulo the VRAM's height
    std::unique_ptr<const PsxGpuTables> tables; ///< shared by every run
};

extern PsxGpuState psx_gpu; // gpu.cpp

[[gnu::cold, gnu::format(printf, 1, 2)]] void write_gpu_log(const char* format, ...);

/// The log of all GPU messages: levels 0 and 1 reach the error log with the program counter first; 2 is dropped.
/// The per-word and per-pixel traces of level 2 are therefore not made at all. Without a log it costs one test.
template <typename... Arguments>
[[gnu::always_inline]] inline void psx_gpu_log(int level, const char* format, Arguments... values) {
    if (level > 1 || !logging()) [[likely]]
        return;
    if constexpr (sizeof...(values) == 0)
        write_gpu_log("%s", format);
    else
        write_gpu_log(format, values...);
}

// ---- For the machine description.

/// Video starts; they build the GPU and register its save-state items. False when VRAM cannot be had.
bool video_start_psx_type1_1024x1024();
bool video_start_psx_type2_1024x512(); ///< the PlayStation's own
bool video_start_psx_type2_1024x1024();
void video_stop_psx();

/// The 65,536 colours of 15-bit VRAM pixels, bit 15 ignored.
void palette_init_psx(std::span<u16> color_table, std::span<const u8> color_prom);

/// Shows the display area of VRAM, at the size that the display mode gives.
void video_update_psx(Bitmap& bitmap, const Rect& clip);

/// The CPU's vertical blank: flips status bit 31 and raises interrupt bit 0x01.
void psx_vblank();

/// GP1 0x00. The machine's reset calls it last.
void psx_gpu_reset();

// ---- For the memory map (1F801810-1F801817): word 0 data (GP0), word 1 control (GP1) and status.

u32 psx_gpu_r(Offset offset, u32 mem_mask);
void psx_gpu_w(Offset offset, u32 data, u32 mem_mask);

// ---- For DMA channel 2.

/// GP0 words, as the data port takes them.
void psx_gpu_write(std::span<const u32> words);
/// Words of a pending download, or the info reply, as the data port gives them.
void psx_gpu_read(std::span<u32> words);

/// The channel's handlers: so many words at a byte address in main RAM, which wraps at its end.
void gpu_dma_write(u32 address, u32 words);
void gpu_dma_read(u32 address, u32 words);

} // namespace psx
