// The sliders of the on-screen display.
#include "ui/sliders.h"

#include "base/text.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "host/audio.h"
#include "host/options.h"
#include "input/codes.h"
#include "sound/mixer.h"
#include "ui/draw.h"
#include "ui/page.h"
#include "video/palette.h"
#include "video/vector.h"

#include <cmath>

namespace {

constexpr int QUIETEST_DB = -32;
constexpr double PICTURE_STEP = 0.05;

// What draw_slider_panel() needs. Both numbers are places on the bar from 0 to 100, whatever unit
// the text shows.
struct SliderReading {
    std::string text;
    int value;
    int default_value;
};

struct Slider {
    /// Moves by `step` (-1, 0 or 1) and tells where it then stands.
    SliderReading (*adjust)(int step, int which);
    int which = 0; ///< The mixer channel or the CPU.
};

using MixingLevels = std::array<int, MIXER_MAX_CHANNELS>;

struct SliderState {
    std::vector<Slider> sliders;
    int selected = 0;
    /// The levels when a run of relative changes began, so that rounding cannot wear their proportions away.
    std::optional<MixingLevels> proportions;
} state;

// A key press moves by 5, or by 1 with the control key held.
int coarse(int step) { return control_pressed() ? step : 5 * step; }

/// Truncates, but not a value that falls short of a whole number only through its steps' rounding errors: a
/// brightness of 0.95, reached from 1.0 by one step down, shows 95%, where plain truncation of its double would show
/// 94%.
int whole(double value) { return int(value + 1e-4); }

SliderReading adjust_volume(int step, int) {
    if (step != 0) osd_set_mastervolume(std::clamp(osd_get_mastervolume() + step, QUIETEST_DB, 0));
    // Read back after the change, so that the panel shows what is in force. The range of -32 to 0
    // dB is spread over the bar: -8 dB stands at 24 * 100 / 32 = 75.
    const int decibels = osd_get_mastervolume();
    return {strprintf("%s %3ddB", ui_getstring(STR_VOLUME), decibels), (decibels - QUIETEST_DB) * 100 / -QUIETEST_DB,
            100};
}

/// The machine scales by a ratio in single precision and truncates, so that a channel at 27 beside a leader moved
/// from 3 to 7 comes to 62; here the levels are scaled in whole numbers, and it comes to 63, the level that keeps the
/// proportion.
void scale_all_channels(int leader, int change) {
    // Taken once per run of relative changes. Later steps scale these levels again and not the
    // rounded results of the step before.
    if (!state.proportions) {
        state.proportions.emplace();
        for (int channel = 0; channel < MIXER_MAX_CHANNELS; ++channel) {
            (*state.proportions)[channel] = mixer_get_mixing_level(channel);
        }
    }
    MixingLevels levels = *state.proportions;
    const int from = levels[leader];
    // The target starts from the leader's present level, but the ratio from its saved one. With
    // the leader saved at 40 and another channel at 20, two steps of 5 give 20 * 45 / 40 = 22 and
    // then 20 * 50 / 40 = 25, where scaling the 22 again would give 24.
    const int to = mixer_get_mixing_level(leader) + change;
    for (int channel = 0; channel < MIXER_MAX_CHANNELS; ++channel) {
        // A leader saved at 0 has no ratio to scale by, so the saved levels are then written back
        // unchanged.
        if (from != 0) levels[channel] = levels[channel] * to / from;
        // Nothing has been set yet, so one named channel out of range refuses the whole step and
        // the proportions hold. With the leader going from 50 to 60, a channel at 90 would need
        // 108. Channels without a name do not count here.
        if (mixer_get_name(channel) && (levels[channel] < 0 || levels[channel] > 100)) return;
    }
    for (int channel = 0; channel < MIXER_MAX_CHANNELS; ++channel) mixer_set_mixing_level(channel, levels[channel]);
}

SliderReading adjust_mixing_level(int step, int channel) {
    const bool relative = alt_pressed();
    const bool all = shift_pressed();
    // Alt goes before shift when both are held.
    if (step != 0 && relative) {
        scale_all_channels(channel, coarse(step));
    } else if (step != 0) {
        // A change that is not relative makes the saved proportions out of date. The next relative
        // change saves new ones.
        state.proportions.reset();
        // Starts from the chosen channel's level, so with shift held all channels end up at the
        // same level, whatever they had before.
        const int level = std::clamp(mixer_get_mixing_level(channel) + coarse(step), 0, 100);
        for (int each = 0; each < MIXER_MAX_CHANNELS; ++each) {
            if (all || each == channel) mixer_set_mixing_level(each, level);
        }
    }

    const int level = mixer_get_mixing_level(channel);
    // Follows the keys held even when nothing moves, so the user sees what the next step will
    // affect.
    const char* name = relative || all ? ui_getstring(STR_ALL_CHANNELS) : mixer_get_name(channel);
    return {strprintf("%s %s %3d%%", name, ui_getstring(relative ? STR_RELATIVE : STR_VOLUME), level), level,
            mixer_get_default_mixing_level(channel)};
}

SliderReading adjust_clock(int step, int cpu) {
    const bool all = shift_pressed();
    if (step != 0) {
        // Keeps the clock between 1% and 200%. As with the channels, shift gives every CPU the
        // scale worked out from the chosen one.
        const double scale = std::clamp(cpunum_get_clockscale(cpu) + coarse(step) * 0.01, 0.01, 2.0);
        for (int each = 0; each < totalcpu; ++each) {
            if (all || each == cpu) cpunum_set_clockscale(each, scale);
        }
    }

    // Rounds because hundredths are not exact in binary: 0.29 * 100 comes out just below 29 and
    // would be cut to 28.
    const int percent = int(std::lround(cpunum_get_clockscale(cpu) * 100));
    const char* overclock = ui_getstring(STR_OVERCLOCK);
    // The bar ends at 200%, so it shows half the percentage, and the normal speed is marked at 50.
    return {all ? strprintf("%s %s %3d%%", ui_getstring(STR_ALL_CPUS), overclock, percent)
                : strprintf("%s %s%d %3d%%", overclock, ui_getstring(STR_CPU), cpu, percent),
            percent / 2, 50};
}

SliderReading adjust_brightness(int step, int) {
    if (step != 0)
        palette_set_global_brightness(std::clamp(palette_get_global_brightness() + step * PICTURE_STEP, 0.1, 1.0));
    const int percent = whole(palette_get_global_brightness() * 100);
    return {strprintf("%s %3d%%", ui_getstring(STR_BRIGHTNESS), percent), percent, 100};
}

SliderReading adjust_gamma(int step, int) {
    if (step != 0) palette_set_global_gamma(std::clamp(palette_get_global_gamma() + step * PICTURE_STEP, 0.5, 2.0));
    const double gamma = palette_get_global_gamma();
    // The range from 0.5 to 2.0 is 1.5 wide, and 100 / 1.5 is the factor. A gamma of 1.0 comes to
    // 33, the marked default.
    return {strprintf("%s %1.2f", ui_getstring(STR_GAMMA), gamma), int((gamma - 0.5) * 66.666666666666657), 33};
}

SliderReading adjust_flicker(int step, int) {
    if (step != 0) vector_set_flicker(std::clamp(vector_get_flicker() + float(coarse(step)), 0.0f, 100.0f));
    const double flicker = vector_get_flicker();
    return {strprintf("%s %1.2f", ui_getstring(STR_VECTOR_FLICKER), flicker), whole(flicker), 0};
}

SliderReading adjust_intensity(int step, int) {
    if (step != 0) vector_set_intensity(float(std::clamp(vector_get_intensity() + step * PICTURE_STEP, 0.5, 3.0)));
    const double intensity = vector_get_intensity();
    // The range from 0.5 to 3.0 is 2.5 wide, so 40 fills the bar. The default mark at 40 stands
    // for an intensity of 1.5.
    return {strprintf("%s %1.2f", ui_getstring(STR_VECTOR_INTENSITY), intensity), whole((intensity - 0.5) * 40), 40};
}

} // namespace

void build_onscreen_display() {
    state = {};
    std::vector<Slider>& sliders = state.sliders;
    if (Machine->sample_rate != 0) {
        sliders.push_back({adjust_volume});
        for (int channel = 0; channel < MIXER_MAX_CHANNELS; ++channel) {
            if (mixer_get_name(channel)) sliders.push_back({adjust_mixing_level, channel});
        }
    }
    if (options.cheats_on) {
        for (int cpu = 0; cpu < totalcpu; ++cpu) sliders.push_back({adjust_clock, cpu});
    }
    // Added without a condition, so the list is not empty once built. run_onscreen_display()
    // relies on that when it indexes the list.
    sliders.push_back({adjust_brightness});
    sliders.push_back({adjust_gamma});
    if (Machine->description->video_flags & VIDEO_TYPE_VECTOR) {
        sliders.push_back({adjust_flicker});
        sliders.push_back({adjust_intensity});
    }
}

void run_onscreen_display(Bitmap& bitmap) {
    const int step = menu_adjustment();
    MenuCursor cursor(state.selected + 1, state.sliders.size());
    cursor.move();
    state.selected = cursor.selected;

    const Slider& slider = state.sliders[state.selected];
    // Called in each frame, also with a step of 0, since the reading to draw comes from the same
    // call.
    const SliderReading reading = slider.adjust(step, slider.which);
    draw_slider_panel(bitmap, reading.text, reading.value, reading.default_value);
}

void draw_slider_panel(Bitmap& bitmap, std::string_view text, int value, int default_value) {
    const int line = uirotcharheight;
    // Takes 19/20 of the width in whole characters: 320 pixels at 6 per character are 53 columns,
    // of which 50 are used, or 300 pixels. The bar is one character narrower, which leaves half a
    // character at either side.
    const int box_width = ui_width() / uirotcharwidth * 19 / 20 * uirotcharwidth;
    const int bar_width = box_width - uirotcharwidth;
    // The box is three lines high and starts three and a half above the bottom edge, so half a
    // line stays free below it. The bar starts half a line inside the box, with the text under it.
    ui_drawbox(bitmap, (ui_width() - box_width) / 2, ui_height() - 7 * line / 2, box_width, 3 * line);
    ui_draw_slider_bar(bitmap, (ui_width() - bar_width) / 2, ui_height() - 3 * line, bar_width, line, value,
                       default_value);
    ui_text_centered(bitmap, text, ui_height() - 2 * line + 2);
}
