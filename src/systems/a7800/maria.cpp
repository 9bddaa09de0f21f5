// MARIA draws the 7800's picture a line at a time. For each zone of lines a list of zones points at a display list of
// objects, whose graphics bytes it fetches through the CPU's map and paints into the line in one of six modes.
#include "base/log.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/page_cache.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "systems/a7800/a7800.h"
#include "video/bitmap.h"
#include "video/generic.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace a7800 {
namespace {

enum Register : u8 {
    BACKGRND = 0x00,
    WSYNC = 0x04,
    MSTAT = 0x08,
    DPPH = 0x0C,
    DPPL = 0x10,
    CHBASE = 0x14,
    CTRL = 0x1C
};
constexpr Offset SHADOW = 0x20; ///< where the CPU's region keeps the registers

// CTRL
constexpr u8 COLOR_KILL = 0x80, DMA_CONTROL = 0x60, DMA_ON = 0x40, CHARACTER_WIDTH = 0x10, BORDER_CONTROL = 0x08,
             KANGAROO = 0x04, READ_MODE = 0x03;

// The first byte of an entry of the zone list.
constexpr u8 ZONE_INTERRUPT = 0x80, HOLES_16 = 0x40, HOLES_8 = 0x20, ZONE_HEIGHT = 0x0F;

constexpr int WSYNC_TRIGGER = 7800;
constexpr int FIRST_LINE = 16;   ///< DMA begins here
constexpr int LINE_PIXELS = 512; ///< positions wrap at this
constexpr int SHOWN_PIXELS = 320;
/// A display list of a line ends at this many objects even without its end mark. The chip is documented to walk the
/// list until the mark alone, and a list without one (a pointer into the wrong memory) would never end the line; the
/// chip's time for a line runs out long before this many headers, so no list that the machine shows is cut.
constexpr int MAX_OBJECTS = 256;

/// In 160A and at 16 bits a pixel, the four pixels that a nibble of graphics paints, for each palette: a nibble is
/// two pairs of pixels, and colour 0 leaves its pair as it was.
using Quads = std::array<u64, 16>;

/// For each nibble, the bits of its four pixels that colour 0 leaves alone.
constexpr Quads quad_keep = [] {
    Quads keep{};
    for (int nibble = 0; nibble < 16; ++nibble) {
        const u16 left = nibble >> 2 ? 0 : 0xFFFF, right = nibble & 3 ? 0 : 0xFFFF;
        keep[nibble] = std::bit_cast<u64>(std::array<u16, 4>{left, left, right, right});
    }
    return keep;
}();

struct Maria {
    std::array<std::array<Pen, 4>, 8> palette{}; ///< entry 0 of each is the background
    std::array<Quads, 8> quads{};                ///< made from `palette` when a line first needs them
    u8 stale_quads = 0xFF;                       ///< a bit for each palette whose quads are out of date
    u16 dll = 0, dl = 0;
    int offset = 0;
    u8 holey = 0;
    bool dli = false;
    u16 charbase = 0;
    bool cwidth = false, kangaroo = false;
    u8 write_mode = 0; ///< 0 or 4
    u8 read_mode = 0;
    bool dma_on = false, do_dma = false;
    u8 vblank = 0x80;
    bool wsync = false;
    int scanline = 0;
    bool color_kill = false, border_control = false;
    int lines = NTSC_LINES;
} maria;

/// Through the CPU's map, as the processor would read.
[[gnu::always_inline]] inline u8 read(u16 address) { return cached_read(address); }

void read_zone() {
    const u8 control = read(maria.dll);
    maria.dl = u16(read(u16(maria.dll + 1)) << 8 | read(u16(maria.dll + 2)));
    maria.offset = control & ZONE_HEIGHT;
    maria.holey = (control & (HOLES_16 | HOLES_8)) >> 5;
    maria.dli = control & ZONE_INTERRUPT;
}

// ---- Painting the line.

/// Paints the bytes of an object in one of the modes, 2 pixels a step.
template <int mode, typename Pixel> struct Painter {
    Pixel* line; ///< a row of the bitmap, which is wider than a line's 512 positions
    int x;
    int p; ///< the object's palette, 0-7
    bool kangaroo = maria.kangaroo;

    Pen pen(int palette_number, int entry) const { return maria.palette[palette_number & 7][entry & 3]; }

    void pair(bool drawn, Pen left, Pen right) {
        if (drawn || kangaroo) {
            line[x & (LINE_PIXELS - 1)] = Pixel(left);
            line[(x + 1) & (LINE_PIXELS - 1)] = Pixel(right);
        }
        x += 2;
    }

    void paint_quad(Pixel* at, int nibble) const {
        u64 pixels;
        std::memcpy(&pixels, at, sizeof pixels);
        pixels = (pixels & quad_keep[nibble]) | maria.quads[p][nibble];
        std::memcpy(at, &pixels, sizeof pixels);
    }

    void paint(u8 d) {
        constexpr int pixels = mode == 0 || mode == 1 || mode == 2 || mode == 3 ? 8 : 4;
        // Nothing to paint: only 320D paints a clear byte, with its palette's low bits.
        if (d == 0 && !kangaroo && !(mode == 2 && (p & 3))) {
            x += pixels;
            return;
        }
        if constexpr (mode == 0 || mode == 1) { // 160A: 2 bits a pixel of 2
            const int start = x & (LINE_PIXELS - 1);
            if (start <= LINE_PIXELS - pixels && !kangaroo) { // the common case, without a wrap
                Pixel* at = &line[start];
                if constexpr (sizeof(Pixel) == 2) { // two nibbles, four pixels a store
                    paint_quad(at, d >> 4);
                    paint_quad(at + 4, d & 0x0F);
                    x += pixels;
                    return;
                }
                const std::array<Pen, 4> pens = maria.palette[p]; // a copy, which the row's stores cannot touch
#pragma GCC unroll 4
                for (int shift = 6; shift >= 0; shift -= 2, at += 2) {
                    if (const int k = d >> shift & 3; k != 0) at[0] = at[1] = Pixel(pens[k]);
                }
                x += pixels;
                return;
            }
            for (int shift = 6; shift >= 0; shift -= 2) {
                const int k = d >> shift & 3;
                pair(k != 0, pen(p, k), pen(p, k));
            }
        } else if constexpr (mode == 4 || mode == 5) { // 160B: 2 bits a pixel, 2 more choose among four palettes
            for (int shift = 6; shift >= 4; shift -= 2) {
                const int k = d >> shift & 3, q = (d >> (shift - 4) & 3) | (p & 4);
                pair(k != 0, pen(q, k), pen(q, k));
            }
        } else if constexpr (mode == 3) { // 320A: a bit a pixel, colour 2
            for (int bit = 7; bit >= 1; bit -= 2) {
                const bool first = d >> bit & 1, second = d >> (bit - 1) & 1;
                pair(first || second, pen(p, first ? 2 : 0), pen(p, second ? 2 : 0));
            }
        } else if constexpr (mode == 6) { // 320B: 2 bits a pixel, split between the nibbles
            pair(d & 0xCC, pen(p, 2 * (d >> 7 & 1) + (d >> 3 & 1)), pen(p, 2 * (d >> 6 & 1) + (d >> 2 & 1)));
            pair(d & 0x33, pen(p, 2 * (d >> 5 & 1) + (d >> 1 & 1)), pen(p, 2 * (d >> 4 & 1) + (d & 1)));
        } else if constexpr (mode == 7) { // 320C: a bit a pixel in colour 2, the palette from the low nibble
            for (int shift = 6; shift >= 4; shift -= 2) {
                const bool first = d >> (shift + 1) & 1, second = d >> shift & 1;
                const int q = (d >> (shift - 4) & 3) | (p & 4);
                pair(first || second, pen(q, first ? 2 : 0), pen(q, second ? 2 : 0));
            }
        } else { // 320D: a bit a pixel, its partner bit from the palette number
            for (int bit = 7; bit >= 1; bit -= 2) {
                const bool first = d >> bit & 1, second = d >> (bit - 1) & 1;
                pair(first || second || (p & 3), pen(p & 4, 2 * first + (p >> 1 & 1)),
                     pen(p & 4, 2 * second + (p & 1)));
            }
        }
    }
};

/// Holey DMA leaves out graphics in the upper halves of 4 KB or 2 KB pages, where cartridges put nothing.
bool in_hole(u16 address) {
    return (maria.holey & 2 && (address & 0x9000) == 0x9000) || (maria.holey & 1 && (address & 0x8800) == 0x8800);
}

struct Object {
    u16 address;
    int width; ///< in bytes, or characters
    int x;
    int palette;
    bool indirect;
};

void make_quads(int palette_number) {
    const std::array<Pen, 4>& pens = maria.palette[palette_number];
    for (int nibble = 0; nibble < 16; ++nibble) {
        const u16 left = nibble >> 2 ? u16(pens[nibble >> 2]) : 0, right = nibble & 3 ? u16(pens[nibble & 3]) : 0;
        maria.quads[palette_number][nibble] = std::bit_cast<u64>(std::array<u16, 4>{left, left, right, right});
    }
    maria.stale_quads &= u8(~(1 << palette_number));
}

template <int mode, typename Pixel> void draw_object(Pixel* line, const Object& object) {
    if constexpr (mode == 0 && sizeof(Pixel) == 2) {
        if (maria.stale_quads >> object.palette & 1) make_quads(object.palette);
    }
    Painter<mode, Pixel> painter{line, object.x, object.palette};
    const u16 offset = u16(maria.offset << 8);
    if (!object.indirect && maria.holey == 0) { // the common case: the graphics bytes in a row, with no holes
        for (int i = 0; i < object.width; ++i) painter.paint(read(u16(object.address + i + offset)));
        return;
    }
    if (!object.indirect) {
        for (int i = 0; i < object.width; ++i) {
            if (const u16 graphics = u16(object.address + i + offset); !in_hole(graphics))
                painter.paint(read(graphics));
        }
        return;
    }
    const int bytes = maria.cwidth ? 2 : 1;
    for (int i = 0; i < object.width; ++i) {
        const u16 graphics = u16((read(u16(object.address + i)) | maria.charbase) + offset);
        if (in_hole(graphics)) continue;
        for (int byte = 0; byte < bytes; ++byte) painter.paint(read(u16(graphics + byte)));
    }
}

/// Into a row of the bitmap, whose pixels beyond the 320 shown take what wraps no further.
template <typename Pixel> void draw_line(Pixel* line) {
    std::fill_n(line, SHOWN_PIXELS, Pixel(maria.palette[0][0]));
    u16 header = maria.dl;
    for (int count = 0; count < MAX_OBJECTS; ++count) {
        const u8 mode_byte = read(u16(header + 1));
        if ((mode_byte & 0x5F) == 0) break;
        const bool extended = (mode_byte & 0x1F) == 0;
        u16 address = u16(read(u16(header + 2)) << 8 | read(header));
        u8 palette_width, position;
        bool indirect = false;
        if (extended) {
            maria.write_mode = mode_byte & 0x80 ? 4 : 0;
            indirect = mode_byte & 0x20;
            palette_width = read(u16(header + 3));
            position = read(u16(header + 4));
            header += 5;
        } else {
            palette_width = mode_byte;
            position = read(u16(header + 3));
            header += 4;
        }
        const Object object = {address, 32 - (palette_width & 0x1F), position * 2, palette_width >> 5, indirect};
        switch (maria.read_mode | maria.write_mode) {
        case 0:
        case 1: draw_object<0>(line, object); break;
        case 2: draw_object<2>(line, object); break;
        case 3: draw_object<3>(line, object); break;
        case 4:
        case 5: draw_object<4>(line, object); break;
        case 6: draw_object<6>(line, object); break;
        default: draw_object<7>(line, object); break;
        }
    }
}

void draw_line(int row) {
    static_assert(SCREEN_WIDTH >= LINE_PIXELS);
    with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) { draw_line(tmpbitmap.row<Pixel>(row)); });
}

} // namespace

void set_lines_per_frame(int lines) { maria.lines = lines; }

u8 a7800_MARIA_r(Offset offset) {
    offset &= 0x1F;
    if (offset == MSTAT) return maria.vblank;
    logerror("undefined MARIA read %x\n", offset);
    return memory_region(REGION_CPU1)[SHADOW + offset];
}

void a7800_MARIA_w(Offset offset, u8 data) {
    offset &= 0x1F;
    const Pen pen = Machine->pens[data];
    switch (offset) {
    case BACKGRND:
        for (auto& palette : maria.palette) palette[0] = pen;
        break;
    case WSYNC:
        maria.wsync = true;
        cpu_spinuntil_trigger(WSYNC_TRIGGER);
        break;
    case MSTAT:
    case DPPH:
    case DPPL:
    case 0x18: break;
    case CHBASE: maria.charbase = u16(data << 8); break;
    case CTRL:
        maria.color_kill = data & COLOR_KILL;
        maria.dma_on = (data & DMA_CONTROL) == DMA_ON;
        if (!maria.dma_on) maria.do_dma = false;
        maria.cwidth = data & CHARACTER_WIDTH;
        maria.border_control = data & BORDER_CONTROL;
        maria.kangaroo = data & KANGAROO;
        maria.read_mode = data & READ_MODE;
        break;
    default:
        maria.palette[offset / 4][offset % 4] = pen;
        maria.stale_quads |= u8(1 << offset / 4);
        break;
    }
    memory_region(REGION_CPU1)[SHADOW + offset] = data;
}

void a7800_interrupt() {
    const int lines = maria.lines;
    const int line = ++maria.scanline % (lines + 1);
    if (maria.wsync) {
        cpu_trigger(WSYNC_TRIGGER);
        maria.wsync = false;
    }
    if (line == FIRST_LINE) {
        maria.vblank = 0;
        if (maria.dma_on || maria.do_dma) {
            maria.do_dma = true;
            const std::span<const u8> region = memory_region(REGION_CPU1);
            maria.dll = u16(region[SHADOW + DPPH] << 8 | region[SHADOW + DPPL]);
            read_zone();
        }
    }
    if (line == lines - 4) {
        maria.vblank = 0x80;
        maria.do_dma = false;
    }
    if (line >= FIRST_LINE && maria.do_dma) {
        if (maria.scanline < lines - 4) draw_line(maria.scanline);
        if (maria.offset > 0) {
            --maria.offset;
        } else {
            maria.dll = u16(maria.dll + 3);
            read_zone();
        }
    }
    if (maria.dli) {
        maria.dli = false;
        cpu_set_irq_line(0, IRQ_LINE_NMI, PULSE_LINE);
    }
}

bool video_start_a7800() {
    maria = {.lines = maria.lines};
    return video_start_generic_bitmapped();
}

/// The frame's lines are counted afresh, whether the frame was shown or skipped. The count is documented to start again
/// in the frame's update, which a skipped frame does not run: its lines would go on counting past the frame's end, and
/// the frames after it would be drawn from the wrong lines.
void video_eof_a7800() { maria.scanline = 0; }

} // namespace a7800
