// The Arcadia's tone: a square wave of about 7,874 / (pitch + 1) Hz at one of 16 volumes, silent at pitch 0.
#include "core/machine.h"
#include "sound/streams.h"
#include "systems/arcadia/machine.h"

namespace arcadia {
namespace {

// Makes the square wave from two registers: arcadia_soundport_w stores them and derives the
// period, and the stream's callback steps through that period to fill the samples.
constexpr int BASE_HZ = 7874, VOLUME_STEP = 767;
enum SoundRegister { PITCH = 1, CONTROL = 2 };

struct Tone {
    int stream = NO_STREAM;
    std::array<u8, 3> reg{};
    int period = 0; ///< in output samples
    int position = 0;
} tone;

void arcadia_stream_callback(int, std::span<s16> samples) {
    const s16 level = s16((tone.reg[CONTROL] & 0x0F) * VOLUME_STEP);
    for (s16& sample : samples) {
        sample = tone.reg[PITCH] != 0 && tone.position <= tone.period / 2 ? level : 0;
        if (++tone.position > tone.period) tone.position = 0;
    }
}

} // namespace

bool arcadia_custom_start(const SoundSlot&) {
    tone = {};
    if (Machine->sample_rate != 0)
        tone.stream = stream_init("Arcadia", 50, Machine->sample_rate, 0, arcadia_stream_callback);
    return true;
}

void arcadia_soundport_w(int reg, u8 data) {
    // Samples up to this moment are made with the old values, so the stream is updated before they
    // change.
    stream_update(tone.stream);
    tone.reg[std::size_t(reg) % tone.reg.size()] = data;
    if (reg == PITCH) {
        tone.position = 0;
        // Pitch 99 at 44,100 samples a second gives 100 * 44100 / 7874 = 560.
        tone.period = (data + 1) * Machine->sample_rate / BASE_HZ;
    }
}

} // namespace arcadia
