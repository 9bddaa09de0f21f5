// The Supervision's two square-wave tone channels, each of which may sound left, right or on both sides.
#include "base/log.h"
#include "core/machine.h"
#include "core/timer.h"
#include "sound/streams.h"
#include "systems/svision/machine.h"

#include <algorithm>

namespace svision {
namespace {

enum ToneRegister { PERIOD_LOW, PERIOD_HIGH, CONTROL };
constexpr u8 VOLUME = 0x0F, RIGHT = 0x20, LEFT = 0x40, SIDES = LEFT | RIGHT;

struct Channel {
    std::array<u8, 4> reg{};
    int position = 0;
    int period = 0; ///< in output samples
};

struct Sound {
    std::array<Channel, 2> channels{};
    int stream = NO_STREAM;
} sound;

/// A channel is high for the first half of its period, and one of period 0 stays high. It is added to the samples a
/// half of its period at a time.
void svision_sound_update(int, StreamOutputs outputs) {
    const std::span<s16> left = outputs[0], right = outputs[1];
    std::ranges::fill(left, 0);
    std::ranges::fill(right, 0);
    for (Channel& channel : sound.channels) {
        const u8 control = channel.reg[CONTROL];
        const s16 level = s16((control & VOLUME) * 256);
        const s16 left_level = control & LEFT ? level : 0, right_level = control & RIGHT ? level : 0;
        const bool running = control & SIDES;
        const int half = channel.period / 2;
        int position = channel.position;
        for (std::size_t i = 0; i < left.size();) {
            const bool high = position <= half;
            std::size_t run = left.size() - i;
            // Up to the position that ends the half, where a running channel turns over or goes back to the start; a
            // position past the period goes back after one sample.
            if (running && channel.period > 0)
                run = std::min<std::size_t>(run, std::max(1, (high ? half + 1 : channel.period) - position));
            if (high) {
                for (std::size_t k = i; k < i + run; ++k) {
                    left[k] = s16(left[k] + left_level);
                    right[k] = s16(right[k] + right_level);
                }
            }
            i += run;
            if (running && (position += int(run)) >= channel.period) position = 0;
        }
        channel.position = position;
    }
}

} // namespace

bool svision_custom_start(const SoundSlot&) {
    sound = {};
    if (Machine->sample_rate == 0) return true;
    sound.stream = stream_init_multi(
        {{"supervision", mixer_level(50, MIXER_PAN_LEFT)}, {"supervision", mixer_level(50, MIXER_PAN_RIGHT)}},
        Machine->sample_rate, 0, svision_sound_update);
    return true;
}

void svision_custom_update() {}

/// Register 0 counts the period in steps of 64 processor cycles of 0.25 us. Register 1 is kept, but does not enter it.
void svision_soundport_w(int which, int reg, u8 data) {
    stream_update(sound.stream);
    logerror("%.6f channel %d write %d %02x\n", timer_get_time(), which, reg, data);
    Channel& channel = sound.channels[which & 1];
    channel.reg[reg & 3] = data;
    if (reg == PERIOD_LOW || reg == PERIOD_HIGH) {
        const u8 size = channel.reg[PERIOD_LOW];
        channel.period = size == 0 ? 0 : int(double(size) * Machine->sample_rate * 64 * 2.5e-7);
        channel.position = 0;
    }
}

} // namespace svision
