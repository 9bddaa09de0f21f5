// The palette: each colour as the driver set it and as the screen shows it, and the pens that stand for them.
#include "video/palette.h"

#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/regions.h"
#include "core/state.h"
#include "host/options.h"
#include "video/paletteram.h"
#include "video/shadow_tables.h"

using namespace coloring;

namespace {

constexpr u32 MAX_ENTRIES = 0x10000;
constexpr u32 UI_PENS = 2;
constexpr Rgb BLACK = 0x000000;
constexpr Rgb WHITE = 0xFFFFFF;

// Brightness and the factors are 8.8 fixed point.
constexpr u16 NORMAL = 0x100;
// Bounds the index into the gamma table. Brightness and factor both at 4.0 multiply to 4096, and
// 255 * 4096 / 256 is 4080, still inside its 4096 entries.
constexpr u16 MAX_BRIGHTNESS = 4 * NORMAL;

// A colour is kept raw, then goes through brightness and the gamma table into `adjusted_colors`,
// and from there to a dirty bit on an indexed screen or a new pen on a direct one. Entries lie in
// blocks: the driver's colours, their shadow copies, their highlight copies, then the two pens of
// the user interface. Whatever changes a setting must recompute the entries that depend on it.
struct Palette {
    ColorMode mode = ColorMode::indexed;
    bool has_shadow_copies = false;
    bool has_highlight_copies = false;
    u32 driver_colors = 0;
    u32 total_colors = 0; ///< with the copies

    // These three go on to the user interface's pens.
    std::vector<Rgb> raw_colors;
    std::vector<Rgb> adjusted_colors;
    std::vector<u32> dirty_entries;
    bool changed = true;

    std::vector<u16> entry_brightness; ///< of the driver's colours
    u16 shadow_factor = 153;
    u16 highlight_factor = 426;
    double global_brightness = 1;
    // Kept apart from the global brightness so that dimming can be undone without losing that
    // setting; the gamma table takes their product.
    double brightness_adjust = 1;
    double global_gamma = 1;
    /// Long enough for the brightest channel at the highest brightness and factor.
    std::array<u8, 4096> gamma_table{};

    std::vector<Pen> pens;
    std::vector<u16> driver_colortable;
    std::vector<Pen> pen_colortable;
} state;

// Truncates to 8.8 and caps at 4.0: 1.5 gives 384. Zero, negative values and NaN give 0.
u16 fixed_brightness(double value) { return value > 0 ? u16(std::min<double>(value * NORMAL, MAX_BRIGHTNESS)) : 0; }

// The index is a channel already multiplied by its entry's brightness, so it may exceed 255; the
// result is capped at 255. With gamma 2 and brightness 1, entry 64 becomes 128. Colours already
// adjusted keep the old curve until they are recomputed.
void build_gamma_table() {
    const double brightness = state.global_brightness * state.brightness_adjust;
    for (std::size_t i = 0; i < state.gamma_table.size(); ++i) {
        const double level = std::pow(double(i) * (1.0 / 255), 1 / state.global_gamma) * 255 * brightness + 0.5;
        state.gamma_table[i] = level > 0 ? u8(std::min(level, 255.0)) : 0;
    }
}

Rgb palette_adjust_rgb(Rgb color, u32 brightness) {
    const auto adjust = [brightness](u8 channel) { return state.gamma_table[channel * brightness / NORMAL]; };
    return make_rgb(adjust(rgb_red(color)), adjust(rgb_green(color)), adjust(rgb_blue(color)));
}

// Dividing a mask by the channel's largest value gives the weight of its lowest bit: 0x7C00 / 31
// is 0x400, so a full red of 31 fills the mask. This needs unbroken masks of 5 bits for direct15
// and 8 for direct32.
Pen direct_pen(Rgb color) {
    const int dropped_bits = state.mode == ColorMode::direct15 ? 3 : 0;
    const auto place = [dropped_bits](u8 channel, u32 mask) {
        return (channel >> dropped_bits) * (mask / (0xFF >> dropped_bits));
    };
    const auto [red_mask, green_mask, blue_mask] = direct_rgb_components;
    return place(rgb_red(color), red_mask) + place(rgb_green(color), green_mask) + place(rgb_blue(color), blue_mask);
}

void show_entry(u32 index, Rgb adjusted) {
    // An unchanged colour costs no update, but its pen is not written either, which is why
    // palette_init fills the direct pens itself.
    if (std::exchange(state.adjusted_colors[index], adjusted) == adjusted) return;
    state.changed = true;
    if (state.mode == ColorMode::indexed) {
        // Entry 70 is bit 6 of word 2.
        state.dirty_entries[index / 32] |= 1u << index % 32;
    } else {
        state.pens[index] = direct_pen(adjusted);
    }
}

void palette_store_entry(u32 index, Rgb color, u32 brightness) {
    state.raw_colors[index] = color & WHITE;
    show_entry(index, palette_adjust_rgb(color, brightness));
}

// A factor up to 1.0, or method 0, scales the brightness and stores the colour as it is. Otherwise
// the colour itself is made brighter and stored as the copy's raw colour. For the starting factor
// of 426 the constant to add is 170 * 255 / 256 = 169.
void store_copy(u32 index, Rgb color, u32 brightness, u32 factor) {
    if (factor <= NORMAL || highlight_method() == 0) {
        return palette_store_entry(index, color, brightness * factor / NORMAL);
    }
    const Channels channels = {rgb_red(color), rgb_green(color), rgb_blue(color)};
    const auto [red, green, blue] = highlight_method() == 1
                                        ? scale_channels(channels, 0xFF, factor, 8, true)
                                        : lift_channels(channels, 0xFF, (factor - NORMAL) * 0xFF / NORMAL);
    palette_store_entry(index, make_rgb(red, green, blue), brightness);
}

// With 100 driver colours, colour 5 has its shadow at 105 and its highlight at 205, or at 105 when
// there are no shadow copies.
void palette_store_pen_with_copies(u32 index, Rgb color) {
    const u32 brightness = state.entry_brightness[index];
    palette_store_entry(index, color, brightness);
    if (state.has_shadow_copies) {
        index += state.driver_colors;
        store_copy(index, color, brightness, state.shadow_factor);
    }
    if (state.has_highlight_copies) store_copy(index + state.driver_colors, color, brightness, state.highlight_factor);
}

// Starts from the driver's colours alone and derives the copies afresh, so a highlight is not
// brightened twice. A colour set directly in a copy is lost here.
void palette_recompute_all() {
    for (u32 i = 0; i < state.driver_colors; ++i) palette_store_pen_with_copies(i, state.raw_colors[i]);
}

/// A state file is outside input: a brightness beyond 4.0 would read past the gamma table, so it is held there, as
/// every brightness that the program sets is.
void palette_postload() {
    for (u16& brightness : state.entry_brightness) brightness = std::min(brightness, MAX_BRIGHTNESS);
    palette_recompute_all();
}

// `factor` must be a member of `state`, because the recomputation reads it from there. Values that
// round to the same fixed-point number cause no work.
void set_factor(u16& factor, double value) {
    const u16 fixed = fixed_brightness(value);
    if (std::exchange(factor, fixed) != fixed) palette_recompute_all();
}

void set_global(double& setting, double value) {
    if (std::exchange(setting, value) == value) return;
    // The table comes first; the entries would otherwise be recomputed with the old curve.
    build_gamma_table();
    palette_recompute_all();
}

/// On an indexed screen they follow the machine's colours, or take the first and the last entry when there is no room.
void choose_ui_pens() {
    // With 65535 colours the two pens would make 65537 entries, so black takes entry 0 and white
    // entry 65535, overwriting the colours there.
    const bool room = state.total_colors + UI_PENS <= MAX_ENTRIES;
    const bool indexed = state.mode == ColorMode::indexed;
    const Pen black = indexed ? (room ? state.total_colors : 0) : direct_pen(BLACK);
    const Pen white = indexed ? (room ? state.total_colors + 1 : MAX_ENTRIES - 1) : direct_pen(WHITE);
    ui_colortable = {black, white, white, black};
    if (!indexed) return;
    // Stored without brightness or gamma, so pens with entries of their own stay readable however
    // dark the machine's colours are set.
    show_entry(black, state.raw_colors[black] = BLACK);
    show_entry(white, state.raw_colors[white] = WHITE);
}

void palette_allocate(u32 colortable_length) {
    const u32 entries = state.total_colors + UI_PENS;
    state.dirty_entries.resize((entries + 31) / 32);
    for (u32 i = 0; i < entries; ++i) {
        // Until the driver sets them, the colours repeat every eight entries: black, red, green,
        // yellow, blue, magenta, cyan, white. All are marked dirty, so the first update passes on
        // the whole palette.
        state.raw_colors.push_back(make_rgb(bit(i, 0) * 0xFF, bit(i, 1) * 0xFF, bit(i, 2) * 0xFF));
        state.dirty_entries[i / 32] |= 1u << i % 32;
    }
    state.adjusted_colors = state.raw_colors;
    state.entry_brightness.assign(state.driver_colors, NORMAL);
    state.pens.resize(state.total_colors);
    std::iota(state.pens.begin(), state.pens.end(), 0);
    // The default table runs through the palette and starts over; the lower bound of 1 avoids a
    // division by zero when there are no colours.
    for (u32 i = 0; i < colortable_length; ++i) state.driver_colortable.push_back(i % std::max(state.total_colors, 1u));
    state.pen_colortable.resize(colortable_length);

    Machine->pens = state.pens;
    Machine->driver_colortable = state.driver_colortable;
    // Without a colour table, the palette's own pens take its place.
    Machine->pen_colortable = colortable_length ? state.pen_colortable : state.pens;
    Machine->ui_colortable_1 = Machine->ui_colortable_2 = ui_colortable;
}

// An index out of range is reported and gets the pen of entry 0. On an indexed screen a pen is its
// index, so later colour changes need no new remapping.
void remap_colortable() {
    for (std::size_t i = 0; i < state.driver_colortable.size(); ++i) {
        const u32 index = state.driver_colortable[i];
        if (index >= state.total_colors) {
            usrintf_showmessage("colortable[%zu] (=%u) out of range (total_colors = %u)", i, index, state.total_colors);
        }
        state.pen_colortable[i] = palette_get_pen(index);
    }
}

ColorMode mode_for_depth(int depth) {
    if (depth == 15) return ColorMode::direct15;
    return depth == 32 ? ColorMode::direct32 : ColorMode::indexed;
}

} // namespace

bool palette_start() {
    const MachineDescription& machine = *Machine->description;
    // A colour table holds pens copied once by remap_colortable, while a direct pen changes with
    // its colour and would leave such a copy stale.
    if ((machine.video_flags & VIDEO_RGB_DIRECT) && machine.color_table_len != 0) {
        logerror("Error: VIDEO_RGB_DIRECT requires color_table_len to be 0.\n");
        return false;
    }
    const ColorMode mode = mode_for_depth(Machine->screen_depth);
    const bool shadows = mode == ColorMode::indexed && (machine.video_flags & VIDEO_SHADOW_COLORS);
    const bool highlights = mode == ColorMode::indexed && (machine.video_flags & VIDEO_HIGHLIGHT_COLORS);
    // Multiplied in 64 bits, so that a huge size cannot wrap around and pass the check. 30000
    // colours with both kinds of copy make 90000 and are refused.
    const u64 total = u64(u32(machine.palette_size)) * (1 + shadows + highlights);
    if (total > MAX_ENTRIES) {
        logerror("Error: palette has more than 65536 colors.\n");
        return false;
    }

    // Also empties the vectors, which palette_allocate relies on, as it appends to some of them.
    state = {
        .mode = mode,
        .has_shadow_copies = shadows,
        .has_highlight_copies = highlights,
        .driver_colors = u32(machine.palette_size),
        .total_colors = u32(total),
        .global_brightness = options.brightness > 0.001 ? options.brightness : 1,
        .global_gamma = options.gamma > 0.001 ? options.gamma : 1,
    };
    palette_allocate(machine.color_table_len);
    build_gamma_table();
    choose_ui_pens();
    shadow_tables_start(mode, machine.video_flags, state.driver_colors);

    // Only what cannot be derived is saved, without the user interface's entries; palette_postload
    // rebuilds the adjusted colours, pens and copies.
    StateSection("palette")
        .add("colors", std::span(state.raw_colors).first(total))
        .add("brightness", state.entry_brightness);
    state_save_register_func_postload(palette_postload);
    return true;
}

void palette_init() {
    palette_recompute_all();
    if (const auto set_colors = Machine->description->palette_init) {
        set_colors(state.driver_colortable, memory_region(REGION_PROMS));
    }
    palette_recompute_all();
    // The documented start gives a direct-colour pen its raw colour here, without brightness and gamma, while every
    // later change of the colour gives it the adjusted one; so a colour set once at the start would ignore the
    // brightness and gamma options for the whole run. Here it takes the adjusted colour from the first frame on.
    if (state.mode != ColorMode::indexed) {
        for (u32 i = 0; i < state.total_colors; ++i) state.pens[i] = direct_pen(state.adjusted_colors[i]);
    }
    // Chosen again because the direct masks are filled by now, and because the driver may have set
    // the entries that the pens share. The remapping comes last, when the driver's table and the
    // pens are final.
    choose_ui_pens();
    remap_colortable();
}

void palette_stop() {
    // The saved sections are named by their memory, so they must be dropped before the vectors are
    // released.
    state_save_forget(bytes_of(state.raw_colors));
    state_save_forget(bytes_of(state.entry_brightness));
    state = {};
    shadow_tables_stop();
    Machine->pens = Machine->pen_colortable = {};
    Machine->driver_colortable = {};
    paletteram = paletteram_2 = {};
    paletteram16 = paletteram16_2 = {};
    paletteram32 = {};
}

int palette_get_total_colors_with_ui() { return int(std::min(state.total_colors + UI_PENS, MAX_ENTRIES)); }

// The vector can hold two entries more than an indexed screen has, so it is cut to 65536.
std::span<const Rgb> palette_adjusted_colors() { return slice(state.adjusted_colors, 0, MAX_ENTRIES); }

void palette_update_display(DisplayUpdate& update) {
    const bool indexed = state.mode == ColorMode::indexed;
    update.palette = slice(state.adjusted_colors, 0, indexed ? MAX_ENTRIES : 0);
    update.palette_dirty = slice(state.dirty_entries, 0, indexed ? MAX_ENTRIES / 32 : 0);
    // The mark is cleared on a direct screen too, though only an indexed one reports it.
    if (std::exchange(state.changed, false) && indexed) update.changed_flags |= DISPLAY_PALETTE_CHANGED;
}

void palette_set_color(u32 index, Rgb color) {
    if (index < state.driver_colors) {
        palette_store_pen_with_copies(index, color);
    } else if (index < state.total_colors) {
        // A copy set by itself ignores its original's brightness, and lasts only until that
        // original is stored again. The user interface's entries lie beyond this range and are
        // refused.
        palette_store_entry(index, color, NORMAL);
    } else {
        logerror("error: palette_set_color() called with color %d, but only %d allocated.\n", index,
                 state.total_colors);
    }
}

void palette_set_colors(u32 first, std::span<const Rgb> colors) {
    for (const Rgb color : colors) palette_set_color(first++, color);
}

void palette_set_colors(u32 first, std::span<const u8> triples) {
    // Leftover bytes that do not make a triple are ignored: 7 bytes set two colours.
    for (std::size_t i = 0; i + 3 <= triples.size(); i += 3) {
        palette_set_color(first++, triples[i], triples[i + 1], triples[i + 2]);
    }
}

Rgb palette_get_color(u32 index) {
    // Tested before the range, because on an indexed screen with room the black pen lies just past
    // the machine's colours.
    if (index == get_black_pen()) return BLACK;
    if (index < state.total_colors) return state.raw_colors[index];
    usrintf_showmessage("palette_get_color() out of range");
    return BLACK;
}

void palette_set_brightness(u32 index, double brightness) {
    // Copies have no brightness of their own; they follow that of their original, which is stored
    // again below together with them.
    if (index >= state.driver_colors) return;
    const u16 fixed = fixed_brightness(brightness);
    if (std::exchange(state.entry_brightness[index], fixed) == fixed) return;
    palette_store_pen_with_copies(index, state.raw_colors[index]);
}

void palette_set_shadow_factor(double factor) { set_factor(state.shadow_factor, factor); }
void palette_set_highlight_factor(double factor) { set_factor(state.highlight_factor, factor); }

void palette_set_global_gamma(double gamma) { set_global(state.global_gamma, gamma); }
double palette_get_global_gamma() { return state.global_gamma; }
void palette_set_global_brightness(double brightness) { set_global(state.global_brightness, brightness); }
double palette_get_global_brightness() { return state.global_brightness; }
void palette_set_global_brightness_adjust(double adjustment) { set_global(state.brightness_adjust, adjustment); }
