// The V9938's sprites, a line at a time. Sprite mode 2 adds a colour for each row, and sprites that mix their colours.
#include "chips/video/pattern.h"
#include "chips/video/v9938_internal.h"

#include <algorithm>

namespace v9938 {
namespace {

constexpr int SPRITES = 32, WIDTH = 256;

// The colour byte. Only sprite mode 2 has the middle two.
constexpr u8 EARLY_CLOCK = 0x80, COMBINE = 0x40, NO_COLLISION = 0x20;

// A dot of the line, besides its colour.
constexpr u8 SOLID = 0x40;   ///< something that collides is here
constexpr u8 CLAIMED = 0x20; ///< a sprite that does not combine drew it
constexpr u8 CLOSED = 0x10;  ///< another such sprite has passed over it, which ends the mixing

/// One row of a sprite.
struct Strip {
    int left, right; ///< the second lies beyond it
    SpriteRow row;
    u8 attributes;
    bool counts_collisions;

    u8 color() const { return attributes & SpriteLine::COLOR; }
    bool shows() const { return color() != 0 || reg(MODE_2) & R8_SOLID_COLOR_0; }
};

int sprite_size() { return reg(MODE_1) & R1_LARGE_SPRITES ? 16 : 8; }
int magnification() { return reg(MODE_1) & R1_MAGNIFY; }

void paint(SpriteLine& line, int x, u8 bits) {
    if (!(line.dots[x] & SpriteLine::VISIBLE)) line.shown[line.shown_count++] = u8(x);
    line.dots[x] |= SpriteLine::VISIBLE | bits;
}

void collide(u8& dot, const Strip& strip) {
    if (dot & SOLID && strip.counts_collisions) vdp.status[0] |= S0_COLLISION;
    dot |= SOLID;
}

void place_mode1(SpriteLine& line, const Strip strip) {
    const bool shows = strip.shows();
    // A magnified dot that begins left of the screen is lost as a whole.
    const int start = strip.left < 0 ? strip.left & magnification() : 0;
    strip.row.for_each_dot([&](int x) {
        if (x < start) return;
        collide(line.dots[x], strip);
        if (shows && !(line.dots[x] & SpriteLine::VISIBLE)) paint(line, x, strip.color());
    });
}

void place_mode2(SpriteLine& line, const Strip strip) {
    const bool combines = strip.attributes & COMBINE, collides = !(strip.attributes & (COMBINE | NO_COLLISION));
    const bool shows = strip.shows();
    if (!combines && line.shown_count > 0) {
        for (int x = std::max(strip.left, 0), end = std::min(strip.right, WIDTH); x < end; ++x)
            if (line.dots[x] & CLAIMED && (shows || !strip.row.has_dot(x))) line.dots[x] |= CLOSED;
    }
    const u8 bits = strip.color() | (combines ? 0 : CLAIMED);
    strip.row.for_each_dot([&](int x) {
        if (shows && !(line.dots[x] & CLOSED)) paint(line, x, bits);
        if (collides) collide(line.dots[x], strip);
    });
}

void report_sprite(int sprite, u8 flags) {
    if (!(vdp.status[0] & S0_TOO_MANY_SPRITES)) vdp.status[0] = (vdp.status[0] & ~S0_SPRITE) | flags | sprite;
}

template <int sprite_mode, bool interleaved> void scan(SpriteLine& line, int display_line) {
    constexpr int end_mark = sprite_mode == 1 ? 208 : 216, most_per_line = sprite_mode == 1 ? 4 : 8;
    const auto read = [](u32 address) { return fetch(interleaved ? interleave(address) : address); };
    const auto table = [](u32 mask) { return reg(ATTRIBUTE_BASE_HIGH) << 15 | (reg(ATTRIBUTE_BASE) & mask) << 7; };
    const u32 attribute_table = table(sprite_mode == 1 ? 0xFF : 0xFC);
    const u32 color_table = table(0xF8), color_mask = (reg(ATTRIBUTE_BASE) & 3) << 3 | 7;
    const u8* const positions = &vram[interleaved ? interleave(attribute_table) : attribute_table];
    const u32 scroll = reg(SCROLL);
    const int height = sprite_size() << magnification();

    int sprite = 0, count = 0;
    bool can_combine = false;
    for (; sprite < SPRITES; ++sprite) {
        const u32 entry = attribute_table + 4 * sprite;
        const u8 position = positions[sprite * (interleaved ? 2 : 4)];
        if (position == end_mark) break;
        const int line_in_sprite = low_byte(display_line + scroll - 1 - position);
        if (line_in_sprite >= height) continue;
        // Only sprites below the end mark wrap round to the top.
        if ((low_byte(position - scroll) > end_mark) != (line_in_sprite >= display_line)) continue;

        if (count == 0) line.dots.fill(0);
        if (++count > most_per_line) {
            report_sprite(sprite, S0_TOO_MANY_SPRITES);
            if (vdp.sprite_limit) break;
        }
        const int row = line_in_sprite >> magnification();
        const u8 attributes = read(sprite_mode == 1 ? entry + 3 : color_table + 16 * (sprite & color_mask) + row);
        const u32 pattern =
            (reg(SPRITE_BASE) << 11) + 8 * (read(entry + 2) & (sprite_size() == 16 ? 0xFC : 0xFF)) + row;
        const int left = read(entry + 1) - (attributes & EARLY_CLOCK ? 32 : 0);
        const Strip strip = {
            .left = left,
            .right = left + height,
            .row = {left, read(pattern), sprite_size() == 16 ? read(pattern + 16) : u8(0), bool(magnification())},
            .attributes = attributes,
            .counts_collisions = count <= most_per_line};
        can_combine |= !(attributes & COMBINE);
        if (sprite_mode == 1)
            place_mode1(line, strip);
        else if (can_combine)
            place_mode2(line, strip);
    }
    report_sprite(std::min(sprite, SPRITES - 1), 0);
}

} // namespace

void scan_sprites(SpriteLine& line, int display_line) {
    if (reg(MODE_2) & R8_NO_SPRITES) return;
    switch (vdp.mode) {
    case MULTICOLOR:
    case GRAPHIC_1:
    case GRAPHIC_2: scan<1, false>(line, display_line); break;
    case GRAPHIC_3:
    case GRAPHIC_4:
    case GRAPHIC_5: scan<2, false>(line, display_line); break;
    case GRAPHIC_6:
    case GRAPHIC_7: scan<2, true>(line, display_line); break;
    default: break;
    }
}

} // namespace v9938
