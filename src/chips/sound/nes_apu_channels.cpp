// What the registers of the 2A03's sound channels do, and the samples that the channels make.
#include "chips/sound/nes_apu_channels.h"

#include "base/bits.h"
#include "core/cpu.h"
#include "cpu/m6502/n2a03.h"

#include <algorithm>

namespace nes_apu {
namespace {

// Decodes register writes into counters and periods, and runs the channels from them.
// `add_samples` cuts a block into runs: `begin_run` advances the counters and says how many
// samples may pass before they need another look, then `move_wave` steps the wave within each
// sample. Each channel keeps its level in an `Output` that decays sample by sample, and `weighted`
// scales it for the mix. Register values given in frames are turned into samples on writing, so
// they hold just for the `Timing` they were written with.
constexpr int CYCLE = 1 << 16;

// clang-format off
constexpr int frames_of_length[32] = {
    5, 127, 10, 1, 19,  2, 40,  3, 80,  4, 30,  5, 7,  6, 13,  7,
    6,   8, 12, 9, 24, 10, 48, 11, 96, 12, 36, 13, 8, 14, 16, 15,
};
// clang-format on
constexpr int noise_clocks[16] = {4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068};
// CPU cycles for each bit of the sample.
constexpr int dmc_clocks[16] = {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 85, 72, 54};
// How many of a wave's 16 steps are high: an eighth, a quarter, a half or three quarters.
constexpr int duties[4] = {2, 4, 8, 12};
/// By sweep shift: the longest period from which a sweep upwards stays within 11 bits.
constexpr int period_limits[8] = {1023, 1365, 1638, 1820, 1927, 1985, 2016, 2032};

// The top five bits pick the length. Data 0x08 gives entry 1, 127 frames, which is 93345 samples
// at 735 a frame.
void load(LengthCounter& length, u8 data, Timing timing) {
    length.samples = frames_of_length[data >> 3] * timing.samples_per_frame;
}

void set_volume_control(Envelope& envelope, LengthCounter& length, u8 data, Timing timing) {
    envelope.volume = data & 0x0F;
    // The same four bits serve as constant volume and as envelope speed. `count` takes off 4 for
    // each sample, so a value of 3 makes a step last 4 * 735 / 4 = 735 samples, one frame. The
    // delay must stay positive, or the loop in `count` would not end.
    envelope.delay = (envelope.volume + 1) * timing.samples_per_frame;
    envelope.is_constant = bit(data, 4);
    length.held = bit(data, 5);
}

// A playing channel is generated in runs. The counters of a run's first sample may bring a change; those of the others
// only count down, all at once, which leaves nothing but the wave to the loop over the samples.

struct Run {
    int samples = 0;
    bool wave_moves = true;
};

/// The samples, up to `limit`, that a length counter and an envelope will let pass without a change.
int steady_samples(const LengthCounter& length, int limit) {
    return length.held ? limit : std::min(limit, length.samples);
}
int steady_samples(const Envelope& envelope, const LengthCounter& length, int limit) {
    // A phase of 10 lets 2 samples pass, leaving 2; a third would take it below zero and cause a
    // step.
    return std::min(steady_samples(length, limit), envelope.phase / 4);
}

/// The envelope is clocked four times a frame, and repeats while the length counter is held.
void count(Envelope& envelope, LengthCounter& length, int samples) {
    // Callers pass no more samples than the length counter has left, so it stops at exactly 0. The
    // envelope wraps from 15 to 0 while held, and otherwise stays at 15, which is silence.
    if (!length.held) length.samples -= samples;
    for (envelope.phase -= 4 * samples; envelope.phase < 0; envelope.phase += envelope.delay)
        envelope.steps = length.held ? (envelope.steps + 1) & 0x0F : std::min(envelope.steps + 1, 15);
}

/// If the wave makes any steps within this sample, their mean becomes its level. `step` tells whether one is high.
void average_steps(Output& output, const Envelope& envelope, int period, Timing timing, auto step) {
    // A sample in which no step falls keeps its decaying level. With three steps, two high and one
    // low, and a volume of 15, the level becomes 1 * 256 * 15 / 3 = 1280. The period must be
    // positive for the loop to end.
    output.phase -= timing.cycles_per_sample;
    if (output.phase >= 0) return;
    int sum = 0, steps = 0;
    for (; output.phase < 0; output.phase += period * CYCLE, ++steps) sum += step() ? 1 : -1;
    output.level = sum * 256 * (envelope.is_constant ? envelope.volume : 15 - envelope.steps) / steps;
}

/// The sweep is clocked twice a frame.
Run begin_run(ApuSquare& square, int limit) {
    count(square.envelope, square.length, 1);
    int more = steady_samples(square.envelope, square.length, limit - 1);

    // Outside this range the wave and the sweep stand still, while the length and envelope
    // counters run on.
    const bool in_range =
        square.period >= 8 && (square.sweeps_down || square.period <= period_limits[square.sweep_shift]);
    if (in_range && square.sweeps) {
        // Two are taken off for each sample, so a phase of 10 allows a run of 5 that ends at 0. A
        // sweep step therefore falls in a run of a single sample, and the period never changes in
        // the middle of a longer one.
        more = std::clamp(square.sweep_phase / 2 - 1, 0, more);
        for (square.sweep_phase -= 2 * (1 + more); square.sweep_phase < 0; square.sweep_phase += square.sweep_delay) {
            // A period of 256 with a shift of 2 changes by 64: upwards to 320, downwards to 192,
            // or to 191 with the borrow.
            const int change = square.period >> square.sweep_shift;
            square.period += square.sweeps_down ? -change - square.sweep_borrow : change;
        }
    }
    count(square.envelope, square.length, more);
    return {1 + more, in_range};
}

void move_wave(ApuSquare& square, Timing timing) {
    // A step lasts one cycle more than the period register says, and 16 steps make a wave.
    average_steps(square.output, square.envelope, square.period + 1, timing, [&] {
        square.duty_step = (square.duty_step + 1) & 0x0F;
        return square.duty_step < square.duty;
    });
}

Run begin_run(ApuTriangle& triangle, int limit) {
    int samples = limit;
    if (triangle.is_counting) {
        samples = steady_samples(triangle.length, limit);
        if (triangle.linear_count > 0) {
            // `wave_moves` holds for a whole run, so the sample that brings the count to 0 needs a
            // run of its own: a count of 10 gives a run of 9, then one of 1 in which the wave
            // already rests.
            samples = std::clamp(triangle.linear_count - 1, 1, samples);
            triangle.linear_count -= samples;
        }
        if (!triangle.length.held) triangle.length.samples -= samples;
    } else if (!triangle.length.held && triangle.latency != 0) {
        // The latency passes one sample at a time, and the counters start with the run after it
        // ends. While the length counter is held, the latency does not move.
        samples = 1;
        triangle.is_counting = --triangle.latency == 0;
    }
    return {samples, triangle.linear_count != 0 && triangle.period >= 3};
}

void move_wave(ApuTriangle& triangle, Timing timing) {
    Output& output = triangle.output;
    // The level moves by differences, 16 steps up and 16 down, so a stopped wave keeps its place
    // and sinks from there without a jump.
    for (output.phase -= timing.cycles_per_sample; output.phase < 0; output.phase += (triangle.period + 1) * CYCLE) {
        triangle.step = (triangle.step + 1) & 0x1F;
        output.level += bit(triangle.step, 4) ? -512 : 512;
    }
}

Run begin_run(ApuNoise& noise, int limit) {
    count(noise.envelope, noise.length, 1);
    const int more = steady_samples(noise.envelope, noise.length, limit - 1);
    count(noise.envelope, noise.length, more);
    return {1 + more};
}

void move_wave(ApuNoise& noise, Timing timing) {
    average_steps(noise.output, noise.envelope, noise.period, timing, [&] {
        const u32 before = noise.shifter;
        // The 15 bits move down, and the lowest one combined with the tap comes in at the top:
        // 0x0001 with tap 1 becomes 0x4000. Zero would stay zero for good, so the register has to
        // start with a bit set.
        noise.shifter = before >> 1 | ((before ^ before >> noise.tap) & 1) << 14;
        return !bit(before, 0);
    });
}

void restart(ApuDmc& dmc) {
    dmc.irq_occurred = false;
    dmc.address = dmc.start_address;
    dmc.bits_left = dmc.length;
}

void finish(ApuDmc& dmc) {
    dmc.enabled = false;
    if (!dmc.irq_enabled) return;
    dmc.irq_occurred = true;
    // The flag is set even when there is no such CPU to interrupt.
    if (dmc.cpu >= get_cpu_count()) return;
    const CpuScope scope(dmc.cpu);
    n2a03_irq();
}

// No counter works by the frame here; `move_wave` watches for the end of the sample bit by bit.
Run begin_run(ApuDmc&, int limit) { return {limit}; }

void move_wave(ApuDmc& dmc, Timing timing) {
    if (dmc.bits_left == 0) return;
    for (dmc.output.phase -= timing.cycles_per_sample; dmc.output.phase < 0;) {
        dmc.output.phase += dmc.period * CYCLE;
        const int position = dmc.bits_left & 7;
        // Lengths are multiples of 8 bits, so a remainder of 0 marks the start of a byte.
        if (position == 0) {
            dmc.byte = cpunum_read_byte(dmc.cpu, dmc.address);
            // After 0xFFFF the address goes on at 0x8000.
            dmc.address = (dmc.address + 1) | 0x8000;
        }
        if (--dmc.bits_left == 0) {
            if (!dmc.loops) return finish(dmc);
            // `restart` leaves `byte` alone, so the bit at hand still counts below.
            restart(dmc);
        }
        // The counter stays within 0 to 127: from 125 up it takes no step upwards, and from 1 down
        // none downwards.
        const int change = bit(dmc.byte, 7 - position) ? (dmc.counter <= 124 ? 2 : 0) : (dmc.counter > 1 ? -2 : 0);
        dmc.counter += change;
        dmc.output.level += change * 256;
    }
}

bool is_playing(const auto& channel) { return channel.length.is_running(); }
bool is_playing(const ApuDmc& dmc) { return dmc.bits_left != 0; }

// Each kind of channel has its own weight in the mix.
int weighted(const ApuSquare& square) { return square.output.level; }
// Five quarters of the level, against three quarters for noise and samples: 1000 counts as 1250
// here and as 750 there.
int weighted(const ApuTriangle& triangle) { return triangle.output.level + (triangle.output.level >> 2); }
int weighted(const auto& noise_or_dmc) { return 3 * noise_or_dmc.output.level >> 2; }

} // namespace

template <typename Channel> int add_samples(Channel& stored, Timing timing, std::span<int> sums) {
    // A settled level lies between 0 and 127, where `decay` takes nothing off, so one number
    // serves the whole block. Negative levels climb until they reach 0.
    if (!is_playing(stored) && stored.output.has_settled()) return weighted(stored);
    Channel channel = stored; // a copy, which the compiler can keep in registers
    while (!sums.empty()) {
        const int limit = static_cast<int>(sums.size());
        // A run must have at least one sample and at most `limit`, or the loop would stall or
        // overrun the block.
        const Run run = is_playing(channel) ? begin_run(channel, limit) : Run{limit, false};
        for (int& sum : sums.first(run.samples)) {
            channel.output.decay();
            if (run.wave_moves) move_wave(channel, timing);
            sum += weighted(channel);
        }
        sums = sums.subspan(run.samples);
    }
    // Until this point `stored` is unchanged. Whatever `move_wave` calls must not write to the
    // same channel, as that would be overwritten here.
    stored = channel;
    return 0;
}

// The template is defined in this file, so other files can link just to the types instantiated
// here.
template int add_samples(ApuSquare&, Timing, std::span<int>);
template int add_samples(ApuTriangle&, Timing, std::span<int>);
template int add_samples(ApuNoise&, Timing, std::span<int>);
template int add_samples(ApuDmc&, Timing, std::span<int>);

void write(ApuSquare& square, int number, u8 data, Timing timing) {
    switch (number) {
    case 0:
        set_volume_control(square.envelope, square.length, data, timing);
        square.duty = duties[data >> 6];
        break;
    case 1:
        square.sweep_shift = bits(data, 0, 3);
        square.sweeps_down = bit(data, 3);
        // A field of 2 gives 3 * 735 = 2205, or a sweep step every frame and a half.
        square.sweep_delay = (bits(data, 4, 3) + 1) * timing.samples_per_frame;
        square.sweeps = bit(data, 7) && square.sweep_shift != 0;
        break;
    case 2: square.period = (square.period & ~0xFF) | data; break;
    case 3:
        // Data 0x08 after a low byte of 0xFD makes a period of 253, so a wave takes 16 * 254
        // cycles, about 440 Hz at the NTSC clock.
        square.period = make_word(data & 7, low_byte(square.period));
        square.envelope.steps = square.duty_step = 0;
        load(square.length, data, timing);
        break;
    }
}

void write(ApuTriangle& triangle, int number, u8 data, Timing timing) {
    constexpr int LATENCY_CYCLES = 228;
    switch (number) {
    case 0:
        triangle.length.held = bit(data, 7);
        // The count is in quarter frames: 8 at 735 samples a frame is 1470 samples.
        triangle.linear_reload = (data & 0x7F) * timing.samples_per_frame / 4;
        if (!triangle.is_counting && triangle.length.samples != 0) triangle.linear_count = triangle.linear_reload;
        break;
    case 2: set_low_byte(triangle.period, data); break;
    case 3:
        set_high_byte(triangle.period, data & 7);
        // At 40 whole cycles a sample this is 5 samples. The lower bound avoids dividing by 0 when
        // a sample is shorter than a cycle.
        triangle.latency = LATENCY_CYCLES / std::max(timing.cycles_per_sample / CYCLE, 1);
        triangle.is_counting = false;
        triangle.linear_count = triangle.linear_reload;
        load(triangle.length, data, timing);
        break;
    }
}

void write(ApuNoise& noise, int number, u8 data, Timing timing) {
    switch (number) {
    case 0: set_volume_control(noise.envelope, noise.length, data, timing); break;
    case 2:
        noise.period = noise_clocks[data & 0x0F];
        noise.tap = bit(data, 7) ? 6 : 1;
        break;
    case 3:
        noise.envelope.steps = 0;
        load(noise.length, data, timing);
        break;
    }
}

void write(ApuDmc& dmc, int number, u8 data) {
    switch (number) {
    case 0:
        dmc.period = dmc_clocks[data & 0x0F];
        dmc.loops = bit(data, 6);
        dmc.irq_enabled = bit(data, 7);
        // Turning the interrupt off also withdraws one that was flagged; turning it on raises
        // none.
        dmc.irq_occurred &= dmc.irq_enabled;
        break;
    case 1:
        // The level has decayed since the counter last moved, so it takes the difference: from 10
        // to 64 adds 54 * 256 = 13824.
        dmc.output.level += ((data & 0x7F) - dmc.counter) * 256;
        dmc.counter = data & 0x7F;
        break;
    case 2: dmc.start_address = 0xC000 + data * 64; break;
    // Counted in bits: data 1 means 17 bytes, or 136 bits. The new length and start address count
    // from the next `restart`.
    case 3: dmc.length = (data * 16 + 1) * 8; break;
    }
}

void enable(LengthCounter& length, bool on) {
    length.enabled = on;
    // Enabling does not bring the old length back; the channel needs a new one from its fourth
    // register.
    if (!on) length.samples = 0;
}

void enable(ApuTriangle& triangle, bool on) {
    enable(triangle.length, on);
    if (on) return;
    triangle.linear_count = triangle.latency = 0;
    triangle.is_counting = false;
}

void enable(ApuDmc& dmc, bool on) {
    dmc.enabled = on;
    dmc.irq_occurred = false;
    // Enabling a sample that is still playing lets it run on; one that has ended starts from the
    // beginning.
    if (!on)
        dmc.bits_left = 0;
    else if (dmc.bits_left == 0)
        restart(dmc);
}

} // namespace nes_apu
