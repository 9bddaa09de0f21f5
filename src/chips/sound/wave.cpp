// Cassette audio.
#include "chips/sound/wave.h"

#include "core/machine.h"
#include "media/cassette.h"
#include "sound/streams.h"

#include <algorithm>

namespace {

// Gives each cassette deck a stream whose generator fetches the sound at the tape's current
// position, or silence when the deck is not playing.
constexpr MixerLevel DEFAULT_LEVEL = 25;
constexpr CassetteState MODE_AND_SWITCHES = CASSETTE_MODE_MASK | CASSETTE_MOTOR_DISABLED | CASSETTE_SPEAKER_MUTED;

void generate(int which, std::span<s16> samples) {
    // Written first so that the early return below leaves silence.
    std::ranges::fill(samples, s16{0});
    ImageSlot& deck = cassette_slot(which);
    const CassetteImage* tape = cassette_get_image(deck);
    // The switch bits take part in the comparison, so a disabled motor or a muted speaker silences
    // a deck in play mode too.
    if (!tape || (cassette_get_state(deck) & MODE_AND_SWITCHES) != CASSETTE_PLAY) return;
    const double seconds = static_cast<double>(samples.size()) / Machine->sample_rate;
    cassette_get_samples(*tape, 0, cassette_get_position(deck), seconds, samples);
}

} // namespace

bool wave_sh_start(const SoundSlot& slot) {
    const auto* record = slot.interface.as<WaveInterface>();
    const int decks = device_count(DEVICE_CASSETTE);
    for (int i = 0; i < decks; ++i) {
        const MixerLevel level = record && i < record->mixing_levels.size() ? record->mixing_levels[i] : DEFAULT_LEVEL;
        stream_init(stream_name("Cassette", i, decks), level, Machine->sample_rate, i, generate);
    }
    return true;
}
