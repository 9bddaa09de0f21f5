// The C128's two screens in one bitmap: the VDC's 80 columns on an RGBI monitor, or the VIC-II's 40 on a television.
#include "chips/video/vdc8563.h"
#include "chips/video/vic2.h"
#include "core/machine.h"
#include "core/machine_description.h"
#include "systems/c64/c128.h"
#include "video/bitmap.h"
#include "video/gfx.h"

#include <array>

namespace c128 {
namespace {

constexpr int WIDTH = 656, HEIGHT = 216;

/// Pens 0 to 15 are the VIC-II's colours, 16 to 31 the VDC's. Colour code k of the VDC's sets draws a 0 in VDC
/// colour k >> 4 and a 1 in k & 15, as its attributes do.
void palette_init(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, vic2_palette);
    palette_set_colors(16, vdc8563_palette);
    for (std::size_t k = 0; k < 256 && 2 * k + 1 < color_table.size(); ++k) {
        color_table[2 * k] = u16(16 + (k >> 4));
        color_table[2 * k + 1] = u16(16 + (k & 15));
    }
}

// The VDC's two sets, for the graphics viewer; the screen is drawn straight from the chip's RAM. Set 0 holds the 512
// character patterns as the RAM holds them when the viewer looks, set 1 the 256 rows of 8 dots of the bitmap mode.
constexpr GfxDecodeLayout patterns = gfx_byte_characters(16, 512);
constexpr GfxDecodeLayout rows = gfx_byte_characters(1, 256);
constexpr GfxDecodeEntry sets[] = {{REGION_NONE, 0, &patterns, 0, 256}, {REGION_NONE, 0, &rows, 0, 256}};

/// Row n's dots are the bits of n.
constexpr auto ROW_BYTES = [] {
    std::array<u8, 256> bytes{};
    for (int n = 0; n < 256; ++n) bytes[n] = u8(n);
    return bytes;
}();

void decode_patterns(GfxSet& set) {
    std::array<u8, 512 * 16> bytes{};
    vdc8563_patterns(bytes);
    for (u32 code = 0; code < patterns.element_count; ++code) decodechar(set, code, bytes, patterns);
}

void decode_rows(GfxSet& set) {
    for (u32 n = 0; n < rows.element_count; ++n) decodechar(set, n, ROW_BYTES, rows);
}

struct Video {
    bool (*vic2_start)() = nullptr;
};

Video video;

bool video_start() {
    if (GfxSet* set = Machine->gfx_sets[0]) set->prepare = decode_patterns;
    if (GfxSet* set = Machine->gfx_sets[1]) set->prepare = decode_rows;
    return !video.vic2_start || video.vic2_start();
}

/// Only the chip whose screen is shown draws.
void video_update(Bitmap& bitmap, const Rect& clip) {
    vdc8563_update(bitmap, clip);
    video_update_vic2(bitmap, clip);
}

} // namespace

void mdrv_c128_video(MachineDescription& machine) {
    mdrv_vic2(machine);
    video.vic2_start = machine.video_start;
    machine.video_start = video_start;
    machine.set_screen(WIDTH, HEIGHT);
    machine.palette_size = 32;
    machine.color_table_len = 512;
    machine.gfx_decode_list = sets;
    machine.palette_init = palette_init;
    machine.video_update = video_update;
}

} // namespace c128
