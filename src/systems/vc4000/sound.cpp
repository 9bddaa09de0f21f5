// The VC 4000's tone: a square wave of about 7,874 / (pitch + 1) Hz, silent at pitch 0.
#include "core/machine.h"
#include "sound/streams.h"
#include "systems/vc4000/machine.h"

namespace vc4000 {
namespace {

constexpr int BASE_HZ = 7874;

struct Tone {
    int stream = NO_STREAM;
    u8 pitch = 0;
    int period = 0; ///< in output samples
    int position = 0;
} tone;

void vc4000_stream_callback(int, std::span<s16> samples) {
    for (s16& sample : samples) {
        sample = tone.pitch != 0 && tone.position <= tone.period / 2 ? 32767 : 0;
        if (++tone.position > tone.period) tone.position = 0;
    }
}

} // namespace

bool vc4000_custom_start(const SoundSlot&) {
    tone = {};
    if (Machine->sample_rate != 0)
        tone.stream = stream_init("VC4000", 50, Machine->sample_rate, 0, vc4000_stream_callback);
    return true;
}

void vc4000_soundport_w(int offset, u8 data) {
    stream_update(tone.stream);
    tone.pitch = data;
    if (offset == 0) {
        tone.position = 0;
        tone.period = (data + 1) * Machine->sample_rate / BASE_HZ;
    }
}

} // namespace vc4000
