// The Astrocade's sound generator. It counts in whole output samples, so high tones are coarsely tuned.
#include "chips/sound/astrocade.h"

#include "base/bits.h"
#include "chips/sound/random_bytes.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "cpu/z80/z80.h"
#include "sound/streams.h"

#include <algorithm>

namespace {

enum Register { MASTER, TONE_A, TONE_B, TONE_C, VIBRATO, VOLUME_C, VOLUMES_A_B, NOISE_VOLUME, BLOCK_TRANSFER };

/// Changes sign after `size` + 1 samples.
struct Divider {
    int count = 0;
    int sign = 1;

    void tick(int size) {
        if (count++ < size) return;
        count = 0;
        sign = -sign;
    }
};

struct Tone {
    int frequency = 0, volume = 0;
    Divider divider;
};

struct AstrocadeChip {
    int stream = NO_STREAM;
    int clocks_per_sample = 1;

    u8 master = 0; ///< the register: the oscillator divides by one more, after vibrato or noise take their part
    std::array<Tone, 3> tones;

    int vibrato_depth = 0, vibrato_speed = 0;
    Divider vibrato;

    bool noise_modulates = false, noise_is_heard = false;
    u8 noise_volume = 0; ///< a mask when it modulates
    Divider noise;
    u8 noise_value = 0;
    RandomBytes random;
};

std::array<AstrocadeChip, MAX_ASTROCADE> chips;

/// The divider of the moment, from 1 to 256. The vibrato or the noise is taken from the register and the one added
/// after, so that a master of 255 goes on dividing by 256 under a vibrato of depth 0 rather than wrapping to 0 for
/// half its cycle, when every tone would change sign at every sample.
int modulated_master(AstrocadeChip& chip) {
    if (!chip.noise_modulates)
        return (chip.vibrato.sign < 0 ? (chip.master - chip.vibrato_depth) & 0xFF : chip.master) + 1;

    if (chip.noise.count == 0) chip.noise_value = chip.random.next();
    const int master = ((chip.master - (chip.noise_volume & chip.noise_value)) & 0xFF) + 1;
    chip.noise.tick(2 * master / chip.clocks_per_sample);
    return master;
}

void generate(int which, std::span<s16> samples) {
    AstrocadeChip& chip = chips[which];
    // The chip's manual runs the dividers at every sample; while nothing can be heard they stand still here, which
    // spares the work and leaves each tone only at another point of its own square wave when it is next heard.
    if (!chip.noise_is_heard && std::ranges::none_of(chip.tones, &Tone::volume)) {
        std::ranges::fill(samples, s16{0});
        return;
    }
    const int vibrato_size = 32768 * chip.vibrato_speed / chip.clocks_per_sample;
    for (s16& sample : samples) {
        const int master = modulated_master(chip);
        int level = chip.noise_is_heard && bit(chip.random.next(), 0) ? chip.noise_volume >> 4 : 0;
        for (Tone& tone : chip.tones) {
            level += tone.divider.sign * tone.volume;
            tone.divider.tick(master * tone.frequency / chip.clocks_per_sample);
        }
        chip.vibrato.tick(vibrato_size);
        sample = static_cast<s16>(level * 256);
    }
}

} // namespace

bool astrocade_sh_start(const SoundSlot& slot) {
    const auto& record = sound_record<AstrocadeInterface>(slot);
    const double frames_per_second = Machine->description->frame_rate;
    const int samples_per_frame = static_cast<int>(Machine->sample_rate / frames_per_second);
    const int samples_per_second = std::max(static_cast<int>(samples_per_frame * frames_per_second), 1);

    chips = {};
    // With the sound off the chips take no mixer channels; their writes only set the registers.
    if (Machine->sample_rate == 0) return true;
    // The clocks of a sample are those of the frame's whole number of samples, and the documented chip hands its frame
    // over at that rate. Here the stream runs at the machine's own, which is faster where the machine's rate is no
    // multiple of the frame rate (22050 Hz against 22020 at 60 frames), and raises the tones by as much: 2 cents.
    for (int i = 0; i < record.mixing_levels.size(); ++i) {
        chips[i].clocks_per_sample = std::max(record.clock / samples_per_second, 1);
        chips[i].stream = stream_init("", record.mixing_levels[i], Machine->sample_rate, i, generate);
    }
    return true;
}

void astrocade_sound_w(int which, Offset offset, u8 data) {
    AstrocadeChip& chip = chips[which];
    stream_update(chip.stream);

    if (offset == BLOCK_TRANSFER) offset = bits(activecpu_get_reg(Z80_BC), 8, 3);
    switch (offset) {
    case MASTER: chip.master = data; break;
    case TONE_A:
    case TONE_B:
    case TONE_C: chip.tones[offset - TONE_A].frequency = data + 1; break;
    case VIBRATO:
        chip.vibrato_depth = data & 0x3F;
        chip.vibrato_speed = 1 << (data >> 6);
        break;
    case VOLUME_C:
        chip.tones[2].volume = data & 0x0F;
        chip.noise_modulates = bit(data, 4);
        chip.noise_is_heard = bit(data, 5);
        break;
    case VOLUMES_A_B:
        chip.tones[0].volume = data & 0x0F;
        chip.tones[1].volume = data >> 4;
        break;
    case NOISE_VOLUME: chip.noise_volume = data; break;
    }
}
