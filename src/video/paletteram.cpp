// The colour layouts that are more than three plain fields.
#include "video/paletteram.h"

#include "base/bits.h"
#include "core/machine.h"
#include "core/message.h"

namespace palette_ram {
namespace {

// The output of the usual resistor ladders for the low three and the low four bits.
u8 ladder3(u32 value) { return bit(value, 0) * 0x21 + bit(value, 1) * 0x47 + bit(value, 2) * 0x97; }
u8 ladder4(u32 value) {
    return bit(value, 0) * 0x0E + bit(value, 1) * 0x1F + bit(value, 2) * 0x43 + bit(value, 3) * 0x8F;
}

/// Two bits that drive the upper resistors of a three-bit ladder.
u8 ladder2(u32 value) { return ladder3(value << 1); }

/// Two bits above two bits of intensity.
u8 with_intensity(u32 value, u32 intensity) { return expand_channel<4>((value & 3) << 2 | (intensity & 3)); }

/// For the layouts with more shades than a 15-bit screen can show.
Rgb deep_color(Rgb color) {
    if (!(Machine->description->video_flags & VIDEO_NEEDS_6BITS_PER_GUN)) {
        usrintf_showmessage("driver should use VIDEO_NEEDS_6BITS_PER_GUN flag");
    }
    return color;
}

Rgb scaled_nibbles(u32 nibbles, u32 intensity) {
    const u32 factor = intensity == 0 ? 0 : intensity + 2;
    return deep_color(
        make_rgb(bits(nibbles, 8, 4) * factor, bits(nibbles, 4, 4) * factor, bits(nibbles, 0, 4) * factor));
}

} // namespace

Rgb RRRGGGBB(u32 value) { return make_rgb(ladder3(value >> 5), ladder3(value >> 2), ladder2(value)); }
Rgb BBBGGGRR(u32 value) { return make_rgb(expand_channel<2>(value), ladder3(value >> 2), ladder3(value >> 5)); }
Rgb BBGGGRRR(u32 value) { return make_rgb(ladder3(value), ladder3(value >> 3), ladder2(value >> 6)); }

Rgb IIBBGGRR(u32 value) {
    const auto channel = [value](int position) {
        return bits(value, position, 2) == 0 ? 0 : with_intensity(value >> position, value >> 6);
    };
    return make_rgb(channel(0), channel(2), channel(4));
}

Rgb BBGGRRII(u32 value) {
    return make_rgb(with_intensity(value >> 2, value), with_intensity(value >> 4, value),
                    with_intensity(value >> 6, value));
}

Rgb IIIIRRRRGGGGBBBB(u32 value) { return scaled_nibbles(value, bits(value, 12, 4)); }
Rgb RRRRGGGGBBBBIIII(u32 value) { return scaled_nibbles(value >> 4, bits(value, 0, 4)); }

Rgb RRRRGGGGBBBBRGBx(u32 value) {
    const auto channel = [value](int nibble) {
        return expand_channel<5>(bits(value, 4 * nibble, 4) << 1 | bit(value, nibble));
    };
    return make_rgb(channel(3), channel(2), channel(1));
}

Rgb xrgb(u32 value) { return deep_color(linear<8, 16, 8, 0>(value)); }
Rgb xbgr(u32 value) { return deep_color(linear<8, 0, 8, 16>(value)); }

} // namespace palette_ram

void palette_init_black_and_white(std::span<u16>, std::span<const u8>) {
    palette_set_color(0, 0x000000);
    palette_set_color(1, 0xFFFFFF);
}

void palette_init_RRRR_GGGG_BBBB(std::span<u16>, std::span<const u8> color_prom) {
    const u32 count = Machine->description->palette_size;
    const auto level = [color_prom](u32 offset) {
        return palette_ram::ladder4(offset < color_prom.size() ? color_prom[offset] : 0);
    };
    for (u32 i = 0; i < count; ++i) palette_set_color(i, level(i), level(i + count), level(i + 2 * count));
}
