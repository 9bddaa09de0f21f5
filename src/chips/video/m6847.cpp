// The MC6847: its pins become layouts for the scanline video mapper, and its sync outputs follow the beam.
#include "chips/video/m6847.h"

#include "base/bits.h"
#include "chips/video/m6847_internal.h"
#include "chips/video/pattern.h"
#include "core/frame_timing.h"
#include "core/machine.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/ram.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace m6847;

namespace {

constexpr int DISPLAY_WIDTH = 256, FIRST_DISPLAY_LINE = 38, DISPLAY_LINES = 192;

// From the start of a scanline.
constexpr double FS_CHANGE_TIME = time_in_nsec(600);
constexpr double HS_FALL_TIME = time_in_nsec(550), HS_RISE_TIME = 5.337963798698358e-6;

constexpr u16 standard_colors[16] = {
    GREEN, YELLOW, BLUE,  RED,  BUFF,       CYAN,         MAGENTA,     ORANGE,
    BLACK, GREEN,  BLACK, BUFF, DARK_GREEN, BRIGHT_GREEN, DARK_ORANGE, BRIGHT_ORANGE,
};
constexpr int TWO_COLOR_SETS = 8, TEXT_SETS = 12; ///< where they begin in a colour table

struct Mode {
    int units, bits_per_unit, row_height;

    constexpr int bytes_per_row() const { return units * bits_per_unit / 8; }
};

constexpr Mode text_mode = {32, 8, GLYPH_LINES};

/// By GM2, GM1 and GM0.
constexpr Mode graphics_modes[8] = {
    {64, 2, 3}, {128, 1, 3}, {128, 2, 3}, {128, 1, 2}, {128, 2, 2}, {128, 1, 1}, {128, 2, 1}, {256, 1, 1},
};

struct SyncOutput {
    bool level = true;
    WriteHandler8 callback = nullptr;
    Timer callback_timer;
};

/// The cells of a text line, as the character generator works them out: where each glyph begins and its two pens.
/// The same codes under the same pins give the same cells, so the lines of a character row after its first only look
/// up their dots.
struct TextRow {
    static constexpr std::size_t MAX_CELLS = 32;
    std::array<u8, MAX_CELLS> codes{};
    std::size_t count = 0; ///< 0 until a line has been worked out
    M6847Pins pins_before, pins_after;
    std::array<u16, MAX_CELLS> glyphs{};
    /// The background, and what turns it into the foreground.
    alignas(16) std::array<WidePen, MAX_CELLS> backgrounds{};
    alignas(16) std::array<WidePen, MAX_CELLS> changes{};

    bool holds(std::span<const u8> line_codes) const {
        return count != 0 && line_codes.size() == count && m6847_pins == pins_before &&
               std::equal(line_codes.begin(), line_codes.end(), codes.begin());
    }
};

struct Chip {
    M6847Params params;
    bool t1 = false;
    u32 ram_size = 1;
    u32 video_offset = 0;
    int row_height = GLYPH_LINES;

    Timer hs_fall, hs_rise, fs_change;

    CharacterSet characters{};
    ArtifactPenMap artifact_pens{};
    int artifact_setting = 0; ///< as the line layout has it
};

Chip chip;
TextRow text_row;
SyncOutput hs, fs;
constexpr M6847Pins& pins = m6847_pins;

const Mode& current_mode() { return pins.ag ? graphics_modes[pins.gm2 * 4 + pins.gm1 * 2 + pins.gm0] : text_mode; }
bool shows_artifacts() { return current_mode().units == DISPLAY_WIDTH; }

void set_mode_pin(bool& pin, bool level) {
    if (pin == level) return;
    videomap_draw_above_beam(); // the character generator reads the pins as it draws
    const int bytes_per_row = current_mode().bytes_per_row();
    pin = level;
    videomap_invalidate_lineinfo();
    videomap_invalidate_border();
    if (current_mode().bytes_per_row() != bytes_per_row) videomap_invalidate_frameinfo();
}

/// The dots of a line of a code's glyph, and the code's colours. Text glyphs start `row_shift` lines down. `at`, when
/// given, receives where the dots lie in the character set.
[[gnu::always_inline]] inline u8 generate_character(u8 code, VideomapCellColors& colors, M6847ColorTable table,
                                                    unsigned line, unsigned row_shift, unsigned* at = nullptr) {
    chip.params.character_callback(code);
    if (pins.as) {
        const bool six_elements = pins.intext && !chip.t1;
        colors = {table[TWO_COLOR_SETS], table[six_elements ? bits(code, 6, 2) + 4 * pins.css : bits(code, 4, 3)]};
        const unsigned glyph = six_elements ? SEMIGRAPHICS_6 + (code & 0x3F) : SEMIGRAPHICS_4 + (code & 0x0F);
        if (at) *at = glyph * GLYPH_LINES + line;
        return chip.characters[glyph * GLYPH_LINES + line];
    }

    unsigned background = TEXT_SETS + 2 * pins.css + pins.inv;
    unsigned glyph = code & 0x3F;
    if (chip.t1) {
        if (pins.gm0 && code < 0x20) glyph += LOWER_CASE;
        background ^= pins.gm1;
    }
    colors = {table[background], table[background ^ 1]};
    if (at) *at = glyph * GLYPH_LINES + line + row_shift;
    return chip.characters[glyph * GLYPH_LINES + line + row_shift];
}

// ---- The chip on its own.

u8 standard_charproc(u32 code, VideomapCellColors& colors, int glyph_line) {
    return generate_character(u8(code), colors, standard_colors, glyph_line, 0);
}

void draw_standard_text(u16* pixel, std::span<const u8> codes, int glyph_line) {
    TextRow& row = text_row;
    if (codes.size() > TextRow::MAX_CELLS) {
        for (const u8 code : codes) {
            VideomapCellColors colors;
            const u8 dots = generate_character(code, colors, standard_colors, glyph_line, 0);
            pixel = draw_pattern(pixel, dots, widen(colors.foreground), widen(colors.background));
        }
        return;
    }
    if (row.holds(codes)) {
        pins = row.pins_after;
    } else {
        row.pins_before = pins;
        row.count = codes.size();
        for (std::size_t cell = 0; cell < codes.size(); ++cell) {
            VideomapCellColors colors;
            row.codes[cell] = codes[cell];
            unsigned first_line;
            generate_character(codes[cell], colors, standard_colors, 0, 0, &first_line);
            row.glyphs[cell] = u16(first_line);
            row.backgrounds[cell] = widen(colors.background);
            row.changes[cell] = widen(u16(colors.foreground ^ colors.background));
        }
        row.pins_after = pins;
    }
    const u8* const dots = &chip.characters[unsigned(glyph_line)];
    const std::size_t count = row.count;
#pragma GCC unroll 2
    for (std::size_t cell = 0; cell < count; ++cell, pixel += 8) {
        const auto& mask = pattern_masks<1>[dots[row.glyphs[cell]]];
        WidePen pens;
        for (int x = 0; x < 8; ++x) pens[x] = row.backgrounds[cell][x] ^ (mask[x] & row.changes[cell][x]);
        std::memcpy(pixel, pens.data(), sizeof pens);
    }
}

void standard_frame(VideomapFrameInfo& info) {
    internal_m6847_frame_callback(info, 0, FIRST_DISPLAY_LINE, DISPLAY_LINES);
}

void standard_line(VideomapLineInfo& info) {
    internal_m6847_line_callback(info, standard_colors,
                                 {.character_callback = standard_charproc, .artifact_pen = artifact_pen});
    info.draw_text_line = draw_standard_text;
}

u16 standard_border() {
    constexpr u16 pens[] = {BLACK, GREEN, BUFF, BRIGHT_ORANGE};
    return pens[m6847_get_bordercolor()];
}

// ---- Sync outputs.

template <SyncOutput& output> void change_sync(int level) {
    output.level = level;
    if (output.callback) timer_adjust(output.callback_timer, chip.params.callback_delay, level);
}

template <SyncOutput& output> void start_sync(WriteHandler8 callback) {
    output = {.callback = callback,
              .callback_timer = timer_alloc([](int level) { output.callback(0, u8(level)); }, TimerLife::run)};
}

} // namespace

void mdrv_m6847(MachineDescription& machine, bool (*video_start)()) {
    machine.video_flags = 0;
    machine.set_screen(320, M6847_INTERRUPTS_PER_FRAME, {0, 319, 11, 250});
    machine.palette_size = PALETTE_SIZE;
    machine.palette_init = palette_init_m6847;
    machine.video_start = video_start;
    machine.video_update = video_update_m6847;
}

bool internal_video_start_m6847(const M6847Params& params, const VideomapCallbacks& callbacks) {
    pins = {};
    chip = {
        .params = params,
        .t1 = m6847_is_t1(params.type),
        .hs_fall = timer_alloc(change_sync<hs>, TimerLife::run),
        .hs_rise = timer_alloc(change_sync<hs>, TimerLife::run),
        .fs_change = timer_alloc(change_sync<fs>, TimerLife::run),
        .characters = make_character_set(params.type),
    };
    text_row = {};
    if (!params.character_callback) chip.params.character_callback = [](u8) {};
    start_sync<hs>(params.hs_callback);
    start_sync<fs>(params.fs_callback);
    m6847_set_ram_size(u32(params.ram.empty() ? dorv_ram.size() : params.ram.size()));
    chip.video_offset = params.initial_video_offset % chip.ram_size;
    return videomap_init({callbacks, params.ram});
}

bool video_start_m6847(const M6847Params& params) {
    return internal_video_start_m6847(
        params, {.frame_info = standard_frame, .line_info = standard_line, .border_color = standard_border});
}

void video_update_m6847(Bitmap& bitmap, const Rect& clip) {
    if (chip.params.artifact_port) {
        const int setting = readinputport(*chip.params.artifact_port) & 3;
        if (std::exchange(chip.artifact_setting, setting) != setting && shows_artifacts()) videomap_reload_lineinfo();
    }
    video_update_videomap(bitmap, clip);
}

void internal_m6847_frame_callback(VideomapFrameInfo& info, u32 offset, int first_line, int line_count) {
    info = {.video_ram_offset = chip.video_offset + offset,
            .first_display_line = first_line,
            .display_line_count = line_count,
            .bytes_per_row = current_mode().bytes_per_row()};
}

void internal_m6847_line_callback(VideomapLineInfo& info, M6847ColorTable colors, const M6847Ops& ops) {
    const int width = ops.width_factor * DISPLAY_WIDTH;
    info = {.left_border = (Machine->description->screen_width - width) / 2,
            .display_width = width,
            .scanlines_per_row = chip.row_height,
            .units_per_line = current_mode().units,
            .bits_per_unit = current_mode().bits_per_unit,
            .glyph_line_modulus = GLYPH_LINES,
            .edge_byte = 0xFF};

    if (!pins.ag) {
        info.character_callback = ops.character_callback;
    } else if (shows_artifacts() && chip.artifact_setting != 0) {
        chip.artifact_pens = prepare_artifacts(ops, 2 * pins.css + (chip.artifact_setting == 1));
        info.pen_map = chip.artifact_pens;
        info.flags = VIDEOMAP_ARTIFACT;
    } else {
        info.pen_map = colors.subspan(pins.gm0 ? TWO_COLOR_SETS + 2 * pins.css : 4 * pins.css);
    }
}

u8 internal_m6847_charproc(u32 code, VideomapCellColors& colors, M6847ColorTable table, int glyph_line, int row_shift) {
    return generate_character(u8(code), colors, table, glyph_line, row_shift);
}

M6847Border m6847_get_bordercolor() {
    if (pins.ag) return pins.css ? M6847_BORDER_WHITE : M6847_BORDER_GREEN;
    if (chip.t1 && pins.gm2 && !pins.gm1) return pins.css ? M6847_BORDER_ORANGE : M6847_BORDER_GREEN;
    return M6847_BORDER_BLACK;
}

int internal_m6847_getadjustedscanline() {
    const MachineDescription& machine = *Machine->description;
    const int scanline = cpu_getscanline();
    if (cpu_gethorzbeampos() + machine.screen_width / 4 >= machine.screen_width) return scanline;
    return (scanline == 0 ? machine.screen_height : scanline) - 1;
}

void internal_m6847_vh_interrupt(int scanline, int first_fs_line, int end_fs_line) {
    const bool begun = scanline >= first_fs_line, ended = scanline >= end_fs_line;
    const bool level = first_fs_line > end_fs_line ? begun || !ended : begun && !ended;
    if (level != fs.level) timer_adjust(chip.fs_change, FS_CHANGE_TIME, level);
    // Timers follow HS only where a routine hears it: each one ends the processor's slice.
    if (!hs.callback) return;
    timer_adjust(chip.hs_fall, HS_FALL_TIME, false);
    timer_adjust(chip.hs_rise, HS_RISE_TIME, true);
}

void m6847_vh_interrupt() {
    constexpr int END_OF_FIELD_SYNC = FIRST_DISPLAY_LINE + DISPLAY_LINES;
    // FS is high from line 0 to the line before that one. Only on the lines where it changes does the place within the
    // line tell which side of the change the beam is on; elsewhere the line alone does, and the clock need not be read
    // again for the place.
    const int scanline = cpu_getscanline();
    const bool at_a_change = scanline == 0 || scanline == END_OF_FIELD_SYNC;
    internal_m6847_vh_interrupt(at_a_change ? internal_m6847_getadjustedscanline() : scanline, 0, END_OF_FIELD_SYNC);
}

/// Without a routine that hears HS, it is worked out from the place in the line, which begins with its interrupt.
bool m6847_hs_r() {
    if (hs.callback) return hs.level;
    const double since = cpu_getscanlineperiod() - cpu_getscanlinetime(cpu_getscanline() + 1);
    return !(since >= HS_FALL_TIME && since < HS_RISE_TIME);
}
bool m6847_fs_r() { return fs.level; }

void m6847_set_video_offset(u32 offset) {
    offset %= chip.ram_size;
    if (std::exchange(chip.video_offset, offset) != offset) videomap_invalidate_frameinfo();
}

u32 m6847_get_video_offset() { return chip.video_offset; }
void m6847_set_ram_size(u32 size) { chip.ram_size = std::max(size, 1u); }

void m6847_set_row_height(int scanlines) {
    if (std::exchange(chip.row_height, scanlines) != scanlines) videomap_invalidate_lineinfo();
}

void m6847_set_cannonical_row_height() { m6847_set_row_height(current_mode().row_height); }

void m6847_ag_w(Offset, u8 data) { set_mode_pin(pins.ag, data); }
void m6847_css_w(Offset, u8 data) { set_mode_pin(pins.css, data); }
void m6847_gm2_w(Offset, u8 data) { set_mode_pin(pins.gm2, data); }
void m6847_gm1_w(Offset, u8 data) { set_mode_pin(pins.gm1, data); }
void m6847_gm0_w(Offset, u8 data) { set_mode_pin(pins.gm0, data); }
