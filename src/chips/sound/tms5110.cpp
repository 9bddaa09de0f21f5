// The TMS5110's pins and commands.
#include "chips/sound/tms5110.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/sound/interpolator.h"
#include "chips/sound/lpc_speech.h"
#include "core/machine.h"
#include "sound/streams.h"

namespace {

constexpr u8 COMMAND_MASK = 0x0E, COMMAND_STOP = 0x00, COMMAND_SPEAK = 0x0A;

constexpr u8 pitches[32] = {0,  17, 19, 21, 23, 25, 27, 29, 31, 33, 35,  37,  39,  41,  43,  47,
                            51, 54, 59, 63, 69, 73, 79, 85, 92, 99, 106, 115, 123, 133, 143, 154};

struct Tms5110Chip {
    bool (*next_bit)() = nullptr;
    int stream = NO_STREAM;
    Interpolator interpolator;
    lpc::Synthesizer synthesizer;
    u8 ctl = 0;
    bool pdc = false;
    bool speaking = false, talk_status = false;
} chip;

int take_bits(int count) {
    int value = 0;
    while (count-- > 0) value = value << 1 | chip.next_bit();
    return value;
}

void stop_speaking() { chip.speaking = chip.talk_status = false; }

void read_frame() {
    lpc::Synthesizer& synthesizer = chip.synthesizer;
    const lpc::Frame& old_frame = synthesizer.old_frame = synthesizer.new_frame;
    synthesizer.new_frame =
        old_frame.is_stop() ? lpc::Frame{} : lpc::read_frame({pitches, false, take_bits}, old_frame);
    if (synthesizer.new_frame.is_stop()) stop_speaking();
}

s16 next_sample() {
    // The chip would read the first frame and only then raise its talk status; were that frame a stop frame, which
    // clears the status as it is read, the status would stay raised over a chip that has stopped, and a program that
    // waits for it to fall would wait for ever. So the status is raised first, and the stop frame lowers it.
    if (chip.speaking && !chip.talk_status) {
        chip.next_bit(); // a dummy read
        chip.talk_status = true;
        read_frame();
    }
    if (!chip.speaking) return 0;
    if (chip.synthesizer.needs_frame()) {
        read_frame();
        chip.synthesizer.begin_frame();
    }
    return chip.synthesizer.next_sample();
}

void generate(int, std::span<s16> samples) { chip.interpolator.fill(samples, next_sample); }

} // namespace

bool tms5110_sh_start(const SoundSlot& slot) {
    const auto& record = sound_record<Tms5110Interface>(slot);
    if (!record.next_bit) {
        logerror("\n tms5110_sh_start():\n"
                 "  Missing _mandatory_ 'M0_callback' function pointer in the TMS5110 interface\n"
                 "  This function is used by TMS5110 to call for a single bits\n"
                 "  needed to generate the speech\n"
                 "  Aborting startup...\n");
        return false;
    }
    chip = {.next_bit = record.next_bit};
    tms5110_set_frequency(record.clock);
    chip.stream = stream_init("TMS5110", record.mixing_level, Machine->sample_rate, 0, generate);
    return true;
}

void tms5110_reset() {
    stop_speaking();
    chip.ctl = 0;
    chip.synthesizer = {};
}

void tms5110_set_frequency(int clock) {
    stream_update(chip.stream);
    chip.interpolator.set_rates(clock / lpc::CLOCKS_PER_SAMPLE, Machine->sample_rate);
}

void tms5110_CTL_w(Offset, u8 data) { chip.ctl = data & 0x0F; }

void tms5110_PDC_w(Offset, u8 data) {
    stream_update(chip.stream);
    const bool falls = chip.pdc && !bit(data, 0);
    chip.pdc = bit(data, 0);
    if (falls && (chip.ctl & COMMAND_MASK) == COMMAND_STOP) stop_speaking();
    if (falls && (chip.ctl & COMMAND_MASK) == COMMAND_SPEAK) chip.speaking = true;
}

u8 tms5110_status_r(Offset) {
    stream_update(chip.stream);
    return chip.talk_status;
}
