// The Odyssey 2's sound: the chip shifts out the 24 bits of three registers at one of two rates, once or in a loop,
// at a volume of 16 steps.
#include "core/interrupts.h"
#include "core/machine.h"
#include "sound/streams.h"
#include "systems/odyssey2/odyssey2.h"

namespace odyssey2 {
namespace {

enum Register : Offset { CONTROL = 0xA0, SHIFT_HIGH = 0xA7, SHIFT_MIDDLE = 0xA8, SHIFT_LOW = 0xA9, SOUND = 0xAA };
constexpr u8 SOUND_INTERRUPT = 0x04;
constexpr u8 VOLUME = 0x0F, FAST = 0x20, LOOP = 0x40, SOUND_ON = 0x80;
/// Output samples to a shift, which follows the output's rate: about 1 kHz and 4 kHz at 44,100 Hz.
constexpr int SLOW_SAMPLES = 44, FAST_SAMPLES = 11;

/// The chip shifts a copy of the three registers, which it takes when one of them is written; so a pattern runs on
/// from one stretch of generated sound to the next, and one that does not loop falls silent after its 24 bits. Taking
/// the registers afresh at the start of every stretch would start the pattern again wherever the mixer happens to cut
/// the stream, and a pattern that does not loop would never end. A shift is due once the counter has reached the
/// period: one cut short by a change to the fast rate is due at once, where a counter that had to meet the new period
/// exactly would run on through all of its 16 bits first.
struct Sound {
    int stream = NO_STREAM;
    u16 counter = 0; ///< samples since the last shift
    u32 shifter = 0; ///< 24 bits, loaded whenever the program writes them
} sound;

void odyssey2_sh_update(int, std::span<s16> samples) {
    const u8 control = odyssey2_register(SOUND);
    if (!(control & SOUND_ON)) {
        std::ranges::fill(samples, s16{0});
        return;
    }
    u32 shifter = sound.shifter;
    const int period = control & FAST ? FAST_SAMPLES : SLOW_SAMPLES;
    const bool interrupts = odyssey2_register(CONTROL) & SOUND_INTERRUPT;
    for (s16& sample : samples) {
        const u32 out = shifter & 1;
        if (++sound.counter >= period) {
            sound.counter = 0;
            shifter = shifter >> 1 | (control & LOOP ? out << 23 : 0);
            if (interrupts) cpu_set_irq_line(0, 0, HOLD_LINE);
        }
        sample = s16((control & VOLUME) * out * 1024);
    }
    sound.shifter = shifter;
}

} // namespace

bool odyssey2_sh_start(const SoundSlot&) {
    sound = {};
    if (Machine->sample_rate != 0)
        sound.stream = stream_init("Odyssey2", 50, Machine->sample_rate, 0, odyssey2_sh_update);
    return true;
}

void odyssey2_sound_w(Offset offset, u8 data, u8& reg) {
    stream_update(sound.stream);
    reg = data;
    if (offset != SOUND)
        sound.shifter =
            odyssey2_register(SHIFT_HIGH) << 16 | odyssey2_register(SHIFT_MIDDLE) << 8 | odyssey2_register(SHIFT_LOW);
}

} // namespace odyssey2
