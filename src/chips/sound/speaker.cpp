// The one-bit loudspeaker.
#include "chips/sound/speaker.h"

#include "core/machine.h"
#include "sound/streams.h"

#include <algorithm>

namespace {

constexpr s16 off_and_on[] = {0, 32767};

struct Speaker {
    int stream = NO_STREAM;
    int mixing_level = 0;
    std::span<const s16> levels = off_and_on;
    int index = 0;

    int nearest_index(int wanted) const { return std::clamp(wanted, 0, static_cast<int>(levels.size()) - 1); }
};

std::array<Speaker, MAX_SPEAKERS> speakers;

void generate(int which, std::span<s16> samples) {
    const Speaker& speaker = speakers[which];
    std::ranges::fill(samples, static_cast<s16>(speaker.levels[speaker.index] * speaker.mixing_level / 100));
}

} // namespace

bool speaker_sh_start(const SoundSlot& slot) {
    const auto& levels = sound_record<SpeakerInterface>(slot).mixing_levels;
    speakers = {};
    for (int i = 0; i < levels.size(); ++i) {
        speakers[i].mixing_level = levels[i];
        speakers[i].stream =
            stream_init(stream_name("Speaker", i, levels.size()), levels[i], Machine->sample_rate, i, generate);
    }
    return true;
}

// The documented call keeps the index as it was, which a shorter table may not have; here the index is brought within
// the new table, and an empty table, which has no level to give, is not taken.
void speaker_sh_init(int which, std::span<const s16> levels) {
    Speaker& speaker = speakers[which];
    if (!levels.empty()) speaker.levels = levels;
    speaker.index = speaker.nearest_index(speaker.index);
}

void speaker_level_w(int which, int index) {
    Speaker& speaker = speakers[which];
    index = speaker.nearest_index(index);
    if (index == speaker.index) return;
    stream_update(speaker.stream);
    speaker.index = index;
}
