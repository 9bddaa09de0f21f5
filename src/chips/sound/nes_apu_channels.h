// The channels of the 2A03's sound unit. Waves are timed in CPU cycles with 16 fractional bits, and everything that
// the real chip does by the frame is timed in output samples.
#pragma once

#include "base/types.h"

#include <span>

namespace nes_apu {

struct Timing {
    int cycles_per_sample = 1 << 16;
    int samples_per_frame = 1;
};

/// Every channel's output sinks towards zero, as behind a coupling capacitor.
struct Output {
    int level = 0;
    int phase = 0; ///< cycles until the wave's next step

    void decay() { level -= level >> 7; }
    bool has_settled() const { return level >> 7 == 0; }
};

struct LengthCounter {
    bool enabled = false;
    bool held = false;
    int samples = 0;

    bool is_running() const { return enabled && samples != 0; }
};

struct Envelope {
    bool is_constant = false;
    int volume = 0;
    int delay = 1, phase = 0;
    int steps = 0; ///< down from full volume
};

struct ApuSquare {
    Output output;
    LengthCounter length;
    Envelope envelope;
    int period = 0;
    int duty = 0, duty_step = 0; ///< out of 16

    bool sweeps = false, sweeps_down = false;
    int sweep_shift = 0, sweep_delay = 1, sweep_phase = 0;
    int sweep_borrow = 0; ///< the first channel subtracts by ones' complement
};

struct ApuTriangle {
    Output output;
    LengthCounter length;
    u16 period = 0;
    int step = 0;

    int linear_reload = 0, linear_count = 0;
    bool is_counting = false;
    int latency = 0; ///< until the counters start
};

struct ApuNoise {
    Output output;
    LengthCounter length;
    Envelope envelope;
    int period = 1;
    int tap = 1;
    u32 shifter = 0x4000;
};

struct ApuDmc {
    Output output;
    int cpu = 0;
    int period = 1;
    bool enabled = false, loops = false, irq_enabled = false, irq_occurred = false;
    u16 start_address = 0, address = 0;
    int length = 0, bits_left = 0;
    u8 byte = 0;
    int counter = 0;
};

// Each channel has four registers.
void write(ApuSquare& square, int number, u8 data, Timing timing);
void write(ApuTriangle& triangle, int number, u8 data, Timing timing);
void write(ApuNoise& noise, int number, u8 data, Timing timing);
void write(ApuDmc& dmc, int number, u8 data);

void enable(LengthCounter& length, bool on);
void enable(ApuTriangle& triangle, bool on);
void enable(ApuDmc& dmc, bool on);

/// Adds the channel's next samples to `sums`. A channel that has come to rest returns its level instead.
template <typename Channel> int add_samples(Channel& channel, Timing timing, std::span<int> sums);

} // namespace nes_apu
