// Votrax speech from phoneme samples.
#include "chips/sound/votrax.h"

#include "base/log.h"
#include "sound/mixer.h"
#include "sound/sample_set.h"

namespace {

// clang-format off
constexpr const char* phonemes[64] = {
    "EH3", "EH2", "EH1", "PA0", "DT",  "A1",  "A2",  "ZH",  "AH2", "I3",  "I2",  "I1",  "M",   "N",   "B",   "V",
    "CH",  "SH",  "Z",   "AW1", "NG",  "AH1", "OO1", "OO",  "L",   "K",   "J",   "H",   "G",   "F",   "D",   "S",
    "A",   "AY",  "Y1",  "UH3", "AH",  "P",   "O",   "I",   "U",   "Y",   "T",   "R",   "E",   "W",   "AE",  "AE1",
    "AW2", "UH2", "UH1", "UH",  "O2",  "O1",  "IU",  "U1",  "THV", "TH",  "ER",  "EH",  "E1",  "AW",  "PA1", "STOP",
};
// clang-format on

constexpr unsigned STOP = 0x3F;
constexpr int BASE_FREQUENCY = 8000, BASE_VOLUME = 230;

struct Votrax {
    SampleSet samples;
    int channel = -1;
} votrax;

} // namespace

void sh_votrax_start(int mixer_channel) { votrax = {readsamples(phonemes, "votrax"), mixer_channel}; }

void sh_votrax_stop() {
    // Stops the channel first, because clearing votrax forgets its number.
    mixer_stop_sample(votrax.channel);
    votrax = {};
}

void votrax_w(u8 data) {
    const unsigned code = data & 0x3F;
    const int intonation = data >> 6;
    logerror("Speech : %s at intonation %d\n", phonemes[code], intonation);

    if (code == STOP) mixer_stop_sample(votrax.channel);
    // A code without a recording leaves the previous phoneme sounding, except STOP, which has just
    // silenced it. The size test also covers an empty set, as there is before the start.
    if (code >= votrax.samples.size() || !votrax.samples[code]) return;
    // A higher intonation is louder and played faster, so its pitch rises too: 3 gives volume 230
    // + 2400 / 255 = 239 and a rate of 8000 + 768 = 8768.
    mixer_set_volume(votrax.channel, BASE_VOLUME + intonation * 800 / 255);
    play_sample(votrax.channel, *votrax.samples[code], BASE_FREQUENCY + intonation * 256, false);
}

bool votrax_status_r() { return mixer_is_sample_playing(votrax.channel); }
