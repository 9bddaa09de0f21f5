// The PC1512's colour adapter: the CGA with four planes of 16 KB behind its window, and a 640 by 200 mode in sixteen
// colours. Its 6845 keeps the CGA's 80-column timing whatever is written.
#include "core/memory.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"
#include "video/generic.h"
#include "video/palette.h"

#include <array>
#include <vector>

namespace pc {
namespace {

constexpr u32 PLANE_SIZE = 0x4000, VIDEO_RAM_SIZE = 4 * PLANE_SIZE;
constexpr int READ_BANK = 1;
/// Where planes 0 to 3 lie; plane 3 is the one the CGA's modes show.
constexpr std::array<u32, 4> PLANE_OFFSET = {0xC000, 0x8000, 0x4000, 0x0000};

struct Pc1512 {
    // Starts zeroed, 4 * 0x4000 = 0x10000 bytes, indexed through PLANE_OFFSET.
    std::vector<u8> ram;
    u8 write_mask = 15;
    u8 read_select = 0;
};
Pc1512 pc1512;

// The mask keeps the index inside the table: plane 0 is read from 0xC000 on, plane 3 from 0.
void select_read_plane(int plane) { cpu_setbank(READ_BANK, pc1512.ram, PLANE_OFFSET[plane & 3]); }

bool video_start_pc1512() {
    // Puts a new vector in place and resets both registers, so videoram and the read bank must be
    // set after it.
    pc1512 = {.ram = std::vector<u8>(VIDEO_RAM_SIZE)};
    videoram = pc1512.ram;
    select_read_plane(0);
    return video_start_pc_cga_fixed_timing();
}

} // namespace

void construct_pcvideo_pc1512(MachineDescription& machine) {
    construct_pcvideo_cga(machine);
    // Set after the CGA's constructor, so that this start is the one that stays.
    machine.video_start = video_start_pc1512;
}

/// No compare with the old value: the planes differ.
void pc1512_videoram_w(Offset offset, u8 data) {
    offset %= PLANE_SIZE;
    // A mask of 5 writes planes 0 and 2, at 0xC000 and 0x4000 plus the offset.
    for (int plane = 0; plane < 4; ++plane)
        if (pc1512.write_mask & 1 << plane) pc1512.ram[PLANE_OFFSET[plane] + offset] = data;
    // One flag serves the same offset in all four planes.
    videoram_mark_dirty(offset);
}

void pc1512_w(Offset offset, u8 data) {
    switch (offset) {
    case 8: {
        // Only a value with bit 0 set and bit 1 clear gives 80 columns; low bits of 0, 2 or 3 give
        // 40.
        crtc6845_set_char_columns(crtc6845, data & 0x02 || !(data & 0x01) ? 40 : 80);
        crtc6845_set_char_lines(crtc6845, u8(200 / crtc6845_get_char_height(crtc6845)));
        pc_CGA_w(offset, data);
        break;
    }
    case 13: pc1512.write_mask = data; break;
    case 14:
        // Kept whole, so pc1512_r returns what was written, though two bits pick the plane.
        pc1512.read_select = data;
        select_read_plane(data & 3);
        break;
    default: pc_CGA_w(offset, data); break;
    }
}

u8 pc1512_r(Offset offset) {
    if (offset == 13) return pc1512.write_mask;
    if (offset == 14) return pc1512.read_select;
    return pc_CGA_r(offset);
}

void pc1512_gfx_640(Bitmap& bitmap, Crtc6845Chip* crtc) {
    const TextGeometry text = text_geometry(crtc);
    const u8 enabled = pc_cga_color_select();
    u32 row_address = text.start;
    for (int row = 0; row < text.rows; ++row) {
        for (int line = 0; line < text.cell_height; ++line) {
            const int y = row * text.cell_height + line;
            for (int k = 0; k < 2 * text.columns; ++k) {
                const u32 offset = ((row_address + k) & 0x1FFF) + (line & 1) * 0x2000;
                if (!videoram_take_dirty(offset)) continue;
                u8 planes[4];
                for (int p = 0; p < 4; ++p) planes[p] = enabled & 1 << p ? pc1512.ram[PLANE_OFFSET[p] + offset] : 0;
                for (int n = 0; n < 8; ++n) {
                    int pen = 0;
                    for (int p = 0; p < 4; ++p) pen |= (planes[p] >> n & 1) << p;
                    // Bit 7 is the leftmost pixel. Bits set in planes 0 and 2 give pen 5.
                    plot_pixel(bitmap, 8 * k + 7 - n, y, palette_get_pen(u32(pen)));
                }
            }
        }
        row_address = (row_address + 2 * text.columns) & 0x1FFF;
    }
}

} // namespace pc
