// The V9938's fixed colours, and the YJK colours of the V9958.
#include "base/log.h"
#include "chips/video/v9938_internal.h"
#include "video/palette.h"

#include <algorithm>
#include <vector>

namespace {

/// The palette entry of each colour of five bits a channel; 0 for those that YJK cannot express.
std::vector<u16> yjk_entries;

// J and K are signed, -32 to 31. Y 16, J 4, K -4 gives red 20, green 12 and blue (80 - 8 + 4) / 4
// = 19. Clamping keeps the result within 15 bits, so it can index `yjk_entries`.
int yjk_to_rgb555(int y, int j, int k) {
    j = sign_extend(j, 6);
    k = sign_extend(k, 6);
    const auto channel = [](int level) { return std::clamp(level, 0, 31); };
    return channel(y + j) << 10 | channel(y + k) << 5 | channel((5 * y - 2 * j - k) / 4);
}

} // namespace

void v9938::reset_palette() {
    // In octal the digits are red, green and blue.
    vdp.palette = {0000, 0000, 0161, 0373, 0117, 0237, 0511, 0267, 0711, 0733, 0661, 0664, 0141, 0625, 0555, 0777};
    // From here on the palette holds pens, as `v9938_palette_w` stores them too.
    for (u16& entry : vdp.palette) entry = u16(palette_get_pen(entry));

    constexpr int blue_levels[] = {0, 2, 4, 7};
    for (int color = 0; color < 256; ++color) {
        // A GRAPHIC 7 byte has green in its top three bits, then red, then two bits of blue that
        // are spread over the eight levels: 0x1E is red 7, green 0, blue 4.
        const u16 entry = color_entry(bits(color, 2, 3), bits(color, 5, 3), blue_levels[color & 3]);
        vdp.graphic7_pens[color] = u16(palette_get_pen(entry));
    }
}

void palette_init_v9938(std::span<u16>, std::span<const u8>) {
    for (u32 color = 0; color < V9938_PALETTE_SIZE; ++color)
        palette_set_color(color, expand_channel<3>(color >> 6), expand_channel<3>(color >> 3),
                          expand_channel<3>(color));
}

void palette_init_v9958(std::span<u16> color_table, std::span<const u8> color_prom) {
    palette_init_v9938(color_table, color_prom);
    logerror("Building YJK table for V9958 screens, may take a while ... \n");
    yjk_entries.assign(1 << 15, 0);
    u16 next_entry = V9938_PALETTE_SIZE;
    for (int ykj = 0; ykj < 1 << 17; ++ykj) {
        const int rgb = yjk_to_rgb555(ykj >> 12, ykj, ykj >> 6);
        // Many combinations clamp or round to the same colour, and only the first gets an entry. 0
        // can mark a free place because the numbering starts at 512.
        if (yjk_entries[rgb] != 0) continue;
        yjk_entries[rgb] = next_entry;
        palette_set_color(next_entry++, expand_channel<5>(rgb >> 10), expand_channel<5>(rgb >> 5),
                          expand_channel<5>(rgb));
    }
}

// Gives entry 0 until `palette_init_v9958` has built the table.
u16 v9958_yjk_color(int y, int j, int k) { return yjk_entries.empty() ? 0 : yjk_entries[yjk_to_rgb555(y & 31, j, k)]; }
