// The TMS5220's commands, FIFO and status.
#include "chips/sound/tms5220.h"

#include "base/bits.h"
#include "base/tables.h"
#include "chips/sound/interpolator.h"
#include "chips/sound/lpc_speech.h"
#include "core/machine.h"
#include "sound/streams.h"

#include <cmath>
#include <utility>

namespace {

// Speaks by pulling samples: the stream calls generate, the interpolator calls next_sample, and
// that reads a frame through take_bits whenever the synthesizer needs one. The bits come from the
// speech ROM callbacks after Speak, or from the FIFO after Speak External, when writes to the data
// port become speech data instead of commands. Commands, status reads and the generator share
// chip, so the port functions bring the stream up to date before they look at it. A reset replaces
// chip but leaves setup and variant.
enum Command { READ_BYTE = 1, READ_AND_BRANCH = 3, LOAD_ADDRESS, SPEAK, SPEAK_EXTERNAL, RESET };

/// Above index 28 these are evenly spaced in pitch, which is only close to the chip's own table.
const auto pitches = tabulate<u8, 64>([](int index) -> long {
    // The two branches meet at index 28, where both give 43; index 63 gives 160, the top of the
    // curve.
    if (index <= 28) return index == 0 ? 0 : 15 + index;
    return std::lround(43 * std::pow(160.0 / 43, (index - 28) / 35.0));
});

struct Fifo {
    static constexpr int SIZE = 16;

    std::array<u8, SIZE> bytes{};
    int head = 0, count = 0;
    int bits_taken = 0; ///< of the first byte, from its low end

    int bits_left() const { return 8 * count - bits_taken; }
    bool is_low() const { return count <= SIZE / 2; }

    void push(u8 byte) { bytes[(head + count++) % SIZE] = byte; }

    u8 pop() {
        const u8 byte = bytes[head];
        head = (head + 1) % SIZE;
        --count;
        bits_taken = 0;
        return byte;
    }

    bool take_bit() {
        const bool value = bit(bytes[head], bits_taken);
        if (++bits_taken == 8) pop();
        return value;
    }
};

/// All that a reset clears.
struct Tms5220Chip {
    Fifo fifo;
    lpc::Synthesizer synthesizer;
    bool speaking = false, speak_external = false, talk_status = false;
    bool first_frame = false, last_frame = false;
    bool buffer_low = true, buffer_empty = true;
    bool ran_out = false; ///< of data, within the frame being read
    bool irq = false;
    bool dummy_read_pending = true;
    bool byte_is_waiting = false;
} chip;

struct Tms5220Setup {
    Tms5220Interface wiring;
    int stream = NO_STREAM;
    Interpolator interpolator;
    u8 data_register = 0;
} setup;

int variant = 0;

void drive_irq(bool asserted) {
    const bool changed = asserted != chip.irq;
    chip.irq = asserted;
    if (changed && setup.wiring.irq) setup.wiring.irq(asserted);
}

// Interrupts on the change to low, not on the state: going from 9 bytes to 8 raises the line,
// going from 8 to 7 does not.
void note_fifo_level() {
    const bool was_low = chip.buffer_low;
    chip.buffer_low = chip.fifo.is_low();
    if (chip.buffer_low && !was_low) drive_irq(true);
}

int take_bits(int count) {
    if (!chip.speak_external) return setup.wiring.read ? setup.wiring.read(count) : 0;
    // All or nothing: with 3 bits left, a request for 5 takes none and gives 0. The flag then
    // stays set, so later requests within the frame give 0 as well, until read_frame clears it.
    chip.ran_out |= count > chip.fifo.bits_left();
    int value = 0;
    while (!chip.ran_out && count-- > 0) value = value << 1 | chip.fifo.take_bit();
    return value;
}

void stop_taking_data() {
    chip.fifo = {};
    chip.speaking = chip.speak_external = false;
}

/// False when the data runs out, which ends the speech at once.
bool read_frame() {
    lpc::Synthesizer& synthesizer = chip.synthesizer;
    if (!chip.first_frame) synthesizer.old_frame = synthesizer.new_frame;
    // The stop code was read one frame earlier. Now that it is the old frame there is nothing more
    // to fetch, and next_sample goes on to end the utterance.
    if (!chip.first_frame && synthesizer.old_frame.is_stop()) {
        synthesizer.new_frame = {};
        chip.buffer_empty = true;
        return true;
    }

    chip.ran_out = false;
    synthesizer.new_frame = lpc::read_frame({pitches, variant == 1, take_bits}, synthesizer.old_frame);
    if (chip.ran_out) {
        stop_taking_data();
        chip.buffer_empty = true;
        chip.last_frame = chip.talk_status = chip.byte_is_waiting = false;
        drive_irq(true);
        return false;
    }
    if (synthesizer.new_frame.is_stop()) {
        // Drops whatever follows the stop code in the FIFO. last_frame then keeps is_talking true
        // through the fade, although speaking is already false.
        stop_taking_data();
        chip.last_frame = true;
    }
    // Starts the first frame from its own values, not from those that the previous utterance left
    // in old_frame.
    if (chip.first_frame) synthesizer.old_frame = synthesizer.new_frame;
    chip.first_frame = false;
    note_fifo_level();
    return true;
}

/// The frame before a stop code has faded out. Another Speak may have come meanwhile.
void end_utterance() {
    lpc::Synthesizer& synthesizer = chip.synthesizer;
    synthesizer.current.energy = synthesizer.target.energy = synthesizer.pitch_count = 0;
    chip.last_frame = false;
    chip.first_frame = chip.talk_status = chip.speaking;
    if (!chip.speaking) drive_irq(true);
}

/// Speech from the FIFO begins once that is more than half full.
bool is_talking() {
    if (!chip.speaking && !chip.last_frame) return false;
    if (!chip.talk_status && chip.speak_external && !chip.fifo.is_low()) {
        chip.talk_status = chip.first_frame = true;
        chip.buffer_empty = false;
    }
    return chip.talk_status;
}

s16 next_sample() {
    lpc::Synthesizer& synthesizer = chip.synthesizer;
    // Can go round twice within one sample: when end_utterance finds a new Speak waiting, its
    // first frame is read at once, with no silent sample between.
    while (is_talking()) {
        if (!synthesizer.needs_frame()) return synthesizer.next_sample();
        if (!read_frame()) break;
        synthesizer.begin_frame();
        if (!synthesizer.current.is_stop()) return synthesizer.next_sample();
        end_utterance();
    }
    synthesizer.skip_sample();
    return 0;
}

void generate(int, std::span<s16> samples) {
    is_talking(); // a poll between two samples must see the speech begin
    setup.interpolator.fill(samples, next_sample);
}

void do_pending_dummy_read() {
    if (chip.dummy_read_pending && setup.wiring.read) setup.wiring.read(1);
    chip.dummy_read_pending = false;
}

void run_command(u8 command) {
    const Tms5220Interface& rom = setup.wiring;
    // The command is in bits 4-6: 0x50 gives 5, Speak, and 0x60 gives 6, Speak External. Codes 0
    // and 2 have no case and do nothing.
    switch (bits(command, 4, 3)) {
    case READ_BYTE:
        do_pending_dummy_read();
        if (rom.read) setup.data_register = static_cast<u8>(rom.read(8));
        chip.byte_is_waiting = true;
        break;
    case READ_AND_BRANCH:
        chip.byte_is_waiting = false;
        if (rom.read_and_branch) rom.read_and_branch();
        break;
    case LOAD_ADDRESS:
        if (rom.load_address) rom.load_address(command & 0x0F);
        chip.dummy_read_pending = true;
        break;
    case SPEAK:
        do_pending_dummy_read();
        chip.speaking = chip.talk_status = true;
        // While an utterance fades, end_utterance marks the first frame instead. Marked here, it
        // would make read_frame skip the test for the old stop frame and fetch new data too early.
        chip.first_frame |= !chip.last_frame;
        break;
    case SPEAK_EXTERNAL:
        chip.speaking = chip.speak_external = true;
        chip.byte_is_waiting = chip.talk_status = false;
        if (!std::exchange(chip.buffer_empty, true)) drive_irq(true);
        break;
    case RESET:
        do_pending_dummy_read();
        tms5220_reset();
        break;
    }
}

void catch_up_for_poll() { stream_update(setup.stream, -1); }

} // namespace

bool tms5220_sh_start(const SoundSlot& slot) {
    chip = {};
    setup = {.wiring = sound_record<Tms5220Interface>(slot)};
    tms5220_set_frequency(setup.wiring.clock);
    setup.stream = stream_init("TMS5220", setup.wiring.mixing_level, Machine->sample_rate, 0, generate);
    return true;
}

void tms5220_sh_stop() {
    setup = {};
    variant = 0;
}

void tms5220_reset() {
    chip = {};
    // chip.irq is already false here, so drive_irq would see no change and leave the machine's
    // line raised.
    if (setup.wiring.irq) setup.wiring.irq(false);
    if (setup.wiring.load_address) setup.wiring.load_address(0);
}

void tms5220_set_frequency(int clock) {
    stream_update(setup.stream);
    setup.interpolator.set_rates(clock / lpc::CLOCKS_PER_SAMPLE, Machine->sample_rate);
}

void tms5220_set_variant(int number) { variant = number; }

// Outside Speak External the FIFO is always empty, so a command runs as soon as it is written.
void tms5220_data_w(Offset, u8 data) {
    stream_update(setup.stream);
    if (!chip.speak_external) {
        run_command(data);
    } else if (chip.fifo.count < Fifo::SIZE) {
        chip.fifo.push(data);
        chip.buffer_empty = false;
    }
    note_fifo_level();
}

u8 tms5220_status_r(Offset) {
    catch_up_for_poll();
    // A byte from Read Byte is handed over once, and that read leaves the interrupt alone. The
    // next read gives the status and lowers the line.
    if (std::exchange(chip.byte_is_waiting, false)) return setup.data_register;
    drive_irq(false);
    return chip.talk_status << 7 | chip.buffer_low << 6 | chip.buffer_empty << 5;
}

bool tms5220_ready_r() {
    catch_up_for_poll();
    return chip.fifo.count < Fifo::SIZE - 1;
}

bool tms5220_int_r() {
    catch_up_for_poll();
    return chip.irq;
}

// Room is made when the next frame is read, unless that is a silent one that ends within the first byte.
double tms5220_time_to_ready() {
    if (tms5220_ready_r()) return 0;
    const Fifo& fifo = chip.fifo;
    int samples = lpc::SAMPLES_PER_FRAME + 1 - chip.synthesizer.sample_count;
    // Four zero bits are a whole silent frame. Starting below bit 4 they leave the byte in the
    // FIFO, so no place comes free and another frame must pass; starting at bit 4 they would use
    // the byte up.
    if (fifo.bits_taken < 4 && bits(fifo.bytes[fifo.head], fifo.bits_taken, 4) == 0) samples += lpc::SAMPLES_PER_FRAME;
    return static_cast<double>(samples) * lpc::CLOCKS_PER_SAMPLE / setup.wiring.clock;
}
