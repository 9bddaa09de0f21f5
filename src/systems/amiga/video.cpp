// The Amiga's picture, drawn a frame at a time: the copper runs in step with the beam and writes the registers, the
// bitplanes are fetched word by word as their pixels are drawn, and the eight sprites are laid over the playfield.
// Low and high resolution and the low-resolution dual playfield are drawn; the other modes say that they are not.
#include "systems/amiga/amiga.h"

#include "base/bits.h"
#include "core/machine.h"
#include "ui/draw.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <algorithm>
#include <string>
#include <vector>

namespace amiga {
namespace {

constexpr int LINE_FINISHED = SCREEN_WIDTH;
constexpr int COPPER_STEPS = 57;

struct Copper {
    u32 pc = 0;
    bool waiting = false, wait_blitter = false, enabled = false;
    int wait_line = 0, wait_position = 0;
};

struct Sprite {
    int vstart = 0, vstop = 0, hstart = 0;
    bool attached = false;
};

struct Display {
    Copper copper;
    std::array<Sprite, 8> sprites{};
    std::vector<u32> sprite_extent;
    // The values derived from the registers, and the register values they were derived from; all are derived at the
    // first recomputation after the video starts.
    u16 cached_diwstrt = 0, cached_diwstop = 0, cached_ddfstrt = 0, cached_color0 = 0;
    bool stale = true;
    int vstart = 0, hstart = 0, vstop = 0, hstop = 0;
    int first_fetch_x = 0, fetch_limit = 0;
    Pen background = 0;
    std::array<Pen, 32> pens{};   ///< of the colour registers
    std::array<u8, 16> indexes{}; ///< the colour indexes of the fetched word's pixels, from the left
    bool sprites_enabled = false;
    // The fetch of the line.
    bool fetch = true;
    int fetch_count = 0, bit = 15;
    bool message_shown = false;
} display;

CustomRegisters& regs() { return amiga_state.custom; }
Pen pen_at(int n) { return display.pens[std::size_t(n)]; }
Sprite& sprite(int n) { return display.sprites[std::size_t(n)]; }
u32& sprite_pointer(int n) { return regs().sprite[std::size_t(n)]; }

Pen pen_of(u16 colour) { return Machine->pens[colour & 0xFFF]; }
Pen colour_register(int n) { return pen_of(regs().at(COLOR00 + 2 * u32(n))); }

void recompute() {
    CustomRegisters& r = regs();
    const bool hires = r.at(BPLCON0) & 0x8000;
    if (display.stale || r.at(DIWSTRT) != display.cached_diwstrt) {
        display.cached_diwstrt = r.at(DIWSTRT);
        display.vstart = display.cached_diwstrt >> 8;
        display.hstart = display.cached_diwstrt & 0xFF;
    }
    if (display.stale || r.at(DIWSTOP) != display.cached_diwstop) {
        display.cached_diwstop = r.at(DIWSTOP);
        display.vstop = (display.cached_diwstop >> 8) | (display.cached_diwstop & 0x8000 ? 0 : 0x100);
        display.hstop = (display.cached_diwstop & 0xFF) | 0x100;
    }
    if (display.stale || r.at(DDFSTRT) != display.cached_ddfstrt) {
        display.cached_ddfstrt = r.at(DDFSTRT);
        display.fetch = true;
        display.fetch_count = 0;
    }
    if (display.stale || r.at(COLOR00) != display.cached_color0) {
        display.cached_color0 = r.at(COLOR00);
        display.background = pen_of(display.cached_color0);
    }
    display.stale = false;
    for (std::size_t n = 0; n < display.pens.size(); ++n) display.pens[n] = colour_register(int(n));
    display.first_fetch_x = 2 * r.at(DDFSTRT) + (hires ? 9 : 17);
    display.fetch_limit = (r.at(DDFSTOP) - r.at(DDFSTRT) + 12) >> (hires ? 2 : 3);
    display.sprites_enabled = (r.at(DMACON) & (DMAEN | SPREN)) == (DMAEN | SPREN);
}

// ---- The copper.

/// Runs the copper from pixel x of line y: the x where it next stops on this line, or LINE_FINISHED.
int run_copper(int x, int y) {
    Copper& c = display.copper;
    if (!c.enabled) return LINE_FINISHED;
    CustomRegisters& r = regs();
    const int line = y & 0xFF;
    int h = x / 2;
    for (int step = 0; step < COPPER_STEPS; ++step, h += 4) {
        if (c.waiting) {
            if (line < c.wait_line) return LINE_FINISHED;
            if (line == c.wait_line && h < c.wait_position) {
                if (c.wait_position > (SCREEN_WIDTH - 1) / 2) return LINE_FINISHED;
                return 2 * c.wait_position;
            }
            if (c.wait_blitter && (r.at(DMACON) & BBUSY)) return LINE_FINISHED;
            c.wait_blitter = false;
            c.waiting = false;
            c.pc += 4;
        }
        const u16 first = chip_word(c.pc), second = chip_word(c.pc + 2);
        if (!(first & 1)) {
            c.pc += 4;
            const u32 offset = first & 0x1FE;
            if (offset < (r.at(COPCON) & 2 ? 0x40u : 0x80u)) {
                c.waiting = true;
                c.wait_blitter = false;
                c.wait_line = 255;
                c.wait_position = 254;
                c.pc -= 4; // the wait is never over: the pc stays put
                return LINE_FINISHED;
            }
            amiga_custom_w(offset / 2, second, 0);
        } else if (!(second & 1)) {
            c.waiting = true;
            c.wait_line = (first >> 8) & ((second >> 8) | 0x80);
            c.wait_position = first & second & 0xFE;
            c.wait_blitter = !(second & 0x8000);
        } else {
            const int skip_line = (first >> 8) & (second >> 8) & 0x7F;
            const int skip_position = first & second & 0xFE;
            const bool before = line < skip_line || (line == skip_line && h < skip_position) ||
                                (!(second & 0x8000) && (r.at(DMACON) & BBUSY));
            c.pc += before ? 4 : 8;
        }
    }
    return LINE_FINISHED;
}

// ---- Sprites.

void apply_position(int n, u16 position) {
    Sprite& s = display.sprites[std::size_t(n)];
    s.vstart = (s.vstart & 0x100) | position >> 8;
    s.hstart = (s.hstart & 1) | (position & 0xFF) << 1;
}

void apply_control(int n, u16 control) {
    Sprite& s = display.sprites[std::size_t(n)];
    s.vstop = control >> 8 | (control & 2) << 7;
    s.vstart = (s.vstart & 0xFF) | (control & 4) << 6;
    s.hstart = (s.hstart & 0x1FE) | (control & 1);
    if (n & 1) s.attached = control & 0x80;
    s.vstop = std::max(s.vstop, s.vstart);
    for (int line = s.vstart; line < s.vstop && line < SCREEN_HEIGHT; ++line) {
        u32& extent = display.sprite_extent[std::size_t(line)];
        extent = std::max<u32>(extent, u32(s.hstart + 16));
    }
}

/// Whether a sprite may touch pixel x of line y: false outside every sprite's columns on a line where none reloads.
struct SpriteSpan {
    int first = 0, last = -1;
};

SpriteSpan sprite_span(int y) {
    SpriteSpan span{SCREEN_WIDTH, -1};
    for (const Sprite& s : display.sprites) {
        if (y < s.vstart) continue;
        span.first = std::min(span.first, s.hstart);
        span.last = std::max(span.last, s.hstart + 15);
    }
    return span;
}

/// Returns whether a sprite reloaded, which may have moved it.
bool draw_sprites(u16* row, int x, int y) {
    CustomRegisters& r = regs();
    bool reloaded = false;
    for (int k = 0; k < 8; ++k) {
        const Sprite& s = display.sprites[std::size_t(k)];
        if (y < s.vstart || x < s.hstart || x > s.hstart + 15) continue;
        if (y >= s.vstop) {
            amiga_reload_sprite_info(k);
            reloaded = true;
            continue;
        }
        const int bit = 15 - (x - s.hstart);
        const u32 at = r.sprite[std::size_t(k)];
        int index = (chip_word(at) >> bit & 1) | (chip_word(at + 2) >> bit & 1) << 1;
        if (k <= 6 && sprite(k + 1).attached) {
            const u32 odd = sprite_pointer(k + 1);
            index |= (chip_word(odd) >> bit & 1) << 2 | (chip_word(odd + 2) >> bit & 1) << 3;
            if (index) row[x] = u16(pen_at(16 + index));
        } else if (index) {
            row[x] = u16(pen_at(16 + 4 * (k / 2) + index));
        }
        if (bit == 0) r.sprite[std::size_t(k)] += 4;
    }
    return reloaded;
}

// ---- Playfields.

enum Renderer : u8 { LORES, HIRES, DUAL_LORES };

/// The names that the message for a mode not drawn gives. Its text was "Unimplemented screen mode: ##name## ", with
/// the marks of the place for the name left in and no name ever put there; it names the mode instead.
constexpr const char* MODE_NAMES[10] = {"lores",      "hires",      "dual lores",      "dual hires",      "ham",
                                        "lores lace", "hires lace", "dual lores lace", "dual hires lace", "ham lace"};

/// Each bit of a byte as a byte of its own, the first pixel lowest.
constexpr std::array<u64, 256> SPREAD = [] {
    std::array<u64, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        for (int pixel = 0; pixel < 8; ++pixel)
            if (byte >> (7 - pixel) & 1) table[std::size_t(byte)] |= u64(1) << 8 * pixel;
    return table;
}();

/// Fetches a word of each plane and turns them into the 16 pixels' colour indexes.
void fetch(int planes) {
    CustomRegisters& r = regs();
    u64 first = 0, second = 0;
    for (int plane = 0; plane < planes; ++plane) {
        u32& pointer = r.bitplane[std::size_t(plane)];
        const u16 word = chip_word(pointer);
        r.bitplane_data[std::size_t(plane)] = word;
        pointer = (pointer + 2) & (REGION_SIZE - 1);
        first |= SPREAD[word >> 8] << plane;
        second |= SPREAD[word & 0xFF] << plane;
    }
    store_le<u64>(display.indexes.data(), first);
    store_le<u64>(display.indexes.data() + 8, second);
}

int index_at(int bit) { return display.indexes[std::size_t(15 - bit)]; }

template <Renderer renderer> Pen playfield_pen(int index) {
    if constexpr (renderer != DUAL_LORES) {
        return pen_at(index);
    } else {
        const int one = (index & 1) | (index >> 1 & 2) | (index >> 2 & 4);
        const int two = (index >> 1 & 1) | (index >> 2 & 2) | (index >> 3 & 4);
        if (!one && !two) return display.background;
        if (regs().at(BPLCON2) & 0x40) return two ? pen_at(8 + two) : pen_at(one);
        return one ? pen_at(one) : pen_at(8 + two);
    }
}

/// Pixels x to stop - 1 of line y: the background before and after the fetch, the playfield's colour inside the
/// window, and the sprites over it.
template <Renderer renderer, bool with_sprites> void render(u16* row, int x, int stop, int y, int planes) {
    const u16 background = u16(display.background);
    constexpr int step = renderer == HIRES ? 2 : 1;
    SpriteSpan sprites = with_sprites && display.sprites_enabled ? sprite_span(y) : SpriteSpan{};
    const auto sprite_at = [&](int at) {
        if (at >= sprites.first && at <= sprites.last && draw_sprites(row, at, y)) sprites = {0, SCREEN_WIDTH - 1};
    };
    /// The background up to `end`, with the sprites over it below the window's right edge.
    const auto fill_background = [&](int end) {
        std::fill(row + x, row + end, background);
        if constexpr (with_sprites)
            for (int at = std::max(x, sprites.first); at < end && at <= sprites.last && at < display.hstop; ++at)
                sprite_at(at);
        x = end;
    };
    if (x < display.first_fetch_x) fill_background(std::min(stop, display.first_fetch_x));
    while (x < stop) {
        if (display.fetch) {
            if (display.fetch_count >= display.fetch_limit) {
                display.fetch_count = display.fetch_limit + 1; // the rest of the line stays background
                fill_background(stop);
                return;
            }
            ++display.fetch_count;
            fetch(planes);
            display.bit = 15;
            display.fetch = false;
        }
        // The pixels of a word are taken in runs: those left of the screen are skipped, those beside the window are
        // background, and those in it are drawn, with the sprites over them after the run: a sprite covers the
        // playfield's pixel, and neither depends on the other.
        int bit = display.bit;
        while (x < stop && bit >= 0) {
            const int word_end = std::min(stop, x + bit / step + 1);
            if (x < VISIBLE_LEFT || x < display.hstart || x > display.hstop) {
                const int end = x < VISIBLE_LEFT     ? std::min(word_end, VISIBLE_LEFT)
                                : x < display.hstart ? std::min(word_end, display.hstart)
                                                     : word_end;
                if (x >= VISIBLE_LEFT) std::fill(row + x, row + end, background);
                bit -= step * (end - x);
                x = end;
                continue;
            }
            const int end = std::min(word_end, display.hstop + 1);
            for (int at = x; at < end; ++at, bit -= step) row[at] = u16(playfield_pen<renderer>(index_at(bit)));
            if constexpr (with_sprites)
                for (; x < end; ++x) sprite_at(x);
            x = end;
        }
        display.bit = bit;
        if (bit < 0) display.fetch = true;
    }
}

void render(u16* row, int x, int stop, int y, int planes, Renderer renderer, bool with_sprites) {
    switch (renderer) {
    case LORES:
        with_sprites ? render<LORES, true>(row, x, stop, y, planes) : render<LORES, false>(row, x, stop, y, planes);
        break;
    case HIRES:
        with_sprites ? render<HIRES, true>(row, x, stop, y, planes) : render<HIRES, false>(row, x, stop, y, planes);
        break;
    case DUAL_LORES: render<DUAL_LORES, false>(row, x, stop, y, planes); break;
    }
}

} // namespace

void palette_init_amiga(std::span<u16> color_table, std::span<const u8>) {
    for (int c = 0; c < 4096; ++c)
        palette_set_color(c, u8((c >> 8 & 15) * 17), u8((c >> 4 & 15) * 17), u8((c & 15) * 17));
    for (std::size_t i = 0; i < color_table.size(); ++i) color_table[i] = u16(i);
}

bool video_start_amiga() {
    display = {};
    display.sprite_extent.assign(SCREEN_HEIGHT, 0);
    return true;
}

void copper_enable() { display.copper.enabled = (regs().at(DMACON) & (DMAEN | COPEN)) == (DMAEN | COPEN); }

void copper_setpc(u32 address) {
    display.copper.pc = address;
    display.copper.waiting = false;
}

void amiga_reload_sprite_info(int sprite) {
    u32& pointer = regs().sprite[std::size_t(sprite & 7)];
    apply_position(sprite, chip_word(pointer));
    apply_control(sprite, chip_word(pointer + 2));
    pointer = (pointer + 4) & (REGION_SIZE - 1);
}

void video_update_amiga(Bitmap& bitmap, const Rect&) {
    CustomRegisters& r = regs();
    display.message_shown = false;
    int unimplemented = -1;
    copper_setpc(r.pointer(COP1LCH));
    if (r.at(DDFSTOP) < r.at(DDFSTRT)) r.at(DDFSTOP) = r.at(DDFSTRT);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        u16* row = bitmap.row(y);
        display.fetch = true;
        display.fetch_count = 0;
        int x = 0, planes = 0;
        for (bool finished = false; !finished;) {
            const int stop = run_copper(x, y);
            finished = stop == LINE_FINISHED;
            recompute();
            const u16 bplcon0 = r.at(BPLCON0);
            planes = bplcon0 >> 12 & 7;
            const bool shown = (r.at(DMACON) & (DMAEN | BPLEN)) == (DMAEN | BPLEN) && planes != 0 &&
                               y >= display.vstart && y < display.vstop;
            if (!shown) {
                std::fill(row + x, row + stop, u16(display.background));
                x = stop;
                continue;
            }
            const int mode = bplcon0 & 4 ? 5 + (bplcon0 & 0x800 ? 4 : (bplcon0 & 0x400 ? 2 : 0) + (bplcon0 >> 15))
                                         : (bplcon0 & 0x800 ? 4 : (bplcon0 & 0x400 ? 2 : 0) + (bplcon0 >> 15));
            const bool with_sprites = display.sprite_extent[std::size_t(y)] >= u32(display.hstart);
            const bool drawn = mode < 2 || (mode == 2 && !with_sprites);
            if (!drawn) {
                unimplemented = mode;
                x = stop;
                continue;
            }
            render(row, x, stop, y, planes, Renderer(mode), with_sprites);
            x = stop;
        }
        if (y >= display.vstart && y < display.vstop) {
            for (int plane = 0; plane < planes; ++plane) {
                const s16 modulo = s16(r.at(plane & 1 ? BPL2MOD : BPL1MOD));
                r.bitplane[std::size_t(plane)] = (r.bitplane[std::size_t(plane)] + u32(modulo)) & (REGION_SIZE - 1);
            }
        }
        display.sprite_extent[std::size_t(y)] = 0;
    }
    if (unimplemented >= 0 && !display.message_shown) {
        display.message_shown = true;
        const UiTextItem message[] = {
            {.text = std::string("Unimplemented screen mode: ") + MODE_NAMES[unimplemented] + " ", .x = 10, .y = 10}};
        displaytext(bitmap, message);
    }
}

} // namespace amiga
