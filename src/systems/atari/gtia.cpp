// GTIA: the players and missiles laid over each line, their collisions, the triggers and console keys, and the colour
// lookup that gives every colour code its two pixels, with the priority rules that PRIOR selects.
#include "base/bits.h"
#include "chips/sound/dac.h"
#include "core/machine.h"
#include "input/ports.h"
#include "systems/atari/atari.h"
#include "video/generic.h"

#include <algorithm>
#include <cstring>

namespace atari {
namespace {

enum Register : u8 {
    HPOSP0 = 0x00,
    HPOSM0 = 0x04,
    SIZEP0 = 0x08,
    SIZEM = 0x0C,
    GRAFP0 = 0x0D,
    GRAFM = 0x11,
    COLPM0 = 0x12,
    COLPF0 = 0x16,
    COLBK = 0x1A,
    PRIOR,
    VDELAY,
    GRACTL,
    HITCLR,
    CONSOL
};
// Read registers
enum : u8 { M0PF = 0, P0PF = 4, M0PL = 8, P0PL = 12, TRIG0 = 16, PAL = 20 };

constexpr u8 LATCH_TRIGGERS = 0x04; // GRACTL
constexpr u8 SPEAKER = 0x08;        // CONSOL
constexpr u8 LAST_POSITION = 223;   // an object further right is not shown at all

Gtia& gtia() { return atari_state.gtia; }

// ---- The colour lookup.

template <typename Pixel> void set_entry_as(u8 code, u8 left_color, u8 right_color) {
    Antic& a = atari_state.antic;
    a.color_lookup[code] = {left_color, right_color};
    const std::array<Pixel, 2> pixels = {Pixel(Machine->pens[left_color]), Pixel(Machine->pens[right_color])};
    std::memcpy(&a.pixel_pairs[code], pixels.data(), sizeof(pixels));
}
void set_entry(u8 code, u8 left_color, u8 right_color) {
    with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) { set_entry_as<Pixel>(code, left_color, right_color); });
}
void both(u8 code, u8 color) { set_entry(code, color, color); }

/// The colour of a lit half-clock pixel over a colour: its hue with COLPF1's luminance.
u8 mix(u8 color) { return (color & 0xF0) | (gtia().colpf[1] & 0x0F); }

/// Code `patterns` and the three after it by 0x10: the four patterns of half-clock pixels over a colour.
template <typename Pixel> void set_patterns_as(u8 patterns, u8 color) {
    const u8 lit = mix(color);
    set_entry_as<Pixel>(patterns, color, color);
    set_entry_as<Pixel>(patterns + 0x10, color, lit);
    set_entry_as<Pixel>(patterns + 0x20, lit, color);
    set_entry_as<Pixel>(patterns + 0x30, lit, lit);
}
void set_patterns(u8 patterns, u8 color) {
    with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) { set_patterns_as<Pixel>(patterns, color); });
}

void set_player_color(int n) {
    const u8 color = gtia().colpm[n];
    both(u8(0x10 + (1 << n)), color);
    both(u8(0xD0 + n), color);
    set_patterns(u8(0x48 + 2 * n), color);
}

void set_playfield_color(int n) {
    const u8 color = gtia().colpf[n];
    constexpr u8 solid[4] = {0x01, 0x02, 0x04, 0x08};
    both(solid[n], color);
    both(u8(0xD4 + n), color);
    if (n == 2) set_patterns(0x40, color);
    if (n == 3) set_patterns(0x4F, color);
}

/// The codes of GTIA's own modes that follow the background, which only a line of those modes shows: they are made
/// when such a line is drawn after a change (see `gtia_update_mode_colors`).
void set_mode_colors() {
    const u8 color = gtia().colbk;
    with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) {
        for (int i = 0; i < 8; ++i) set_entry_as<Pixel>(u8(0xD8 + i), color, color);
        for (int i = 0; i < 16; ++i) {
            const u8 hue_step = u8((color & 0xF0) + i), luminance_step = u8(16 * i + (color & 0x0F));
            set_entry_as<Pixel>(u8(0xC0 + i), hue_step, hue_step);
            set_entry_as<Pixel>(u8(0xE0 + i), luminance_step, luminance_step);
        }
    });
}

void set_background_color() {
    const u8 color = gtia().colbk;
    with_pixel_type(tmpbitmap, [&]<typename Pixel>(Pixel) {
        set_patterns_as<Pixel>(0x80, color);
        set_entry_as<Pixel>(0x00, color, color);
    });
    gtia().mode_colors_stale = true;
}

/// Every entry from the registers as they stand, so that a register never written shows its own value too. The chip is
/// documented to leave each entry at colour 0 until its register is written with another value, so that GTIA's modes
/// 1 and 3 would show black while COLBK keeps its 0, where its hue and luminance give a ramp of grey.
void build_color_lookup() {
    for (int n = 0; n < 4; ++n) set_player_color(n);
    for (int n = 0; n < 4; ++n) set_playfield_color(n);
    set_background_color();
    both(0xFE, 0x3E);
    both(0xFF, 0xFF);
}

void write_color(u8 offset, u8 data) {
    Gtia& g = gtia();
    if (offset < COLPF0) {
        if (std::exchange(g.colpm[offset - COLPM0], data) != data) set_player_color(offset - COLPM0);
    } else if (offset < COLBK) {
        const int n = offset - COLPF0;
        if (std::exchange(g.colpf[n], data) == data) return;
        if (n == 1) {
            build_color_lookup(); // its luminance is in every lit half-pixel
        } else {
            set_playfield_color(n);
        }
    } else if (std::exchange(g.colbk, data) != data) {
        set_background_color();
    }
}

// ---- The priority tables.

constexpr u8 P0 = 0x11, P1 = 0x12, P2 = 0x14, P3 = 0x18, F3 = 0x08, X = 0xFE, _ = 0x00;

/// The eight objects' masks, in the order in which a rule row tries them.
constexpr std::array<std::array<u8, 8>, 4> mask_orders = {{
    {0x10, 0x01, 0x20, 0x02, 0x40, 0x04, 0x80, 0x08},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x01, 0x02, 0x10, 0x20, 0x40, 0x80, 0x04, 0x08},
    {0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08},
}};

struct RuleRow {
    u8 order;                               ///< 1 to 4
    std::array<std::array<u8, 8>, 3> codes; ///< for classes 0, 1 and 2
};

using Codes = std::array<u8, 8>;
constexpr Codes PAIRS = {P0, P0, P1, P1, P2, P2, P3, P3}, NONE = {_, _, _, _, _, _, _, _};
constexpr Codes FIFTH = {P0, P1, P2, P3, F3, F3, F3, F3};
constexpr Codes MISSILES_FIRST = {F3, F3, F3, F3, P0, P1, P2, P3};
constexpr Codes SPLIT = {P0, P1, F3, F3, F3, F3, P2, P3};

// clang-format off
constexpr RuleRow rule_rows[32] = {
    {1, {PAIRS, PAIRS, PAIRS}},
    {1, {PAIRS, PAIRS, PAIRS}},
    {1, {PAIRS, Codes{P0, P0, P1, P1, _, _, _, _}, Codes{P0, P0, P1, P1, _, _, _, _}}},
    {1, {PAIRS, PAIRS, Codes{P0, P0, P1, P1, X, X, X, X}}},
    {1, {PAIRS, NONE, NONE}},
    {1, {PAIRS, Codes{X, X, X, X, P2, P2, P3, P3}, Codes{_, _, _, _, X, X, X, X}}},
    {1, {PAIRS, Codes{_, X, _, X, _, _, _, _}, NONE}},
    {1, {PAIRS, Codes{X, X, X, X, P2, P2, P3, P3}, Codes{_, _, _, _, X, X, X, X}}},
    {1, {PAIRS, NONE, PAIRS}},
    {1, {PAIRS, Codes{X, X, X, X, P2, P2, P3, P3}, PAIRS}},
    {1, {PAIRS, Codes{X, X, X, X, _, _, _, _}, Codes{P0, P0, P1, P1, X, X, X, X}}},
    {1, {PAIRS, Codes{X, X, X, X, P2, P2, P3, P3}, Codes{P0, P0, P1, P1, X, X, X, X}}},
    {1, {PAIRS, NONE, Codes{_, _, _, _, X, X, X, X}}},
    {1, {PAIRS, Codes{_, _, _, _, P2, P2, P3, P3}, Codes{_, _, _, _, X, X, X, X}}},
    {1, {PAIRS, NONE, Codes{_, _, _, _, X, X, X, X}}},
    {1, {PAIRS, Codes{_, _, _, _, P2, P2, P3, P3}, Codes{_, _, _, _, X, X, X, X}}},
    {2, {FIFTH, FIFTH, FIFTH}},
    {2, {FIFTH, FIFTH, FIFTH}},
    {3, {SPLIT, Codes{P0, P1, F3, F3, F3, F3, _, _}, Codes{P0, P1, F3, F3, F3, F3, _, _}}},
    {3, {SPLIT, SPLIT, Codes{P0, P1, F3, F3, F3, F3, X, X}}},
    {4, {MISSILES_FIRST, Codes{F3, F3, F3, F3, _, _, _, _}, Codes{F3, F3, F3, F3, _, _, _, _}}},
    // 0x15 and 0x17 ask for two priorities at once; they take the rules of 0x14 and 0x16.
    {4, {MISSILES_FIRST, Codes{F3, F3, F3, F3, _, _, _, _}, Codes{F3, F3, F3, F3, _, _, _, _}}},
    {4, {MISSILES_FIRST, Codes{F3, F3, F3, F3, X, X, _, _}, Codes{F3, F3, F3, F3, _, _, _, _}}},
    {4, {MISSILES_FIRST, Codes{F3, F3, F3, F3, X, X, _, _}, Codes{F3, F3, F3, F3, _, _, _, _}}},
    {2, {FIFTH, FIFTH, FIFTH}},
    {2, {FIFTH, Codes{X, X, P2, P3, F3, F3, F3, F3}, FIFTH}},
    {2, {FIFTH, Codes{X, X, _, _, F3, F3, F3, F3}, Codes{P0, P1, X, X, F3, F3, F3, F3}}},
    {2, {FIFTH, Codes{X, X, P2, P3, F3, F3, F3, F3}, Codes{P0, P1, X, X, F3, F3, F3, F3}}},
    {2, {FIFTH, Codes{_, _, _, _, F3, F3, F3, F3}, Codes{_, _, X, X, F3, F3, F3, F3}}},
    {2, {FIFTH, Codes{_, _, P2, P3, F3, F3, F3, F3}, Codes{_, _, X, X, F3, F3, F3, F3}}},
    {2, {FIFTH, Codes{_, _, _, _, F3, F3, F3, F3}, Codes{_, _, X, X, F3, F3, F3, F3}}},
    {2, {FIFTH, Codes{_, _, _, _, F3, F3, F3, F3}, Codes{_, _, X, X, F3, F3, F3, F3}}},
};
// clang-format on

/// The class of a colour code: 1 and 2 for the playfields, 4-7 for the four half-pixel patterns, 0 for the rest.
constexpr std::array<u8, 256> code_classes = [] {
    std::array<u8, 256> classes{};
    classes[0x01] = classes[0x02] = 1;
    classes[0x04] = classes[0x08] = 2;
    for (int pattern = 0; pattern < 4; ++pattern)
        classes[0x40 + 0x10 * pattern] = classes[0x80 + 0x10 * pattern] = 4 + pattern;
    return classes;
}();

/// The playfields that a colour code counts as in the collision registers.
constexpr std::array<u8, 256> collision_bits = [] {
    std::array<u8, 256> bits{};
    bits[0x01] = 1;
    bits[0x02] = 2;
    bits[0x04] = 4;
    bits[0x08] = 8;
    for (const u8 code : {0x50, 0x60, 0x70, 0x90, 0xA0, 0xB0}) bits[code] = 15;
    return bits;
}();

/// A code of class 0 moved into the pattern family of classes 4 to 7, where the half-pixels stay visible.
u8 patterned(u8 code, int pattern) {
    if (code == F3) return u8(0x4F + 0x10 * pattern);
    if (code >= P0 && code <= P3) return u8(0x48 + 2 * std::countr_zero(unsigned(code & 0x0F)) + 0x10 * pattern);
    return code;
}

u8 rule_result(int row, int code_class, int objects) {
    const RuleRow& rule = rule_rows[row];
    const auto& masks = mask_orders[rule.order - 1];
    for (int i = 0; i < 8; ++i) {
        if ((objects & masks[i]) != masks[i]) continue;
        if (code_class <= 2) {
            if (rule.codes[code_class][i] != 0) return rule.codes[code_class][i];
            continue;
        }
        const int pattern = code_class - 4;
        u8 code = rule.codes[0][i];
        // With a fifth player beside these two rules, a missile over a pattern shows its player's pattern.
        const bool missile = masks[i] >= 0x10;
        if (missile && code == F3 && (row == 0x16 || row == 0x19)) code = u8(0x10 + (masks[i] >> 4));
        if (code != 0) return patterned(code, pattern);
    }
    return 0;
}

/// 64 tables of 8 classes by 256 object combinations: the code that replaces the clock's, or 0 to keep it.
const std::vector<u8>& priority_tables() {
    static const std::vector<u8> tables = [] {
        std::vector<u8> built(64 * 2048);
        for (int table = 0; table < 64; ++table) {
            for (int code_class = 0; code_class < 8; ++code_class) {
                if (code_class == 3) continue;
                for (int objects = 0; objects < 256; ++objects) {
                    u8 result = rule_result(table & 31, code_class, objects);
                    if (table >= 32) { // multicoloured players: two that overlap mix
                        const bool first_pair = result == 0x11 || (result & 0xCF) == 0x48;
                        const bool second_pair = result == 0x14 || (result & 0xCF) == 0x4C;
                        if ((first_pair && (objects & 3) == 3) || (second_pair && (objects & 0x0C) == 0x0C))
                            result = 0xFF;
                    }
                    built[table * 2048 + code_class * 256 + objects] = result;
                }
            }
        }
        return built;
    }();
    return tables;
}

// ---- Players and missiles.

constexpr int clocks_a_bit(u8 size) { return size == 3 ? 4 : size == 0 ? 1 : 2; }

/// Whether an object of `bits` bits at `position` reaches clock 32, where the clocks that GTIA looks at begin: one
/// that ends left of it neither shows nor collides.
bool on_screen(u8 position, int bits, u8 size) {
    return position <= LAST_POSITION && position + bits * clocks_a_bit(size) > 32;
}

/// After a change of the object's position or size.
void recompute_place(int object) {
    Gtia& g = gtia();
    const bool shown =
        object < 4 ? on_screen(g.hpos[object], 8, g.sizep[object]) : on_screen(g.hpos[object], 2, g.sizem);
    g.shown_mask[object] = shown ? 0xFF : 0x00;
}

void recompute_player(int n) {
    Gtia& g = gtia();
    g.object_graphics[n] = g.graf[n][g.vdelay_select[4 + n]] & g.shown_mask[n];
}

void recompute_missile(int n) {
    Gtia& g = gtia();
    const u8 graphics = u8((g.graf[4][g.vdelay_select[n]] >> (2 * n) & 3) << 6);
    g.object_graphics[4 + n] = graphics & g.shown_mask[4 + n];
}

void recompute_missiles() {
    for (int n = 0; n < 4; ++n) recompute_missile(n);
}

/// Marks the object's bits in the line; returns the first and the last entry that it may have marked.
std::pair<int, int> plot(int object, u8 graphics, int width) {
    const int start = gtia().hpos[object];
    u8* bits = atari_state.antic.pm_bits.data() + start;
    const u8 mark = u8(object < 4 ? 1 << object : 0x10 << (object - 4));
    const int count = object < 4 ? 8 : 2;
    for (int i = 0; i < count; ++i, bits += width) {
        if (graphics & (0x80 >> i))
            for (int j = 0; j < width; ++j) bits[j] |= mark;
    }
    return {start, start + count * width - 1};
}

/// The graphics that VDELAY delays become those written before the line.
void latch_graphics(Gtia& g) {
    static_assert(sizeof g.graf == 10);
    // As words, each object's pair is a lane of 16 bits: its low byte, as written, goes to its high byte.
    u8* pairs = reinterpret_cast<u8*>(&g.graf);
    store_le<u64>(pairs, (load_le<u64>(pairs) & 0x00FF'00FF'00FF'00FF) * 0x0101);
    store_le<u16>(pairs + 8, u16((load_le<u16>(pairs + 8) & 0x00FF) * 0x0101));
}

} // namespace

void gtia_dma_w(const std::array<u8, 5>& graphics, bool missiles, bool players) {
    Gtia& g = gtia();
    if (missiles) g.graf[4][0] = graphics[0];
    if (players)
        for (int n = 0; n < 4; ++n) g.graf[n][0] = graphics[1 + n];
    // An object that lies outside the clocks shows nothing, whatever its graphics, and already does.
    if (load_le<u64>(g.shown_mask.data()) == 0) return;
    if (missiles) recompute_missiles();
    if (players)
        for (int n = 0; n < 4; ++n) recompute_player(n);
}

u8 MRA_GTIA(Offset offset) {
    Gtia& g = gtia();
    offset &= 31;
    if (offset == CONSOL) g.read_regs[CONSOL] = (readinputport(CONSOLE_PORT) | g.consol) & 7;
    return g.read_regs[offset];
}

void MWA_GTIA(Offset offset, u8 data) {
    Gtia& g = gtia();
    const u8 reg = u8(offset & 31);
    if (reg < SIZEP0) { // HPOSP0-3, HPOSM0-3
        g.hpos[reg] = data;
        recompute_place(reg);
        reg < HPOSM0 ? recompute_player(reg) : recompute_missile(reg - HPOSM0);
    } else if (reg < SIZEM) {
        g.sizep[reg - SIZEP0] = data & 3;
        recompute_place(reg - SIZEP0);
        recompute_player(reg - SIZEP0);
    } else if (reg >= GRAFP0 && reg < GRAFM) {
        g.graf[reg - GRAFP0][0] = data;
        recompute_player(reg - GRAFP0);
    } else if (reg >= COLPM0 && reg <= COLBK) {
        write_color(reg, data);
    }
    switch (reg) {
    case SIZEM:
        g.sizem = data & 3;
        for (int n = 0; n < 4; ++n) recompute_place(4 + n);
        recompute_missiles();
        break;
    case GRAFM:
        g.graf[4][0] = data;
        recompute_missiles();
        break;
    case PRIOR:
        g.prior = data;
        recompute_missiles();
        break;
    case VDELAY:
        g.vdelay = data;
        for (int i = 0; i < 8; ++i) g.vdelay_select[i] = data >> i & 1;
        break;
    case GRACTL:
        g.gractl = data;
        for (int n = 0; n < 4; ++n) recompute_player(n);
        recompute_missiles();
        break;
    case HITCLR:
        std::fill_n(g.read_regs.begin(), 16, 0);
        g.hitclr = data;
        break;
    case CONSOL:
        if (data == g.consol) break;
        g.consol = data;
        if (atari_state.board.model != MODEL_5200) DAC_data_w(0, data & SPEAKER ? 0x88 : 0x78);
        break;
    default: break;
    }
}

void gtia_update_mode_colors() {
    if (std::exchange(gtia().mode_colors_stale, false)) set_mode_colors();
}

void gtia_reset() {
    for (Offset reg = 0; reg < 32; ++reg) MWA_GTIA(reg, 0);
    Gtia& g = gtia();
    g.read_regs = {};
    g.read_regs[PAL] = Machine->description->frame_rate <= 55 ? 0xF1 : 0xFF;
    std::fill(g.read_regs.begin() + 21, g.read_regs.begin() + 31, 0xFF);
    g.read_regs[CONSOL] = 7;
    build_color_lookup();
}

void gtia_render() {
    Antic& a = atari_state.antic;
    Gtia& g = gtia();
    if (a.scanline < FIRST_DISPLAY_LINE || a.scanline > 255) return;
    if (load_le<u64>(g.object_graphics.data()) == 0) return latch_graphics(g);
    const u8* table = priority_tables().data() + (g.prior & 0x3F) * 2048;
    // Only the clocks that some object covers need a look.
    int first = 224, last = 31;
    const auto widen = [&](std::pair<int, int> span) {
        first = std::min(first, span.first);
        last = std::max(last, span.second);
    };
    for (int n = 0; n < 4; ++n)
        if (g.object_graphics[n]) widen(plot(n, g.object_graphics[n], clocks_a_bit(g.sizep[n])));
    for (int n = 0; n < 4; ++n)
        if (g.object_graphics[4 + n]) widen(plot(4 + n, g.object_graphics[4 + n], clocks_a_bit(g.sizem)));

    const int from = std::max(first, 32) - 32, to = std::min(last, 223) - 32;
    if (from <= to) {
        a.blank = false;
        antic_expand_hires();
    }
    u8* clocks = a.color_clocks.data() + 32 - a.hscroll_latch;
    u8* bits = a.pm_bits.data() + 32;
    for (int i = from; i <= to; ++i) {
        const u8 objects = bits[i];
        if (!objects) continue;
        bits[i] = 0;
        const u8 code = clocks[i];
        const u8 playfields = collision_bits[code];
        for (int n = 0; n < 4; ++n) {
            if (objects & (1 << n)) {
                g.read_regs[P0PF + n] |= playfields;
                g.read_regs[P0PL + n] |= objects & 0x0F & ~(1 << n);
            }
            if (objects & (0x10 << n)) {
                g.read_regs[M0PF + n] |= playfields;
                g.read_regs[M0PL + n] |= objects & 0x0F;
            }
        }
        if (const u8 replacement = table[code_classes[code] * 256 + objects]) clocks[i] = replacement;
    }
    latch_graphics(g);
}

void gtia_update_triggers(Model model) {
    Gtia& g = gtia();
    const u8 pressed = u8(readinputport(TRIGGERS));
    const int triggers = model == MODEL_800XL ? 2 : 4;
    for (int n = 0; n < triggers; ++n) {
        if (!(g.gractl & LATCH_TRIGGERS)) g.read_regs[TRIG0 + n] = 1;
        g.read_regs[TRIG0 + n] &= pressed >> n & 1;
    }
    if (model == MODEL_800XL) g.read_regs[TRIG0 + 2] = g.read_regs[TRIG0 + 3] = 1;
}

} // namespace atari
