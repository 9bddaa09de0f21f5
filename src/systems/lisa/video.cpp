// The Lisa's screen, one bit a pixel read from RAM where the video latch points, and its parameter memory: the floppy
// processor's shared RAM, kept by the battery, which also seeds the clock.
#include "systems/lisa/lisa.h"

#include "base/bits.h"
#include "core/machine.h"
#include "core/regions.h"
#include "files/file.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lisa {

void palette_init_lisa(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 255, 255, 255);
    palette_set_color(1, 0, 0, 0);
    for (std::size_t i = 0; i < color_table.size(); ++i) color_table[i] = u16(i);
}

namespace {

/// The eight pens of each byte of the screen, leftmost first.
struct Video {
    std::array<std::array<u16, 8>, 256> pens_of_byte{};
} video;

} // namespace

bool video_start_lisa() {
    for (int byte = 0; byte < 256; ++byte)
        for (int k = 0; k < 8; ++k)
            video.pens_of_byte[std::size_t(byte)][std::size_t(k)] = u16(Machine->pens[(byte >> (7 - k)) & 1]);
    return true;
}

/// One run of bits with no gap between lines: a line of 720 pixels takes 45 words, one of 608 takes 38.
void video_update_lisa(Bitmap& bitmap, const Rect&) {
    const bool macxl = lisa_state.features & MACXL_SCREEN;
    const int width = macxl ? 608 : 720, height = macxl ? 431 : 364;
    const u32 base = lisa_display_base();
    for (int y = 0; y < height; ++y) {
        u16* dot = bitmap.row(y);
        const u32 first = u32(y * width) / 8;
        for (u32 i = first; i < first + u32(width) / 8; i += 2) {
            const u16 word = load_le<u16>(&lisa_state.ram[ram_word_offset(base + i)]);
            std::memcpy(dot, video.pens_of_byte[word >> 8].data(), sizeof(video.pens_of_byte[0]));
            std::memcpy(dot + 8, video.pens_of_byte[word & 0xFF].data(), sizeof(video.pens_of_byte[0]));
            dot += 16;
        }
    }
}

void nvram_handler_lisa(FileHandle* file, bool saving) {
    // The run's start comes before the machine's: the memory is taken from its region.
    const std::span<u8> parameters = memory_region(REGION_CPU2).first(SHARED_RAM_SIZE);
    if (saving) {
        kalp_fwrite(*file, parameters);
        return;
    }
    std::ranges::fill(parameters, 0);
    if (file) kalp_fread(*file, parameters);
    lisa_set_clock_from_host();
}

} // namespace lisa
