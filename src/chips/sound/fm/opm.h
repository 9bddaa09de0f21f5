// The sound of the YM2151, without its bus and timers.
#pragma once

#include "chips/sound/fm/four_operator.h"

namespace fm {

constexpr int OPM_CLOCK_DIVIDER = 64;

class OpmEngine {
public:
    OpmEngine() = default;
    OpmEngine(int clock, int sample_rate);

    /// Stores any register, and acts on those that make sound.
    void write(int number, u8 value);
    /// Presses all keys for the length of a sample.
    void strike_keys() { strike = STRIKE_DUE; }
    /// Adds the channels to at most a `Block` of sums.
    void add_channels(std::span<Stereo> sums);

    /// The engine must stay where it is.
    void register_state(int which);
    void state_loaded();

    std::array<u8, 256> registers{};

private:
    static constexpr int CHANNELS = 8;
    enum Strike : u8 { NO_STRIKE, STRIKE_HELD, STRIKE_DUE };

    struct Lfo {
        u32 timer = 0;
        u8 counter = 0, phase = 0;
        u8 tremolo_depth = 0, vibrato_depth = 0;
        u8 tremolo = 0;
    };

    void configure_channel(int number);
    void set_key(Operator& op, KeySource source, bool on) const;
    u32 note_step(int note) const;
    void tune(int number, int vibrato);
    void run_lfo(std::span<Moment> moments);
    void run_noise(std::span<Moment> moments);
    void add_block(std::span<Stereo> sums);

    double base = 0;
    std::array<FourOperatorChannel, CHANNELS> channels;
    EnvelopeClock envelope_clock;
    Lfo lfo;
    Divider noise_clock;
    u32 noise = 0;
    Strike strike = NO_STRIKE;
};

} // namespace fm
