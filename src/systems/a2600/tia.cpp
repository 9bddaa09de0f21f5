// The TIA's picture. The chip has no frame buffer: it draws each line as the beam passes, from registers that the
// program rewrites during the line. Before a register changes, the picture is drawn with the old values from where the
// last drawing stopped up to the beam, and the overlaps of the objects on that stretch are latched as collisions.
#include "base/bits.h"
#include "chips/sound/tia_sound.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "input/ports.h"
#include "systems/a2600/a2600.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace a2600 {
namespace {

constexpr int HORIZONTAL_BLANK = 68; ///< colour clocks of a line before the picture
constexpr int CLOCKS_PER_CYCLE = 3;

// clang-format off
enum WriteRegister : u8 {
    VSYNC = 0x00, VBLANK, WSYNC, RSYNC, NUSIZ0, NUSIZ1, COLUP0, COLUP1, COLUPF, COLUBK, CTRLPF, REFP0, REFP1,
    PF0, PF1, PF2, RESP0, RESP1, RESM0, RESM1, RESBL, AUDC0, AUDC1, AUDF0, AUDF1, AUDV0, AUDV1,
    GRP0, GRP1, ENAM0, ENAM1, ENABL, HMP0, HMP1, HMM0, HMM1, HMBL, VDELP0, VDELP1, VDELBL, RESMP0, RESMP1,
    HMOVE, HMCLR, CXCLR,
};
// clang-format on
enum ReadRegister : u8 { INPT0 = 0x08, INPT4 = 0x0C, INPT5 = 0x0D };

// VBLANK
constexpr u8 BLANK = 0x02, LATCH_BUTTONS = 0x40, DUMP_PADDLES = 0x80;
// CTRLPF
constexpr u8 MIRROR_RIGHT_HALF = 0x01, SCORE_COLORS = 0x02, PLAYFIELD_IN_FRONT = 0x04;
// VSYNC, ENAM, ENABL, RESMP
constexpr u8 SYNC = 0x02, ENABLE = 0x02, LOCK_TO_PLAYER = 0x02;

/// The objects, as bits of the mask that each pixel of a line gets. In this order they cover one another, the first in
/// front, unless the playfield is in front.
enum Object : u8 { M0 = 0x01, P0 = 0x02, M1 = 0x04, P1 = 0x08, BL = 0x10, PF = 0x20 };
constexpr int OBJECT_COUNT = 6;
/// The positions, in the order of the motion registers.
enum Mover { PLAYER_0, PLAYER_1, MISSILE_0, MISSILE_1, BALL };

struct NumberSize {
    int copies, size, gap; ///< the gap in units of 8 pixels
};
constexpr NumberSize number_sizes[8] = {
    {1, 1, 0}, {2, 1, 1}, {2, 1, 3}, {3, 1, 1}, {2, 1, 7}, {1, 2, 0}, {3, 1, 3}, {1, 4, 0},
};

/// Which latch bits each mix of objects sets: bit 2 × register + 1 for the register's bit 7, 2 × register for bit 6.
constexpr auto collisions_of = tabulate<u16, 64>([](int mask) {
    constexpr struct {
        u8 first, second;
    } pairs[16] = {
        {M0, P0}, {M0, P1}, {M1, P1}, {M1, P0}, {P0, BL}, {P0, PF}, {P1, BL}, {P1, PF},
        {M0, BL}, {M0, PF}, {M1, BL}, {M1, PF}, {0, 0},   {BL, PF}, {M0, M1}, {P0, P1},
    };
    u16 latches = 0;
    for (int index = 0; index < 16; ++index) {
        const auto [first, second] = pairs[index];
        if (first != 0 && (mask & first) && (mask & second)) latches |= 1 << index;
    }
    return latches;
});

/// A pen as the screen holds it: the machine's palette is indexed, so its screen has 16 bits a pixel, and a row of a
/// frame is copied to it as it stands.
using FramePen = u16;

struct Tia {
    u32 frame_start = 0;                          ///< the CPU's cycle at the start of line 0
    int x0 = 0, y0 = 0;                           ///< where drawing stopped
    std::array<std::vector<FramePen>, 2> bitmaps; ///< of pens
    int drawing = 0;                              ///< the other one is shown

    std::array<u8, 0x40> regs{};
    u8 old_graphics[2] = {}, old_ball_enable = 0;
    int positions[5] = {};
    u16 collisions = 0; ///< bit 2 × register + 1 for its bit 7, 2 × register for its bit 6
    u8 buttons[2] = {0x80, 0x80};
    u32 paddle_dump_time = 0;
} tia;

using ObjectLine = std::array<u8, SCREEN_WIDTH>;

/// The objects of a line, which change far less often than the registers are written: each is drawn again only when a
/// register of its own has changed.
struct Objects {
    ObjectLine playfield{}, movers{}; ///< a pixel's mask is the two together
    u8 stale = 0x3F;                  ///< objects to draw again
} objects;

/// The objects that each register shapes.
constexpr auto shapes = [] {
    std::array<u8, 0x40> table{};
    table[NUSIZ0] = P0 | M0, table[NUSIZ1] = P1 | M1;
    table[REFP0] = table[RESP0] = table[VDELP0] = P0;
    table[REFP1] = table[RESP1] = table[VDELP1] = P1;
    table[PF0] = table[PF1] = table[PF2] = PF;
    table[CTRLPF] = PF | BL;
    table[RESM0] = table[ENAM0] = table[RESMP0] = M0;
    table[RESM1] = table[ENAM1] = table[RESMP1] = M1;
    table[RESBL] = table[ENABL] = table[VDELBL] = BL;
    table[GRP0] = P0; // and player 1's delayed copy, which counts when it is in use
    table[GRP1] = P1;
    table[HMOVE] = P0 | P1 | M0 | M1 | BL;
    return table;
}();

// ---- The beam.

struct Beam {
    int x, y;
};

u32 cycles_now() { return cpunum_gettotalcycles(0); }

Beam beam() {
    const u32 cycles = cycles_now() - tia.frame_start;
    return {int(cycles % CYCLES_PER_LINE) * CLOCKS_PER_CYCLE - HORIZONTAL_BLANK, int(cycles / CYCLES_PER_LINE)};
}

// ---- The objects of a line.

/// `x` is below twice the width.
u8& at_wrapped(ObjectLine& line, int x) { return line[x >= SCREEN_WIDTH ? x - SCREEN_WIDTH : x]; }

/// The bits of a byte as eight bytes of 0 or 1, the leftmost pixel first.
constexpr auto spread_bits = tabulate<u64, 256>([](int bits) {
    std::array<u8, 8> pixels{};
    for (int x = 0; x < 8; ++x) pixels[x] = u8(bits >> (7 - x) & 1);
    return std::bit_cast<u64>(pixels);
});

void draw_player(ObjectLine& line, int number) {
    const u8 nusiz = tia.regs[NUSIZ0 + number];
    u8 graphics = tia.regs[VDELP0 + number] & 1 ? tia.old_graphics[number] : tia.regs[GRP0 + number];
    if (tia.regs[REFP0 + number] & 0x08) graphics = reverse_bits(graphics);
    if (graphics == 0) return;
    const auto [copies, size, gap] = number_sizes[nusiz & 7];
    const u8 object = number == 0 ? P0 : P1;
    int start = tia.positions[PLAYER_0 + number] + (size > 1 ? 1 : 0);
    for (int copy = 0; copy < copies; ++copy, start = (start + 8 * (size + gap)) % SCREEN_WIDTH) {
        if (size == 1 && start <= SCREEN_WIDTH - 8) { // the common case: eight pixels in a row, with no wrap
            u64 pixels;
            std::memcpy(&pixels, &line[start], 8);
            pixels |= spread_bits[graphics] * object;
            std::memcpy(&line[start], &pixels, 8);
            continue;
        }
        for (int bit = 7, x = start; bit >= 0; --bit) {
            for (int repeat = 0; repeat < size; ++repeat, ++x) {
                if (graphics >> bit & 1) at_wrapped(line, x) |= object;
            }
        }
    }
}

void fill(ObjectLine& line, int start, int width, u8 object) {
    start %= SCREEN_WIDTH;
    const int end = std::min(start + width, SCREEN_WIDTH);
    for (int x = start; x < end; ++x) line[x] |= object;
    for (int x = 0; x < start + width - SCREEN_WIDTH; ++x) line[x] |= object;
}

void draw_missile(ObjectLine& line, int number) {
    if (!(tia.regs[ENAM0 + number] & ENABLE) || tia.regs[RESMP0 + number] & LOCK_TO_PLAYER) return;
    const u8 nusiz = tia.regs[NUSIZ0 + number];
    const auto [copies, size, gap] = number_sizes[nusiz & 7];
    const int width = 1 << (nusiz >> 4 & 3);
    for (int copy = 0, x = tia.positions[MISSILE_0 + number]; copy < copies; ++copy, x += 8 + 8 * gap)
        fill(line, x, width, number == 0 ? M0 : M1);
}

void draw_ball(ObjectLine& line) {
    const u8 enable = tia.regs[VDELBL] & 1 ? tia.old_ball_enable : tia.regs[ENABL];
    if (enable & ENABLE) fill(line, tia.positions[BALL], 1 << (tia.regs[CTRLPF] >> 4 & 3), BL);
}

/// Twenty bits, the leftmost first.
u32 playfield_pattern() {
    const u8 pf0 = tia.regs[PF0], pf1 = tia.regs[PF1], pf2 = tia.regs[PF2];
    return u32(reverse_bits(u8(pf0 & 0xF0))) << 16 | u32(pf1) << 8 | reverse_bits(pf2);
}

/// Four blocks of the playfield, 16 pixels, from each 4 bits of the pattern: the leftmost in bit 3, or in bit 0.
template <bool reversed>
constexpr auto playfield_blocks = tabulate<std::array<u64, 2>, 16>([](int bits) {
    std::array<u8, 16> pixels{};
    for (int block = 0; block < 4; ++block) {
        if (bits >> (reversed ? block : 3 - block) & 1) std::fill_n(&pixels[4 * block], 4, PF);
    }
    return std::bit_cast<std::array<u64, 2>>(pixels);
});

void draw_playfield(ObjectLine& line) {
    const u32 pattern = playfield_pattern();
    const bool mirrored = tia.regs[CTRLPF] & MIRROR_RIGHT_HALF;
    for (int group = 0; group < 5; ++group) {
        const u32 bits = pattern >> (16 - 4 * group) & 15;
        std::memcpy(&line[16 * group], &playfield_blocks<false>[bits], 16);
        std::memcpy(&line[mirrored ? 144 - 16 * group : 80 + 16 * group],
                    mirrored ? &playfield_blocks<true>[bits] : &playfield_blocks<false>[bits], 16);
    }
}

// ---- Drawing.

constexpr int BACKGROUND = OBJECT_COUNT;
constexpr u64 FOUR_TIMES = 0x0001000100010001; ///< makes four pens of one in a word

/// The colours of one half of the line.
struct Colors {
    std::array<FramePen, OBJECT_COUNT + 1> pens; ///< of the objects in the order of their bits, then the background's
    u64 backgrounds, to_playfield;               ///< four background pens, and what makes them the playfield's
};

/// How the registers colour the objects, worked out again when one of them changes.
struct Palette {
    Colors halves[2];
    const std::array<u8, 64>* in_front;
    bool stale = true;
} palette;

/// For each mix of objects, the one in front as the number of its bit, or the background where there is none; with the
/// playfield behind the players and in front of them. A pixel is then one look-up, with no branch to mispredict.
constexpr auto in_front = [] {
    std::array<std::array<u8, 64>, 2> table{};
    table[0][0] = table[1][0] = BACKGROUND;
    for (int mask = 1; mask < 64; ++mask) {
        table[0][mask] = u8(std::countr_zero(unsigned(mask)));
        table[1][mask] = mask & BL ? 4 : mask & PF ? 5 : table[0][mask];
    }
    return table;
}();

FramePen pen(WriteRegister reg) { return FramePen(Machine->pens[tia.regs[reg] >> 1]); }

void update_palette() {
    const bool score = tia.regs[CTRLPF] & SCORE_COLORS;
    for (int half = 0; half < 2; ++half) {
        const FramePen playfield = score ? pen(half ? COLUP1 : COLUP0) : pen(COLUPF), background = pen(COLUBK);
        palette.halves[half] = {
            .pens = {pen(COLUP0), pen(COLUP0), pen(COLUP1), pen(COLUP1), pen(COLUPF), playfield, background},
            .backgrounds = background * FOUR_TIMES,
            .to_playfield = (playfield ^ background) * FOUR_TIMES,
        };
    }
    palette.in_front = &in_front[bool(tia.regs[CTRLPF] & PLAYFIELD_IN_FRONT)];
    palette.stale = false;
}

/// The latch bits that mixes of objects set, as `collisions_of` gives them.
void latch_collisions(u64 mixes) {
    mixes &= ~u64{0x0000000100010117}; // no object, or one alone
    for (; mixes != 0; mixes &= mixes - 1) tia.collisions |= collisions_of[std::countr_zero(mixes)];
}

void draw_stale_objects() {
    const u8 stale = std::exchange(objects.stale, 0);
    if (stale & PF) draw_playfield(objects.playfield);
    if (!(stale & ~PF)) return;
    ObjectLine& line = objects.movers;
    const u64 kept = ~(stale * u64{0x0101010101010101});
#pragma GCC unroll 20
    for (int x = 0; x < SCREEN_WIDTH; x += 8) {
        u64 word;
        std::memcpy(&word, &line[x], 8);
        word &= kept;
        std::memcpy(&line[x], &word, 8);
    }
    if (stale & BL) draw_ball(line);
    if (stale & P1) draw_player(line, 1);
    if (stale & M1) draw_missile(line, 1);
    if (stale & P0) draw_player(line, 0);
    if (stale & M0) draw_missile(line, 0);
}

/// For four pixels, from a bit each, the first in bit 0: the pens' lanes in a word where those bits are set.
constexpr auto lanes_of = tabulate<u64, 16>([](int bits) {
    u64 lanes = 0;
    for (int i = 0; i < 4; ++i) lanes |= bits >> i & 1 ? u64{0xFFFF} << 16 * i : 0;
    return lanes;
});

/// Colours pixels `x` to `end` of a row, all in one half of the line, and returns the mixes of objects there. Most of
/// a line has no player, missile or ball: there eight pixels at once are the playfield's pen where its bits are set and
/// the background's elsewhere, and a mix of no object or of one alone sets no latch.
template <bool collide>
[[gnu::always_inline]] inline u64 draw_half(FramePen* row, int x, int end, const Colors& colors) {
    const auto& in_front = *palette.in_front;
    u64 mixes = 0;
    const auto draw_pixel = [&](int at) {
        const u8 mask = objects.playfield[at] | objects.movers[at];
        if (collide) mixes |= u64{1} << mask;
        row[at] = colors.pens[in_front[mask]];
    };
    for (; x + 8 <= end; x += 8) {
        u64 movers, playfield;
        std::memcpy(&movers, &objects.movers[x], 8);
        if (movers != 0) {
            for (int i = 0; i < 8; ++i) draw_pixel(x + i);
            continue;
        }
        // The playfield's bit of each byte gathered into the top byte, the first pixel's lowest.
        std::memcpy(&playfield, &objects.playfield[x], 8);
        static_assert(PF == 0x20);
        const unsigned bits = (playfield >> 5 & 0x0101010101010101) * 0x0102040810204080 >> 56;
        const u64 pens[2] = {colors.backgrounds ^ (colors.to_playfield & lanes_of[bits & 15]),
                             colors.backgrounds ^ (colors.to_playfield & lanes_of[bits >> 4])};
        std::memcpy(&row[x], pens, sizeof(pens));
    }
    for (; x < end; ++x) draw_pixel(x);
    return mixes;
}

/// Draws pixels `start` to `end` of a line, which may be below the picture, and collects the mixes of objects there.
/// It runs at nearly every write to the chip, for a few pixels, so it is inlined: a call costs as much as a short span.
template <bool collide> [[gnu::always_inline]] inline void draw_span(int line, int start, int end, u64& mixes) {
    if (start >= end) return;
    if (line >= SCREEN_HEIGHT) {
        if (collide)
            for (int x = start; x < end; ++x) mixes |= u64{1} << (objects.playfield[x] | objects.movers[x]);
        return;
    }
    FramePen* row = tia.bitmaps[tia.drawing].data() + line * SCREEN_WIDTH;
    constexpr int MIDDLE = SCREEN_WIDTH / 2;
    if (start < MIDDLE) mixes |= draw_half<collide>(row, start, std::min(end, MIDDLE), palette.halves[0]);
    if (end > MIDDLE) mixes |= draw_half<collide>(row, std::max(start, MIDDLE), end, palette.halves[1]);
}

void blank_span(int line, int start, int end) {
    if (line >= SCREEN_HEIGHT || start >= end) return;
    FramePen* row = tia.bitmaps[tia.drawing].data() + line * SCREEN_WIDTH;
    std::fill(row + start, row + end, FramePen(Machine->pens[0]));
}

/// Draws up to colour clock `x` of line `y`. The lines between are alike, so their collisions are looked for once.
void render_to(int x, int y) {
    if (y < tia.y0 || (y == tia.y0 && tia.x0 >= x)) return;
    const int first_start = std::clamp(tia.x0, 0, SCREEN_WIDTH);
    const int last_end = std::clamp(x, 0, SCREEN_WIDTH);
    const int y0 = tia.y0;
    tia.x0 = x;
    tia.y0 = y;
    // Nothing to draw, as in the horizontal blank: what is stale can wait until something is drawn.
    if (y == y0 && first_start >= last_end) return;

    if (tia.regs[VBLANK] & BLANK) {
        if (y == y0) return blank_span(y, first_start, last_end);
        blank_span(y0, first_start, SCREEN_WIDTH);
        for (int line = y0 + 1; line < std::min(y, SCREEN_HEIGHT); ++line) blank_span(line, 0, SCREEN_WIDTH);
        return blank_span(y, 0, last_end);
    }
    if (objects.stale) draw_stale_objects();
    if (palette.stale) update_palette();

    u64 mixes = 0;
    if (y == y0) {
        draw_span<true>(y, first_start, last_end, mixes);
    } else {
        draw_span<true>(y0, first_start, SCREEN_WIDTH, mixes);
        if (y > y0 + 1) draw_span<true>(y0 + 1, 0, SCREEN_WIDTH, mixes);
        for (int line = y0 + 2; line < std::min(y, SCREEN_HEIGHT); ++line)
            draw_span<false>(line, 0, SCREEN_WIDTH, mixes);
        draw_span<true>(y, 0, last_end, mixes);
    }
    latch_collisions(mixes);
}

void complete_frame() {
    const int line = beam().y;
    render_to(SCREEN_WIDTH, SCREEN_HEIGHT);
    tia.drawing ^= 1;
    tia.x0 = tia.y0 = 0;
    tia.frame_start += CYCLES_PER_LINE * line;
}

/// Each position moves left by its motion, -8 to 7. Early in the line the beam is held back for 8 clocks, which leaves
/// the first 8 pixels of the line dark.
void move_objects(Beam now) {
    for (int mover = PLAYER_0; mover <= BALL; ++mover) {
        const int motion = s8(tia.regs[HMP0 + mover]) >> 4;
        tia.positions[mover] = (tia.positions[mover] - motion + SCREEN_WIDTH) % SCREEN_WIDTH;
    }
    if (now.x >= -7) return;
    if (now.y < SCREEN_HEIGHT)
        std::fill_n(&tia.bitmaps[tia.drawing][now.y * SCREEN_WIDTH], 8, FramePen(Machine->pens[0]));
    tia.x0 = 8;
}

/// Where a reset puts an object: a player 5 clocks after the beam, the others 4; in the blank at the line's start.
int reset_position(int x, int delay) { return x < 0 ? delay - 2 : (x + delay) % SCREEN_WIDTH; }

void latch_buttons(int) {
    for (int number = 0; number < 2; ++number) {
        const u8 level = readinputport(FIRE_1 + number) & 0x80;
        tia.buttons[number] = tia.regs[VBLANK] & LATCH_BUTTONS ? tia.buttons[number] & level : level;
    }
}

/// For the registers that only hold a value, the bits that the picture heeds: writing any others changes nothing.
constexpr auto heeded_bits = [] {
    std::array<u8, 0x40> table{};
    table[NUSIZ0] = table[NUSIZ1] = 0x37;
    table[COLUP0] = table[COLUP1] = table[COLUPF] = table[COLUBK] = 0xFE;
    table[CTRLPF] = 0x37;
    table[REFP0] = table[REFP1] = 0x08;
    table[PF0] = 0xF0;
    table[PF1] = table[PF2] = 0xFF;
    table[ENAM0] = table[ENAM1] = table[ENABL] = ENABLE;
    table[VDELP0] = table[VDELP1] = table[VDELBL] = 0x01;
    return table;
}();

/// Where a write begins to show: most from the next clock on, but the playfield and the motion take longer.
int shown_from(u8 reg, int x) {
    if (reg >= PF0 && reg <= PF2) return (x & ~3) + 4;
    if (reg == GRP0 || reg == GRP1) return x + 1;
    return reg == HMOVE ? x + 3 : x;
}

} // namespace

void tia_w(Offset offset, u8 data) {
    const u8 reg = offset & 0x3F;
    if (heeded_bits[reg] != 0 && ((tia.regs[reg] ^ data) & heeded_bits[reg]) == 0) {
        tia.regs[reg] = data;
        return;
    }
    if (reg >= AUDC0 && reg <= AUDV1) return tia_sound_w(reg, data);
    if (reg >= HMP0 && reg <= HMBL) {
        tia.regs[reg] = data;
        return;
    }
    if (reg == HMCLR) {
        std::fill_n(&tia.regs[HMP0], 5, 0);
        return;
    }

    const Beam now = beam();
    render_to(shown_from(reg, now.x), now.y);
    switch (reg) {
    case VSYNC:
        if (data & SYNC && !(tia.regs[VSYNC] & SYNC)) complete_frame();
        break;
    case VBLANK:
        if (data & DUMP_PADDLES) tia.paddle_dump_time = cycles_now();
        break;
    case WSYNC:
        if (const int into_line = (now.x + HORIZONTAL_BLANK) / CLOCKS_PER_CYCLE; into_line != 0)
            activecpu_adjust_icount(-(CYCLES_PER_LINE - into_line));
        return;
    case RESP0:
    case RESP1: tia.positions[PLAYER_0 + reg - RESP0] = reset_position(now.x, 5); break;
    case RESM0:
    case RESM1:
    case RESBL: tia.positions[MISSILE_0 + reg - RESM0] = reset_position(now.x, 4); break;
    case GRP0:
        tia.old_graphics[1] = tia.regs[GRP1];
        if (tia.regs[VDELP1] & 1) objects.stale |= P1;
        break;
    case GRP1:
        tia.old_graphics[0] = tia.regs[GRP0];
        tia.old_ball_enable = tia.regs[ENABL];
        if (tia.regs[VDELP0] & 1) objects.stale |= P0;
        if (tia.regs[VDELBL] & 1) objects.stale |= BL;
        break;
    case RESMP0:
    case RESMP1:
        if (const int number = reg - RESMP0; tia.regs[reg] & LOCK_TO_PLAYER) {
            const int size = number_sizes[tia.regs[NUSIZ0 + number] & 7].size;
            tia.positions[MISSILE_0 + number] = (tia.positions[PLAYER_0 + number] + 4 * size) % SCREEN_WIDTH;
        }
        break;
    case HMOVE:
        move_objects(now);
        objects.stale |= shapes[HMOVE];
        return;
    case CXCLR: tia.collisions = 0; return;
    default:
        if (reg > CXCLR) return;
        break;
    }
    tia.regs[reg] = data;
    objects.stale |= shapes[reg];
    if (reg >= COLUP0 && reg <= CTRLPF) palette.stale = true;
}

u8 tia_r(Offset offset) {
    const u8 reg = offset & 0x0F;
    if (reg < 8) {
        const Beam now = beam();
        render_to(now.x, now.y);
        return (tia.collisions >> 2 * reg & 3) << 6;
    }
    if (reg < INPT4) {
        const u32 charged = CYCLES_PER_LINE * u32(readinputport(PADDLE_1 + reg - INPT0) & 0xFF);
        return cycles_now() - tia.paddle_dump_time > charged ? 0x80 : 0;
    }
    if (reg <= INPT5) return tia.buttons[reg - INPT4];
    return 0;
}

void tia_init() {
    timer_pulse(time_in_hz(60), 0, latch_buttons);
    tia.buttons[0] = tia.buttons[1] = 0x80;
    std::fill_n(&tia.regs[HMP0], 5, 0);
    tia.x0 = tia.y0 = 0;
    tia.frame_start = 0;
}

void palette_init_tia_ntsc(std::span<u16>, std::span<const u8>) {
    constexpr struct {
        double i, q;
    } hues[16] = {
        {0.0, 0.0},      {0.144, -0.189}, {0.231, -0.081}, {0.243, 0.032},  {0.217, 0.121},   {0.117, 0.216},
        {0.021, 0.233},  {-0.066, 0.196}, {-0.139, 0.134}, {-0.182, 0.062}, {-0.175, -0.022}, {-0.136, -0.1},
        {-0.069, -0.15}, {0.005, -0.159}, {0.071, -0.125}, {0.124, -0.089},
    };
    const auto gun = [](double level) {
        level = level > 0 ? std::pow(level, 0.9) : 0;
        return u8(std::lround(std::min(level, 1.0) * 255));
    };
    for (int hue = 0; hue < 16; ++hue) {
        for (int luminance = 0; luminance < 8; ++luminance) {
            const double y = luminance / 7.0, i = hues[hue].i, q = hues[hue].q;
            palette_set_color(hue * 8 + luminance, gun(y + 0.956 * i + 0.621 * q), gun(y - 0.272 * i - 0.647 * q),
                              gun(y - 1.106 * i + 1.703 * q));
        }
    }
}

bool video_start_tia() {
    tia = {};
    objects = {};
    palette = {};
    for (auto& bitmap : tia.bitmaps) bitmap.assign(SCREEN_WIDTH * SCREEN_HEIGHT, FramePen(Machine->pens[0]));
    return true;
}

void video_update_tia(Bitmap& bitmap, const Rect& clip) {
    const Rect area = clip & Rect::sized(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    const std::vector<FramePen>& shown = tia.bitmaps[tia.drawing ^ 1];
    with_pixel_type(bitmap, [&]<typename Pixel>(Pixel) {
        for (int y = area.min_y; y <= area.max_y; ++y) {
            const FramePen* pens = &shown[y * SCREEN_WIDTH];
            std::copy(pens + area.min_x, pens + area.max_x + 1, bitmap.row<Pixel>(y) + area.min_x);
        }
    });
}

} // namespace a2600
