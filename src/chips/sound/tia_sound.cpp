// The TIA's sound: each channel divides the audio clock, gates the result and shapes it into a tone or noise.
#include "chips/sound/tia_sound.h"

#include "base/bits.h"
#include "chips/sound/polynomial.h"
#include "core/machine.h"
#include "sound/streams.h"

#include <algorithm>

namespace {

enum Register { AUDC0 = 0x15, AUDC1, AUDF0, AUDF1, AUDV0, AUDV1 };

// AUDC
constexpr u8 GATE_IS_POLYNOMIAL = 0x01, GATED = 0x02, PURE_TONE = 0x04, LONG_NOISE = 0x08;
constexpr u8 DIVIDE_BY_THREE = PURE_TONE | LONG_NOISE;

constexpr int ONE = 256; // the resampler counts in 8.8 fixed point
constexpr auto polynomial_9 = make_polynomial<9>(2, 7, 0x80);

struct TiaChannel {
    u8 control = 0, frequency = 0;
    int volume = 0, output = 0;
    int divisor = 0, count = 0; ///< 0 while stopped
    u32 position_4 = 0, position_5 = 0, position_9 = 0;
};

struct TiaSound {
    int stream = NO_STREAM;
    int gain = 0;
    std::array<TiaChannel, 2> channels;
    bool upsampling = false;
    int step = ONE, countdown = ONE; ///< of the faster clock, for each period of the slower
} tia;

bool step_polynomial(const auto& states, u32& position) {
    if (++position == states.size()) position = 0;
    return bit(states[position], 0);
}

void shape_output(TiaChannel& channel) {
    const bool noise_5 = step_polynomial(polynomial_5, channel.position_5);
    const bool divide_by_31 = channel.position_5 == 1 || channel.position_5 == 19;
    if (channel.control & GATED && !(channel.control & GATE_IS_POLYNOMIAL ? noise_5 : divide_by_31)) return;

    bool high = noise_5;
    if (channel.control & PURE_TONE)
        high = channel.output == 0;
    else if (channel.control == LONG_NOISE)
        high = step_polynomial(polynomial_9, channel.position_9);
    else if (!(channel.control & LONG_NOISE))
        high = step_polynomial(polynomial_4, channel.position_4);
    channel.output = high ? channel.volume : 0;
}

void tick() {
    for (TiaChannel& channel : tia.channels) {
        if (channel.count == 0 || --channel.count != 0) continue;
        channel.count = channel.divisor;
        shape_output(channel);
    }
}

/// Counts a period of the faster clock; true when that ends one of the slower.
bool count_down() {
    tia.countdown -= ONE;
    if (tia.countdown >= ONE) return false;
    tia.countdown += tia.step;
    return true;
}

/// Two channels at full volume make 30720 at unity gain. The documented sum is stored as it is, which a larger gain
/// would wrap to the other sign; here it stops at the largest sample.
s16 output() { return static_cast<s16>(std::min(tia.channels[0].output + tia.channels[1].output, 32767)); }

void tia_process(int, std::span<s16> samples) {
    // The documented loop goes on counting the clock against the rate while both dividers are stopped; here the count
    // stands with them, so a tone that starts later begins within a tick of where that count would have put it.
    if (tia.channels[0].count == 0 && tia.channels[1].count == 0) {
        std::ranges::fill(samples, output());
    } else if (tia.upsampling) {
        // A tick's samples that the buffer cut short are finished at the start of the next call, rather than dropped
        // for a new tick: otherwise every register write, which brings the stream up to date, would add a tick, and a
        // tone's pitch would rise with the number of writes in a frame.
        for (s16& sample : samples) {
            sample = output();
            if (count_down()) tick();
        }
    } else {
        for (s16& sample : samples) {
            do tick();
            while (!count_down());
            sample = output();
        }
    }
}

/// A count under way runs out before the new divisor applies.
void update_divisor(TiaChannel& channel) {
    if (channel.control == 0) {
        channel.divisor = channel.count = 0;
        channel.output = channel.volume;
        return;
    }
    channel.divisor = (channel.frequency + 1) * ((channel.control & DIVIDE_BY_THREE) == DIVIDE_BY_THREE ? 3 : 1);
    if (channel.count == 0) channel.count = channel.divisor;
}

} // namespace

bool tia_sh_start(const SoundSlot& slot) {
    const auto& record = sound_record<TiaInterface>(slot);
    const int rate = Machine->sample_rate;
    tia = {};
    // With the sound off the chip takes no mixer channel; its writes only set the registers.
    if (rate == 0) return true;
    tia.gain = record.gain;
    // The documented steps take the clock and the rate as 16-bit numbers, which would give a rate above 65535 Hz
    // another pitch; here both are taken whole.
    tia.upsampling = rate > record.clock;
    tia.step = tia.countdown = std::max(rate, record.clock) * ONE / std::max(std::min(rate, record.clock), 1);
    tia.stream = stream_init("TIA", record.mixing_level, rate, 0, tia_process);
    return true;
}

void tia_sound_w(Offset offset, u8 data) {
    if (offset < AUDC0 || offset > AUDV1) return;
    stream_update(tia.stream);

    TiaChannel& channel = tia.channels[(offset - AUDC0) % 2];
    if (offset <= AUDC1)
        channel.control = data & 0x0F;
    else if (offset <= AUDF1)
        channel.frequency = data & 0x1F;
    else
        channel.volume = (data & 0x0F) * 1024 * tia.gain / 16;
    update_divisor(channel);
}
