// ANTIC: its registers, the display list that it reads an instruction a mode line, the player/missile fetch, and the
// renderers that turn a line's playfield bytes into colour codes, one a colour clock.
#include "core/frame_timing.h"
#include "core/interrupts.h"
#include "core/page_cache.h"
#include "core/scheduler.h"
#include "systems/atari/atari.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

namespace atari {
namespace {

enum Register : u8 {
    DMACTL,
    CHACTL,
    DLISTL,
    DLISTH,
    HSCROL,
    VSCROL,
    PMBASE = 0x07,
    CHBASE = 0x09,
    WSYNC,
    VCOUNT,
    PENH,
    PENV,
    NMIEN,
    NMIST,
    NMIRES = NMIST
};

// DMACTL
constexpr u8 PLAYFIELD_WIDTH = 0x03, MISSILE_DMA = 0x04, PLAYER_DMA = 0x08, SINGLE_LINE = 0x10, DLIST_DMA = 0x20;
// CHACTL
constexpr u8 BLANK_INVERSE = 0x01, INVERT = 0x02, REFLECT = 0x04;
// NMIEN and NMIST
constexpr u8 DLI = 0x80, VBI = 0x40;
// A display-list instruction
constexpr u8 MODE = 0x0F, HSCROLL = 0x10, VSCROLL = 0x20, LOAD_SCAN = 0x40, WAIT_VBLANK = 0x40, INTERRUPT = 0x80;

/// Releases a CPU that waits for horizontal sync.
constexpr int TRIGGER_HSYNC = 64717;
constexpr u32 DLI_DELAY = 7, RENDER_DELAY = 32;

Antic& antic() { return atari_state.antic; }

[[gnu::always_inline]] inline u8 read(u32 address) { return cached_read(u16(address)); }

u8 fetch_dl_byte() {
    Antic& a = antic();
    const u8 value = read(a.dl_page + a.dl_offset);
    a.dl_offset = (a.dl_offset + 1) & 0x3FF;
    return value;
}

void antic_issue_dli(int) {
    Antic& a = antic();
    if (!(a.write_regs[NMIEN] & DLI)) return;
    a.read_regs[NMIST] |= DLI;
    cpu_set_irq_line(0, IRQ_LINE_NMI, PULSE_LINE);
}

// ---- The expansion of a byte into colour codes.

/// Bits 7-6, 5-4, 3-2 and 1-0 in turn.
constexpr int pair(int byte, int index) { return byte >> (6 - 2 * index) & 3; }
constexpr u8 four_colour(int pair_value, bool playfield_3) {
    constexpr u8 codes[4] = {0x00, 0x01, 0x02, 0x04};
    return pair_value == 3 && playfield_3 ? 0x08 : codes[pair_value];
}

template <int entries, int codes> using Table = std::array<std::array<u8, codes>, entries>;

template <int entries, int codes, typename Code> constexpr Table<entries, codes> table_of(Code code) {
    Table<entries, codes> table{};
    for (int entry = 0; entry < entries; ++entry)
        for (int index = 0; index < codes; ++index) table[entry][index] = code(entry, index);
    return table;
}

constexpr auto expand_hires = table_of<256, 4>([](int b, int i) { return u8(0x40 + 0x10 * pair(b, i)); });
/// The byte of eight half-clock pixels that `expand_hires` takes, of a glyph row of mode 2 or 3 with the character's
/// inverse bit in bit 8: an inverse character's row is inverted and blanked as CHACTL's `setting` says, whose bit 0
/// inverts and bit 1 blanks.
template <int setting> [[gnu::always_inline]] inline u8 text_byte(u16 converted) {
    constexpr u8 flip = setting & 1 ? 0xFF : 0x00, keep = setting & 2 ? 0x00 : 0xFF;
    const u8 inverse = u8(0 - (converted >> 8)), glyph = u8(converted);
    return u8((glyph ^ (inverse & flip)) & (keep | u8(~inverse)));
}
constexpr auto expand_text4 = table_of<512, 4>([](int e, int i) { return four_colour(pair(e & 0xFF, i), e >> 8); });
constexpr auto expand_quad = table_of<256, 16>([](int b, int i) { return four_colour(pair(b, i / 4), false); });
constexpr auto expand_double = table_of<256, 8>([](int b, int i) { return four_colour(pair(b, i / 2), false); });
constexpr auto expand_hires_gfx = table_of<256, 4>([](int b, int i) { return u8(0x80 + 0x10 * pair(b, i)); });
/// Sub-table k of 256 gives playfield k's code where a bit is set.
constexpr auto expand_bits = table_of<1024, 8>([](int e, int i) { return u8(e >> (7 - i) & 1 ? 1 << (e >> 8) : 0); });
template <u8 base>
constexpr auto expand_gtia = table_of<256, 4>([](int b, int i) { return u8(base + (i < 2 ? b >> 4 : b & 15)); });

// ---- The renderers. Modes 16-18 are GTIA's three modes over ANTIC's mode 15.

enum Conversion { HIRES_TEXT, DESCENDERS, TEXT4, TEXT4_TALL, TEXT_BITS, TEXT_BITS_TALL, AS_IS };

constexpr Conversion conversion_of(int mode) {
    constexpr Conversion conversions[8] = {AS_IS, AS_IS,      HIRES_TEXT, DESCENDERS,
                                           TEXT4, TEXT4_TALL, TEXT_BITS,  TEXT_BITS_TALL};
    return mode < 8 ? conversions[mode] : AS_IS;
}

constexpr int bytes_per_line(int mode, int width) {
    if (mode == 8) return width / 4;
    if (mode == 6 || mode == 7 || (mode >= 9 && mode <= 12)) return width / 2;
    return width;
}

/// What a line's characters are read with, held apart from the state that the line's stores might overwrite.
struct Glyphs {
    u32 base, row;
    /// The character set in host memory, where the pages of all that a line can read of it are plain memory in a row;
    /// null where it is read through the bus.
    const u8* memory = nullptr;

    /// Byte `offset` of the set: at most the last character's 8 bytes on, and a row of up to 255 more. `in_memory` says
    /// that `memory` is there, so that a line's loop need not ask at every character.
    template <bool in_memory> u8 at(u32 offset) const { return in_memory ? memory[offset] : read(base + offset); }
};

/// Where the character set at `base`, which begins a page, lies in host memory: the five pages that its characters'
/// rows can reach are then cached one after the other, and not wrapping past the top of the address space.
const u8* charset_memory(u32 base) {
    constexpr u32 PAGES = 5;
    const u32 first = base >> 8;
    if (first + PAGES > 0x100) return nullptr;
    const std::uintptr_t distance = page_cache.read[first];
    if (distance == 0) return nullptr;
#pragma GCC unroll 4
    for (u32 page = first + 1; page < first + PAGES; ++page)
        if (page_cache.read[page] != distance) return nullptr;
    return reinterpret_cast<const u8*>(base + distance);
}

/// The glyph row of a character; for modes 2 and 3 with the inverse bit above it, which their expansion applies.
template <Conversion conversion, bool in_memory> [[gnu::always_inline]] inline u16 convert(u8 b, const Glyphs& glyphs) {
    const u32 row = glyphs.row;
    if constexpr (conversion == HIRES_TEXT || conversion == DESCENDERS) {
        u8 glyph = 0;
        if constexpr (conversion == HIRES_TEXT) {
            glyph = glyphs.template at<in_memory>((b & 0x7F) * 8 + row);
        } else {
            const bool descender = (b & 0x60) == 0x60;
            const bool blank = descender ? row < 2 : row == 8 || row == 9;
            if (!blank) glyph = glyphs.template at<in_memory>((b & 0x7F) * 8 + (descender ? row & 7 : row));
        }
        return u16((b & 0x80) << 1 | glyph);
    } else if constexpr (conversion == TEXT4 || conversion == TEXT4_TALL) {
        const u32 glyph_row = conversion == TEXT4 ? row : row >> 1;
        return u16((b >> 7) << 8 | glyphs.template at<in_memory>((b & 0x7F) * 8 + glyph_row));
    } else if constexpr (conversion == TEXT_BITS || conversion == TEXT_BITS_TALL) {
        const u32 glyph_row = conversion == TEXT_BITS ? row : row >> 1;
        return u16((b >> 6) << 8 | glyphs.template at<in_memory>((b & 0x3F) * 8 + glyph_row));
    } else {
        return b;
    }
}

template <int mode> constexpr const auto& expansion_of() {
    if constexpr (mode == 2 || mode == 3)
        return expand_hires; // of the bytes that `text_byte` gives
    else if constexpr (mode == 4 || mode == 5 || mode == 13 || mode == 14)
        return expand_text4;
    else if constexpr (mode == 6 || mode == 7 || mode == 9 || mode == 11 || mode == 12)
        return expand_bits;
    else if constexpr (mode == 8)
        return expand_quad;
    else if constexpr (mode == 10)
        return expand_double;
    else if constexpr (mode == 15)
        return expand_hires_gfx;
    else if constexpr (mode == 16)
        return expand_gtia<0xC0>;
    else if constexpr (mode == 17)
        return expand_gtia<0xD0>;
    else
        return expand_gtia<0xE0>;
}

/// The playfield bytes of a line where they lie in plain memory in a row, or null: the memory scan counter wraps
/// within 4 KB, so that they may not.
template <std::size_t bytes> const u8* playfield_memory(u32 page, u32 offset) {
    const u32 first = page + offset, last = page + ((offset + bytes - 1) & 0x0FFF);
    if (last < first) return nullptr;
    const std::uintptr_t distance = page_cache.read[high_byte(u16(first))];
    if (distance == 0 || page_cache.read[high_byte(u16(last))] != distance) return nullptr;
    return reinterpret_cast<const u8*>(first + distance);
}

/// Copies the playfield bytes of a line a page at a time, where every page of them is plain memory but they do not
/// lie in a row. Otherwise they are to be read one by one, in turn with the glyphs, as the bus would see them.
template <std::size_t bytes> bool copy_playfield(std::array<u8, bytes>& playfield, u32 page, u32 offset) {
    for (int i = 0; i < int(bytes);) {
        const u16 address = u16(page + ((offset + i) & 0x0FFF));
        const std::uintptr_t distance = page_cache.read[high_byte(address)];
        if (distance == 0) return false;
        const int run = std::min(int(bytes) - i, 0x100 - (address & 0xFF));
        std::memcpy(&playfield[i], reinterpret_cast<const u8*>(address + distance), run);
        i += run;
    }
    return true;
}

template <int mode, int width> void render() {
    Antic& a = antic();
    constexpr int bytes = bytes_per_line(mode, width);
    constexpr int codes = 4 * width / bytes;
    constexpr int first_clock = 32 + 2 * (48 - width);
    // A high-resolution line keeps its bytes, each of which is four clocks, for the drawing to take as they are.
    constexpr bool hires = mode == 2 || mode == 3 || mode == 15;
    u8* clocks = a.color_clocks.data() + first_clock;
    const Glyphs glyphs = {a.charset_base, a.char_row,
                           conversion_of(mode) == AS_IS ? nullptr : charset_memory(a.charset_base)};
    const u32 page = a.video_page, offset = a.video_offset;
    std::array<u8, hires ? bytes : 1> kept;
    std::array<u8, bytes> copy;
    const u8* playfield = playfield_memory<bytes>(page, offset);
    if (!playfield && copy_playfield(copy, page, offset)) playfield = copy.data();
    // Modes 2 and 3 have a loop for each of CHACTL's settings for inverse characters.
    const auto expand_all = [&](auto setting) {
        const auto expand = [&](int i, u8 b, auto in_memory) {
            const u16 converted = convert<conversion_of(mode), decltype(in_memory)::value>(b, glyphs);
            if constexpr (mode == 15)
                kept[i] = u8(converted);
            else if constexpr (hires)
                kept[i] = text_byte<decltype(setting)::value>(converted);
            else
                std::memcpy(clocks + i * codes, expansion_of<mode>()[converted].data(), codes);
        };
        if (playfield) {
            if (glyphs.memory) {
#pragma GCC unroll 4
                for (int i = 0; i < bytes; ++i) expand(i, playfield[i], std::true_type());
            } else {
                for (int i = 0; i < bytes; ++i) expand(i, playfield[i], std::false_type());
            }
        } else {
            for (int i = 0; i < bytes; ++i) expand(i, read(page + ((offset + i) & 0x0FFF)), std::false_type());
        }
    };
    if constexpr (mode == 2 || mode == 3) {
        switch ((a.char_xor & 1) | (a.char_and == 0 ? 2 : 0)) {
        case 0: expand_all(std::integral_constant<int, 0>()); break;
        case 1: expand_all(std::integral_constant<int, 1>()); break;
        case 2: expand_all(std::integral_constant<int, 2>()); break;
        default: expand_all(std::integral_constant<int, 3>()); break;
        }
    } else {
        expand_all(std::integral_constant<int, 0>());
    }
    if constexpr (width < 48) {
        std::memset(a.color_clocks.data() + 32, 0, first_clock - 32);
        std::memset(a.color_clocks.data() + first_clock + 4 * width, 0, first_clock - 32);
    }
    if constexpr (hires) {
        std::memcpy(a.hires_bytes.data(), kept.data(), bytes);
        a.hires_base = mode == 15 ? 0x80 : 0x40;
        a.hires_first = first_clock;
        a.hires_count = bytes;
    }
    a.hires_pending = hires;
    a.blank = false;
    a.stolen_cycles += bytes;
    if (a.lines_left == 1) {
        a.video_offset = (a.video_offset + bytes) & 0x0FFF;
    } else if constexpr (mode <= 7) {
        a.char_row = u8(a.write_regs[CHACTL] & REFLECT ? a.char_row - 1 : a.char_row + 1);
    }
    --a.lines_left;
}

/// Indexed by the horizontal scroll, the mode and the playfield width.
using RendererRow = std::array<Renderer, 4>;

template <int mode> constexpr RendererRow renderer_row(bool scrolled) {
    if constexpr (mode < 2) {
        return {antic_mode_0_xx, antic_mode_0_xx, antic_mode_0_xx, antic_mode_0_xx};
    } else {
        // A scrolled line fetches the bytes of the next wider playfield.
        if (scrolled) return {antic_mode_0_xx, render<mode, 40>, render<mode, 48>, render<mode, 48>};
        return {antic_mode_0_xx, render<mode, 32>, render<mode, 40>, render<mode, 48>};
    }
}

template <std::size_t... modes> constexpr auto renderer_rows(bool scrolled, std::index_sequence<modes...>) {
    return std::array<RendererRow, sizeof...(modes)>{renderer_row<int(modes)>(scrolled)...};
}

constexpr std::array<std::array<RendererRow, 19>, 2> renderer_table = {
    renderer_rows(false, std::make_index_sequence<19>()),
    renderer_rows(true, std::make_index_sequence<19>()),
};

// ---- The display list.

/// The character base of a mode, and the lines of its mode line; `v` is VSCROL when vertical scrolling begins here.
void start_mode_line(u32 mode, u32 v) {
    Antic& a = antic();
    const u32 chbase = a.write_regs[CHBASE];
    switch (mode) {
    case 2:
        a.charset_base = (chbase & 0xFC) << 8;
        a.lines_left = int(8 - (v & 7));
        break;
    case 3:
        a.charset_base = (chbase & 0xFC) << 8;
        a.lines_left = int(10 - (v & 9));
        break;
    case 4:
        a.charset_base = (chbase & 0xFC) << 8;
        a.lines_left = int(8 - (v & 7));
        break;
    case 5:
        a.charset_base = (chbase & 0xFC) << 8;
        a.lines_left = int(16 - (v & 15));
        break;
    case 6:
        a.charset_base = (chbase & 0xFE) << 8;
        a.lines_left = int(8 - (v & 7));
        break;
    case 7:
        a.charset_base = (chbase & 0xFE) << 8;
        a.lines_left = int(16 - (v & 15));
        break;
    case 8: a.lines_left = int(8 - (v & 7)); break;
    case 9:
    case 10: a.lines_left = int(4 - (v & 3)); break;
    case 11:
    case 13: a.lines_left = int(2 - (v & 1)); break;
    default: a.lines_left = 1; break;
    }
    if (mode <= 7 && a.write_regs[CHACTL] & REFLECT) a.char_row = u8(a.lines_left - 1);
}

/// Reads the next instruction, at the start of a mode line.
void read_instruction() {
    Antic& a = antic();
    u32 instruction = fetch_dl_byte();
    a.stolen_cycles += 1;
    const u32 mode = instruction & MODE;
    const u32 previous = a.command;
    u32 v = 0;
    if (mode != 0) {
        a.char_row = 0;
        if ((instruction ^ previous) & VSCROLL) {
            if (instruction & VSCROLL) {
                a.char_row = a.write_regs[VSCROL];
                v = a.write_regs[VSCROL];
                a.vscroll_latch = v;
            } else {
                v = ~a.vscroll_latch & 0xFF;
            }
        }
        a.hscroll_latch = instruction & HSCROLL ? a.write_regs[HSCROL] : 0;
    }

    u32 row = mode;
    const u8 gtia_mode = atari_state.gtia.prior >> 6;
    if (mode == 15 && gtia_mode != 0) row = 15 + gtia_mode;
    a.renderer = renderer_table[instruction & HSCROLL ? 1 : 0][row][a.write_regs[DMACTL] & PLAYFIELD_WIDTH];

    if (mode == 0) {
        a.lines_left = int((instruction >> 4 & 7) + 1 + (previous & VSCROLL ? a.vscroll_latch : 0));
        instruction &= INTERRUPT;
    } else if (mode == 1) {
        if (instruction & INTERRUPT) {
            instruction &= ~u32(INTERRUPT);
            antic_after_cycles(DLI_DELAY, STEP_DLI);
        }
        const u32 low = read(a.dl_page + a.dl_offset);
        a.dl_offset = (a.dl_offset + 1) & 0x3FF;
        const u32 address = read(a.dl_page + a.dl_offset) << 8 | low;
        a.dl_page = address & 0xFC00;
        a.dl_offset = address & 0x3FF;
        a.lines_left = instruction & WAIT_VBLANK ? int(249 - a.scanline) : 1;
    } else {
        if (instruction & LOAD_SCAN) {
            const u32 low = fetch_dl_byte();
            const u32 address = u32(fetch_dl_byte()) << 8 | low;
            a.video_page = address & 0xF000;
            a.video_offset = address & 0x0FFF;
            a.stolen_cycles += 2;
        }
        start_mode_line(mode, v);
    }
    a.command = instruction;
}

} // namespace

void antic_start_timers() {
    constexpr TimerCallback steps[LINE_STEPS] = {antic_issue_dli, antic_scanline_render, antic_steal_cycles,
                                                 antic_line_done};
    for (int step = 0; step < LINE_STEPS; ++step) antic().line_timers[step] = timer_alloc(steps[step]);
}

/// No step is ever due twice at once: each comes later in its line than the same step of the line before.
void antic_after_cycles(u32 cycles, LineStep step) {
    timer_adjust(antic().line_timers[step], cycles * cpu_getscanlineperiod() / 114);
}

void antic_mode_0_xx() {
    Antic& a = antic();
    std::memset(a.color_clocks.data() + 32, 0, 192);
    a.hires_pending = false;
    a.blank = true;
    --a.lines_left;
}

void antic_expand_hires() {
    Antic& a = antic();
    if (!std::exchange(a.hires_pending, false)) return;
    const auto& expansion = a.hires_base == 0x40 ? expand_hires : expand_hires_gfx;
    u8* clocks = a.color_clocks.data() + a.hires_first;
    for (int i = 0; i < a.hires_count; ++i) std::memcpy(clocks + 4 * i, expansion[a.hires_bytes[i]].data(), 4);
}

u8 MRA_ANTIC(Offset offset) {
    Antic& a = antic();
    switch (offset & 15) {
    case WSYNC:
        cpu_spinuntil_trigger(TRIGGER_HSYNC);
        a.wsync_pending = true;
        return 0xFF;
    case VCOUNT: return a.read_regs[VCOUNT] = u8(a.scanline >> 1);
    case PENH:
    case PENV: return 0;
    default: return a.read_regs[offset & 15];
    }
}

void MWA_ANTIC(Offset offset, u8 data) {
    Antic& a = antic();
    offset &= 15;
    if (offset == WSYNC) {
        cpu_spinuntil_trigger(TRIGGER_HSYNC);
        a.wsync_pending = true;
        return;
    }
    if (offset == NMIRES) {
        a.read_regs[NMIST] = 0x1F;
        a.write_regs[NMIRES] = data;
        return;
    }
    if (data == a.write_regs[offset]) return;
    switch (offset) {
    case CHACTL:
        a.char_and = data & BLANK_INVERSE ? 0x00 : 0xFF;
        a.char_xor = data & INVERT ? 0xFF : 0x00;
        break;
    case DLISTL:
    case DLISTH: {
        a.write_regs[offset] = data;
        const u32 address = u32(a.write_regs[DLISTH]) << 8 | a.write_regs[DLISTL];
        a.dl_page = address & 0xFC00;
        a.dl_offset = address & 0x3FF;
        break;
    }
    case HSCROL:
    case VSCROL: data &= 0x0F; break;
    case PMBASE:
        a.pm_base_double = (data & 0xFC) << 8;
        a.pm_base_single = (data & 0xF8) << 8;
        break;
    default: break;
    }
    a.write_regs[offset] = data;
}

void antic_reset() {
    Antic& a = antic();
    a.read_regs = {};
    a.write_regs = {};
    std::fill_n(a.read_regs.begin(), WSYNC + 1, 0xFF);
    a.read_regs[NMIEN] = 0xFF;
    a.read_regs[NMIST] = 0x1F;
}

void antic_fetch_line() {
    Antic& a = antic();
    if (a.scanline == FIRST_DISPLAY_LINE) a.read_regs[NMIST] &= ~VBI;
    if (!(a.write_regs[DMACTL] & DLIST_DMA) || a.scanline < FIRST_DISPLAY_LINE || a.scanline >= VBLANK_LINE) {
        a.command = 0;
        a.renderer = antic_mode_0_xx;
    } else if (a.lines_left <= 0) {
        read_instruction();
    }
    a.read_regs[NMIST] &= ~DLI;
    if (a.lines_left == 1 && a.command & INTERRUPT && a.write_regs[NMIEN] & DLI)
        antic_after_cycles(DLI_DELAY, STEP_DLI);
    antic_after_cycles(RENDER_DELAY, STEP_RENDER);
}

void antic_fetch_pm() {
    Antic& a = antic();
    const u8 dma = a.write_regs[DMACTL];
    if (a.scanline >= 256 || !(dma & (MISSILE_DMA | PLAYER_DMA))) return;
    const bool single = dma & SINGLE_LINE;
    const u32 at = single ? a.pm_base_single + a.scanline : a.pm_base_double + (a.scanline >> 1);
    const u32 area = single ? 0x100 : 0x80;
    const bool missiles = dma & MISSILE_DMA, players = dma & PLAYER_DMA;
    if (single || a.scanline % 2 == 0) a.stolen_cycles += (missiles ? 1 : 0) + (players ? 4 : 0);
    // The missiles' area, then the four players'.
    std::array<u8, 5> graphics{};
    if (missiles) graphics[0] = read(at + 3 * area);
    if (players) {
#pragma GCC unroll 4
        for (int player = 0; player < 4; ++player) graphics[1 + player] = read(at + (4 + player) * area);
    }
    gtia_dma_w(graphics, missiles, players);
}

} // namespace atari
