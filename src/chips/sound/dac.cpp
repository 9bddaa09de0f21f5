// Digital-to-analogue converters.
#include "chips/sound/dac.h"

#include "base/text.h"
#include "core/machine.h"
#include "sound/streams.h"

#include <algorithm>

namespace {

struct Dac {
    int stream = NO_STREAM;
    s16 level = 0;
};

std::array<Dac, MAX_DACS> dacs;

void generate(int which, std::span<s16> samples) { std::ranges::fill(samples, s16{dacs[which].level}); }

// Each caller's level fits 16 signed bits, so the cast loses nothing.
void set_level(int which, int level) {
    Dac& dac = dacs[which];
    if (level == dac.level) return;
    // Samples up to now need the old level, so this comes before the assignment.
    stream_update(dac.stream);
    dac.level = static_cast<s16>(level);
}

} // namespace

bool DAC_sh_start(const SoundSlot& slot) {
    const auto& levels = sound_record<DacInterface>(slot).mixing_levels;
    dacs = {};
    for (int i = 0; i < levels.size(); ++i)
        dacs[i].stream = stream_init(strprintf("DAC #%d", i), levels[i], Machine->sample_rate, i, generate);
    return true;
}

// Repeating the byte in both halves turns 0xFF into 0xFFFF, which halves to 32767; a plain shift
// by 8 would stop at 32640.
void DAC_data_w(int which, u8 value) { DAC_data_16_w(which, value * 0x101); }
void DAC_signed_data_w(int which, u8 value) { DAC_signed_data_16_w(which, value * 0x101); }
void DAC_data_16_w(int which, u16 value) { set_level(which, value >> 1); }
// 0 becomes -32768, 0x8000 becomes 0 and 0xFFFF becomes 32767.
void DAC_signed_data_16_w(int which, u16 value) { set_level(which, value - 0x8000); }
