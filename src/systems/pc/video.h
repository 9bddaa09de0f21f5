// The PC's video adapters, on one framework: each adapter picks a renderer for its mode and reports the picture's
// size; the framework resizes the screen and runs the renderer into a bitmap that keeps the picture between frames.
#pragma once

#include "chips/video/crtc6845.h"
#include "core/machine_description.h"
#include "video/bitmap.h"
#include "video/gfx.h"
#include "video/palette.h"

#include <array>

namespace pc {

/// Draws the frame with the 6845, or with none.
using PcVideoRenderer = void (*)(Bitmap& bitmap, Crtc6845Chip* crtc);
/// Looks at the adapter's registers and returns the renderer for the mode, or null while the display is off. On entry
/// the size is the 6845's characters and lines; the routine scales the width to pixels.
using PcVideoChooseMode = PcVideoRenderer (*)(int& width, int& height, Crtc6845Chip* crtc);

/// Creates the 6845 (without a config, none) and a dirty map of `size` bytes (without one, no map and no bitmap).
Crtc6845Chip* pc_video_start(const Crtc6845Config* config, PcVideoChooseMode choose, u32 size);
void video_update_pc_video(Bitmap& bitmap, const Rect& clip);
/// How often the bitmap was cleared for a new size: a renderer that leaves unchanged lines as they are draws all of
/// them after that.
u32 pc_video_clearings();
/// Stores a byte of video RAM, and marks it when it changes.
void pc_video_videoram_w(Offset offset, u8 data);

/// The graphics bytes of the decode lists: four pixels of two bits each, the leftmost in bits 7-6.
inline constexpr GfxDecodeLayout two_bit_pixels = {
    .width = 4,
    .height = 1,
    .element_count = 256,
    .planes = 2,
    .plane_offsets = {0, 1},
    .x_offsets = gfx_steps(2),
    .element_increment = 8,
};

/// The RGBI colours, then the greys that stand in for them on a monochrome monitor.
extern const std::array<Rgb, 32> cga_palette;

// ---- What the text adapters share.

/// A blink counter: its phase changes every 64 calls, and the cursor shows while bit 5 is set.
struct TextBlink {
    int counter = 0;
    int phase = 0;
    /// True when the phase has just changed.
    bool advance();
    bool cursor_visible() const { return counter & 0x20; }
    bool cursor_changed() const { return (counter & 0x1F) == 0; }
};

/// Marks the cell that shows the cursor, and also the one that showed it before: the adapters' documented callback
/// marks only the new cell, which leaves the cursor's picture in the buffer at the cell it left.
struct CursorCells {
    u32 shown = 0;
    void mark(const Crtc6845Cursor& cursor, u32 limit);
};

/// Marks the attribute of every blinking cell on the screen; `wrap` is the size of the video RAM that the text wraps
/// in.
void mark_blinking_cells(const Crtc6845Chip* crtc, u32 wrap);
/// A filled box clipped to the bitmap.
void fill_clipped(Bitmap& bitmap, const Rect& box, Pen pen);
/// The cursor over a cell whose top left corner is (x, y).
void draw_cursor(Bitmap& bitmap, const Crtc6845Cursor& cursor, int x, int y, int width, int cell_height, Pen pen);
/// The 6845's registers as the renderers use them.
struct TextGeometry {
    int columns, rows, cell_height;
    u32 start; ///< in bytes
};
TextGeometry text_geometry(const Crtc6845Chip* crtc);

/// Writes the 0-255 table that the graphics modes' elements are decoded from.
void write_pattern_table(u32 offset);
/// Maps a text adapter at its card's addresses: the video RAM window of `size` bytes, marked as it is written, and
/// its sixteen ports. Returns the window.
std::span<u8> install_text_adapter(u32 window, u32 size, Offset ports, Reader<u8> read, Writer<u8> write);

// ---- The adapters.

void construct_pcvideo_cga(MachineDescription& machine);
void construct_pcvideo_mda(MachineDescription& machine);
/// The driver inits' part: maps and video RAM.
void pc_cga_init();
void pc_mda_init();
/// Four times a frame.
void pc_cga_timer();
void pc_mda_timer();

// What the AGA drives of the colour and the monochrome adapter, on a 6845 of its own.
void fill_cga_colortable(std::span<u16> colortable); ///< 928 entries
void fill_mda_colortable(std::span<u16> colortable); ///< 514 entries
/// Starts the adapter's registers afresh on the chip; the monochrome one with its text and graphics sets.
void pc_cga_attach(Crtc6845Chip* crtc);
void pc_mda_attach(Crtc6845Chip* crtc, int first_set, int flags, int graphics_set);
PcVideoRenderer pc_cga_choosevideomode(int& width, int& height, Crtc6845Chip* crtc);
PcVideoRenderer pc_mda_choosevideomode(int& width, int& height, Crtc6845Chip* crtc);
void pc_cga_cursor(const Crtc6845Cursor& cursor);
void pc_mda_cursor(const Crtc6845Cursor& cursor);
u8 pc_CGA_r(Offset offset);
void pc_CGA_w(Offset offset, u8 data);
u8 pc_MDA_r(Offset offset);
void pc_MDA_w(Offset offset, u8 data);

// ---- The PC1512's colour adapter, with its four planes.

/// The colour adapter's start with the 6845 whose timing is fixed.
bool video_start_pc_cga_fixed_timing();
u8 pc_cga_color_select();
void pc1512_gfx_640(Bitmap& bitmap, Crtc6845Chip* crtc);
void construct_pcvideo_pc1512(MachineDescription& machine);
u8 pc1512_r(Offset offset);
void pc1512_w(Offset offset, u8 data);
void pc1512_videoram_w(Offset offset, u8 data);

// ---- The AGA of the EURO PC and the PC200 family.

enum AgaMode { AGA_OFF, AGA_CGA, AGA_MDA };
void construct_pcvideo_europc(MachineDescription& machine);
void construct_pcvideo_pc200(MachineDescription& machine);
/// Its 64 KB at 0xB0000, and the patterns of the graphics modes.
void pc_aga_init();
void pc_aga_set_mode(AgaMode mode);
AgaMode pc_aga_mode();
void pc_aga_timer();
u8 pc_aga_mda_r(Offset offset);
void pc_aga_mda_w(Offset offset, u8 data);
u8 pc_aga_cga_r(Offset offset);
void pc_aga_cga_w(Offset offset, u8 data);
/// 0xB0000 to 0xBFFFF on the EURO PC, and on the PC200 family, which sees the colour window while it is off.
u8 pc_aga_videoram_r(Offset offset);
void pc_aga_videoram_w(Offset offset, u8 data);
u8 pc200_videoram_r(Offset offset);
void pc200_videoram_w(Offset offset, u8 data);
/// The PC200 family's 0x3D0 to 0x3DF, with its mode switch and status flags.
u8 pc200_cga_r(Offset offset);
void pc200_cga_w(Offset offset, u8 data);

// ---- The Tandy 1000 and PCjr.

void construct_pcvideo_t1000hx(MachineDescription& machine);
void construct_pcvideo_t1000sx(MachineDescription& machine);
/// At each reset: no CPU page until the page register is written.
void pc_t1t_reset();
void pc_t1t_timer();
u8 pc_t1t_videoram_r(Offset offset);
u8 pc_T1T_r(Offset offset);
void pc_T1T_w(Offset offset, u8 data);

// ---- The EGA and VGA.

/// At driver init: the memory, and the switches that input status 0 senses.
void vga_init(u8 (*switches)(Offset), bool ega = false);
void vga_reset();
/// The windows and ports of the standard models.
void pc_vga_init();
void construct_pcvideo_vga(MachineDescription& machine);
void construct_pcvideo_pc1640(MachineDescription& machine);
u8 vga_port_03b0_r(Offset offset);
void vga_port_03b0_w(Offset offset, u8 data);
u8 vga_port_03c0_r(Offset offset);
void vga_port_03c0_w(Offset offset, u8 data);
u8 vga_port_03d0_r(Offset offset);
void vga_port_03d0_w(Offset offset, u8 data);
/// Input status 0 with the Paradise EGA's further switches.
u8 paradise_ega_03c0_r(Offset offset);

} // namespace pc
