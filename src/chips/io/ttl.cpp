// The 7474, 74153, 74148 and 74123.
#include "chips/io/ttl.h"

#include "base/bits.h"
#include "chips/io/pins.h"
#include "core/timer.h"

#include <array>
#include <optional>
#include <utility>

namespace {

/// A chip's output pins, as bits.
struct Outputs {
    void (*on_change)() = nullptr;
    u8 levels = 0;
    // False until the first update after a configuration, which makes that update call back even
    // if the levels are the same.
    bool reported = false;

    void set(u8 new_levels) {
        // The levels are stored before the callback, which takes no arguments and has to read them
        // back through the output functions.
        const bool changed = std::exchange(levels, new_levels) != new_levels;
        if (!std::exchange(reported, true) || changed) notify(on_change);
    }
};

struct FlipFlop {
    // The two outputs have separate bits because they are not always opposite: clear and preset
    // low together set both.
    static constexpr u8 Q = 1, NOT_Q = 2;
    Outputs outputs;
    bool clear = true, preset = true, clock = true, d = true;
    // The clock at the previous update. Edges are found between updates, so a clock that goes low
    // and high again with no update between them is not seen.
    bool last_clock = true;
};

struct Multiplexer {
    Outputs outputs;
    bool a = true, b = true;
    // Bit n of an entry is data input n of that section.
    std::array<u8, 2> lines = {0x0F, 0x0F};
    std::array<bool, 2> enable = {true, true};
};

struct Encoder {
    // The bits hold pin levels, so a selected input shows up as an inverted code and a low
    // GROUP_SELECT.
    static constexpr u8 CODE = 7, GROUP_SELECT = 8, ENABLE_OUT = 16;
    Outputs outputs;
    u8 lines = 0xFF;
    bool enable = true;
};

struct OneShot {
    TTL74123Interface interface;
    Timer timer;
    bool trigger = true, trigger_comp = true, reset_comp = true;
    // These are separate because the output is high after configuration without any pulse; pulsing
    // tells whether end_pulse is still due.
    bool output = false, pulsing = false;

    bool triggered() const { return trigger && !trigger_comp && reset_comp; }
};

template <typename Chip, unsigned count> struct Bank {
    std::array<Chip, count> chips;

    // The number wraps: in the bank of twelve, 13 selects chip 1.
    Chip& operator[](int which) { return chips[unsigned(which) % count]; }

    void configure(int which, const TtlInterface& interface, const char* name) {
        // The range is checked here because wrapping would overwrite the record of another chip.
        if (unsigned(which) >= count) return logerror("Only %d %s's are supported at this time.\n", count, name);
        // The inputs go high, but the outputs hold until the next update, which reports them whatever they are.
        chips[which] = {{interface.output_cb, chips[which].outputs.levels}};
    }
};

Bank<FlipFlop, 12> flip_flops;
Bank<Multiplexer, 4> multiplexers;
Bank<Encoder, 4> encoders;
Bank<OneShot, 4> one_shots;

void set_output(OneShot& chip, bool level) {
    chip.output = level;
    notify(chip.interface.output_changed_cb);
}

void end_pulse(int which) {
    // Cleared before the output changes, so that a callback which triggers the chip again starts a
    // new pulse with its own rising output.
    one_shots[which].pulsing = false;
    set_output(one_shots[which], false);
}

// A change that completes the trigger condition starts the timer: 10 kilohms and 1 microfarad give
// 0.68 * 10,000 * 0.000001 = 6.8 ms. The active level is the one that triggered() needs for this
// input; any other level ends a running pulse.
void set_one_shot_input(int which, bool OneShot::*input, bool level, bool active_level) {
    OneShot& chip = one_shots[which];
    const bool changed = std::exchange(chip.*input, level) != level;
    if (changed && chip.triggered()) {
        timer_adjust(chip.timer, 0.68 * chip.interface.res * chip.interface.cap, which);
        // A trigger during a pulse restarts the full time but does not report the output again, as
        // it is already high.
        if (!std::exchange(chip.pulsing, true)) set_output(chip, true);
    } else if (level != active_level && chip.pulsing) {
        // The end goes through the timer as well, so end_pulse is the only place where a pulse
        // finishes, and the pending expiry is replaced rather than left to fire later.
        timer_adjust(chip.timer, TIME_NOW, which);
    }
}

} // namespace

void TTL7474_config(int which, const TTL7474Interface& interface) { flip_flops.configure(which, interface, "7474"); }
void TTL7474_clear_w(int which, bool level) { flip_flops[which].clear = level; }
void TTL7474_preset_w(int which, bool level) { flip_flops[which].preset = level; }
void TTL7474_clock_w(int which, bool level) { flip_flops[which].clock = level; }
void TTL7474_d_w(int which, bool level) { flip_flops[which].d = level; }
bool TTL7474_output_r(int which) { return flip_flops[which].outputs.levels & FlipFlop::Q; }
bool TTL7474_output_comp_r(int which) { return flip_flops[which].outputs.levels & FlipFlop::NOT_Q; }

void TTL7474_update(int which) {
    FlipFlop& chip = flip_flops[which];
    // The clock is recorded at every update, even while clear or preset is low, so an edge that
    // arrives then is used up and does not load d after their release.
    const bool rising = !std::exchange(chip.last_clock, chip.clock) && chip.clock;
    u8 levels = chip.outputs.levels;
    // Clear and preset override the clock. Preset low alone gives Q, clear low alone gives NOT_Q,
    // and both low give 3. With both high and no rising edge, the old levels stay.
    if (!chip.preset || !chip.clear)
        levels = (chip.preset ? 0 : FlipFlop::Q) | (chip.clear ? 0 : FlipFlop::NOT_Q);
    else if (rising)
        levels = chip.d ? FlipFlop::Q : FlipFlop::NOT_Q;
    chip.outputs.set(levels);
}

void TTL74153_config(int which, const TTL74153Interface& interface) {
    multiplexers.configure(which, interface, "74153");
}
void TTL74153_a_w(int which, bool level) { multiplexers[which].a = level; }
void TTL74153_b_w(int which, bool level) { multiplexers[which].b = level; }
void TTL74153_enable_w(int which, int section, bool level) { multiplexers[which].enable[section & 1] = level; }
bool TTL74153_output_r(int which, int section) { return bit(multiplexers[which].outputs.levels, section & 1); }

void TTL74153_input_line_w(int which, int section, int line, bool level) {
    set_bits(multiplexers[which].lines[section & 1], 1 << (line & 3), level);
}

void TTL74153_update(int which) {
    Multiplexer& chip = multiplexers[which];
    const auto output = [&](int section) {
        return !chip.enable[section] && bit(chip.lines[section], 2 * chip.b + chip.a);
    };
    // Section 1 goes to bit 1 and section 0 to bit 0, where TTL74153_output_r looks for them.
    chip.outputs.set(output(1) << 1 | output(0));
}

void TTL74148_config(int which, const TTL74148Interface& interface) { encoders.configure(which, interface, "74148"); }
void TTL74148_input_line_w(int which, int line, bool level) { set_bits(encoders[which].lines, 1 << (line & 7), level); }
void TTL74148_enable_input_w(int which, bool level) { encoders[which].enable = level; }
int TTL74148_output_r(int which) { return encoders[which].outputs.levels & Encoder::CODE; }
bool TTL74148_output_valid_r(int which) { return encoders[which].outputs.levels & Encoder::GROUP_SELECT; }
bool TTL74148_enable_output_r(int which) { return encoders[which].outputs.levels & Encoder::ENABLE_OUT; }

void TTL74148_update(int which) {
    Encoder& chip = encoders[which];
    if (chip.enable) return chip.outputs.set(Encoder::CODE | Encoder::GROUP_SELECT | Encoder::ENABLE_OUT);
    // Enabled with no input low: only ENABLE_OUT goes low, which lets a cascaded encoder of lower
    // priority take over.
    if (chip.lines == 0xFF) return chip.outputs.set(Encoder::CODE | Encoder::GROUP_SELECT);
    // The leading ones count down from input 7 to the highest one that is low, which is already
    // the inverted code: with input 5 low, 0xDF has two, and 7 - 5 = 2. Lower inputs make no
    // difference. The 0xFF case must be handled first, since its count of 8 does not fit in CODE.
    chip.outputs.set(std::countl_one(chip.lines) | Encoder::ENABLE_OUT);
}

void TTL74123_config(int which, const TTL74123Interface& interface) {
    if (unsigned(which) >= one_shots.chips.size()) return;
    // The old timer must go before the record that holds its handle is replaced.
    timer_remove(one_shots[which].timer);
    one_shots[which] = {.interface = interface, .timer = timer_alloc(end_pulse)};
    // Reports the high output at once, with no pulse running.
    set_output(one_shots[which], true);
}

/// The timers go with the records. The documented unconfig clears the records and leaves their timers: a pulse still
/// running would end on a chip that is no longer there and call the output callback that its cleared record no longer
/// holds, and each chip configured again would take a timer anew while the old one stayed allocated.
void TTL74123_unconfig() {
    for (const OneShot& chip : one_shots.chips) timer_remove(chip.timer);
    one_shots = {};
}

// The last argument of these three must match the level that OneShot::triggered asks of the same
// input.
void TTL74123_trigger_w(int which, bool level) { set_one_shot_input(which, &OneShot::trigger, level, true); }
void TTL74123_trigger_comp_w(int which, bool level) { set_one_shot_input(which, &OneShot::trigger_comp, level, false); }
void TTL74123_reset_comp_w(int which, bool level) { set_one_shot_input(which, &OneShot::reset_comp, level, true); }
bool TTL74123_output_r(int which) { return one_shots[which].output; }
