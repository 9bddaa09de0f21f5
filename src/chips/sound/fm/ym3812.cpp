// The YM3812's registers, timers and status.
#include "chips/sound/fm/ym3812.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "chips/sound/fm/opl.h"
#include "core/timer.h"
#include "sound/streams.h"

#include <utility>

namespace {

using namespace fm;

// From CHARACTER on, each value is the base of a range, with the operator or channel in the low
// bits. write_register compares against these bases, so their ascending order matters.
enum Register {
    TEST = 0x01,
    TIMER_1 = 0x02,
    TIMER_2 = 0x03,
    TIMER_CONTROL = 0x04,
    MODE = 0x08,
    CHARACTER = 0x20,
    LEVEL = 0x40,
    ATTACK_DECAY = 0x60,
    SUSTAIN_RELEASE = 0x80,
    FREQUENCY = 0xA0,
    RHYTHM = 0xBD,
    CONNECTION = 0xC0,
    WAVEFORM = 0xE0,
};
enum ModeBit { NOTE_SELECT = 6, SPEECH_MODE };

constexpr u8 STATUS_IRQ = 0x80, STATUS_ALWAYS_SET = 0x06;
// Indexed by timer. The same bits stand for a timer in the status and in the mask part of
// TIMER_CONTROL.
constexpr u8 timer_flags[2] = {0x40, 0x20};
constexpr int samples_per_count[2] = {4, 16};

/// What a reset clears.
struct Controls {
    OplEngine engine;
    bool waveforms_enabled = false;
    u8 mode = 0;
    // A timer counts up from its value and expires after 256 minus that many counts.
    std::array<u8, 2> timer_values{};
    // The start bits last written, which tell a new start from a repeated one.
    std::array<bool, 2> running{};
};

// Whatever is outside `controls` outlives the assignment in YM3812ResetChip, so the streams and
// timers are allocated once, at the start.
struct OplChip {
    Ym3812Wiring wiring;
    int stream = NO_STREAM;
    std::array<Timer, 2> timers;
    u8 address = 0;
    // A flag is raised even while masked. The mask is kept inverted: a set bit lets its flag
    // through to the status and the interrupt.
    u8 flags = 0, flag_mask = 0;
    bool irq = false;
    Controls controls;
};

struct {
    std::array<OplChip, MAX_YM3812> chips;
    int count = 0;
    int clock = 0, sample_rate = 0;
} table;

// Must follow every change to the flags or their mask. The callback hears only changes of level,
// and the new level is stored first, so a status read from inside it is already right.
void update_irq(OplChip& chip) {
    const bool active = (chip.flags & chip.flag_mask) != 0;
    if (active == chip.irq) return;
    chip.irq = active;
    if (chip.wiring.irq) chip.wiring.irq(active);
}

// A value of 0 gives the longest period, 256 counts, or 1024 samples for timer 0; 0xFF gives one
// count, or 4 samples. The parameter packs chip and timer, so chip 1's timer 0 passes 2, which
// timer_expired splits again.
void arm_timer(int which, int timer) {
    const OplChip& chip = table.chips[which];
    const int clocks = (256 - chip.controls.timer_values[timer]) * samples_per_count[timer] * OPL_CLOCK_DIVIDER;
    timer_adjust(chip.timers[timer], clocks * time_in_hz(table.clock), 2 * which + timer);
}

// Each expiry arms the timer again from its present value, which is how a value written while it
// runs takes hold.
void timer_expired(int parameter) {
    const int which = parameter / 2, timer = parameter % 2;
    OplChip& chip = table.chips[which];
    arm_timer(which, timer);
    chip.flags |= timer_flags[timer];
    update_irq(chip);
    if (timer != 0 || !bit(chip.controls.mode, SPEECH_MODE)) return;

    // The samples up to this moment must be made before the keys change.
    stream_update(chip.stream);
    OplEngine& engine = chip.controls.engine;
    for (OplChannel& channel : engine.channels)
        for (const bool on : {true, false}) engine.set_key(channel, KEY_TIMER, on);
}

void write_timer_control(int which, u8 value) {
    OplChip& chip = table.chips[which];
    // With bit 7 set the other bits are ignored, so the mask and the running timers stay as they
    // were.
    if (bit(value, 7)) {
        chip.flags = 0;
        return update_irq(chip);
    }
    // A set mask bit clears its flag as well as barring it. Writing 0x21 drops flag 0x20, lets
    // only 0x40 through and starts timer 0.
    chip.flags &= ~value;
    chip.flag_mask = ~value;
    update_irq(chip);

    for (const int timer : {1, 0}) {
        // Only a change from 0 to 1 starts a timer; writing a 1 again leaves its current period
        // undisturbed.
        const bool was_running = std::exchange(chip.controls.running[timer], bit(value, timer));
        if (!bit(value, timer))
            timer_enable(chip.timers[timer], false);
        else if (!was_running)
            arm_timer(which, timer);
    }
}

void write_control(int which, int number, u8 value) {
    Controls& controls = table.chips[which].controls;
    switch (number) {
    case TEST: controls.waveforms_enabled = bit(value, 5); break;
    case TIMER_1:
    case TIMER_2: controls.timer_values[number - TIMER_1] = value; break;
    case TIMER_CONTROL: write_timer_control(which, value); break;
    case MODE: controls.mode = value; break;
    default: logerror("YM3812: write to unknown register: %02x\n", number);
    }
}

/// Each eight addresses hold three modulators, their three carriers and a gap.
void write_operator(Controls& controls, int number, u8 value) {
    // Register 0x4B has group 1 and place 3, which is channel 3's second operator, its carrier.
    const int group = bits(number, 3, 2), place = number & 7;
    if (group == 3 || place >= 6) return;
    OplOperator& op = controls.engine.channels[3 * group + place % 3].operators[place / 3];
    switch (number & 0xE0) {
    case CHARACTER: op.character = value; break;
    case LEVEL: op.set_scaled_level(value); break;
    case ATTACK_DECAY: op.attack_decay = value; break;
    case SUSTAIN_RELEASE: op.sustain_release = value; break;
    case WAVEFORM:
        // A write while waveforms are disabled is lost, not held until they are enabled.
        if (controls.waveforms_enabled) op.waveform = static_cast<Waveform>(value & 3);
    }
}

void write_channel(Controls& controls, int number, u8 value) {
    if ((number & 0x0F) >= OPL_CHANNELS) return;
    OplChannel& channel = controls.engine.channels[number & 0x0F];
    // Taken as the pitch is written, so a change of MODE alone does not touch a channel's pitch.
    const bool note_select = bit(controls.mode, NOTE_SELECT);
    if (number >= CONNECTION) {
        controls.engine.set_feedback(channel, bits(value, 1, 3));
        channel.additive = bit(value, 0);
    } else if (bit(number, 4)) {
        controls.engine.set_key(channel, KEY_REGISTER, bit(value, 5));
        // Each half of the pitch is replaced on its own: 0x2A here sets the key and a high byte of
        // 0x0A, and keeps the low byte.
        channel.set_pitch(make_word(value & 0x1F, low_byte(channel.pitch)), note_select);
    } else {
        channel.set_pitch(make_word(high_byte(channel.pitch), value), note_select);
    }
}

void write_rhythm(OplEngine& engine, u8 value) {
    engine.tremolo_shift = bit(value, 7) ? 0 : 2;
    engine.vibrato_shift = bit(value, 6) ? 0 : 1;
    engine.set_rhythm(value);
}

// RHYTHM lies inside the channel range and must be tested first: write_channel would drop it, as
// its low digit, 13, is no channel.
void write_register(int which, int number, u8 value) {
    Controls& controls = table.chips[which].controls;
    if (number < CHARACTER)
        write_control(which, number, value);
    else if (number == RHYTHM)
        write_rhythm(controls.engine, value);
    else if (number >= FREQUENCY && number < WAVEFORM)
        write_channel(controls, number, value);
    else
        write_operator(controls, number, value);
}

void generate(int which, std::span<s16> samples) { table.chips[which].controls.engine.render(samples); }

} // namespace

bool YM3812_sh_start(const SoundSlot& slot) {
    if (table.count != 0) return false;
    const auto& record = sound_record<Ym3812Interface>(slot);
    table.count = record.chips.size();
    table.clock = record.clock;
    table.sample_rate = stream_rate(record.clock, OPL_CLOCK_DIVIDER);

    for (int which = 0; which < table.count; ++which) {
        const std::string name = strprintf("%s #%d", sound_name(slot), which);
        table.chips[which] = {
            .wiring = record.chips[which],
            .stream = stream_init(name, record.chips[which].mixing_level, table.sample_rate, which, generate),
            .timers = {timer_alloc(timer_expired), timer_alloc(timer_expired)},
        };
    }
    // Has to come after the count, clock and rate are set: a reset skips chips beyond the count
    // and builds each engine from the other two.
    YM3812_sh_reset();
    return true;
}

void YM3812_sh_stop() { table.count = 0; }

void YM3812_sh_reset() {
    for (int which = 0; which < table.count; ++which) YM3812ResetChip(which);
}

void YM3812ResetChip(int which) {
    if (which >= table.count) return;
    table.chips[which].controls = {.engine = OplEngine(OplModel::opl2, table.clock, table.sample_rate)};
    // Fresh controls do not reach the flags or the timers themselves. This write clears the flags
    // and lowers the interrupt, and the next unmasks both flags and stops both timers.
    write_register(which, TIMER_CONTROL, STATUS_IRQ);
    write_register(which, TIMER_CONTROL, 0);
    write_register(which, RHYTHM, 0);
}

void YM3812Write(int which, Offset address, u8 data) {
    if (which >= table.count) return;
    OplChip& chip = table.chips[which];
    if (bit(address, 0)) {
        // Sound already due is made with the old registers. Selecting an address changes no sound
        // and needs no update.
        stream_update(chip.stream);
        write_register(which, chip.address, data);
    } else {
        chip.address = data;
    }
}

u8 YM3812Read(int which, Offset address) {
    if (which >= table.count) return 0;
    const OplChip& chip = table.chips[which];
    if (bit(address, 0)) return 0xFF;
    // A masked flag does not show. Timer 0 expiring unmasked reads as 0x80 + 0x40 + 0x06 = 0xC6.
    return (chip.irq ? STATUS_IRQ : 0) | (chip.flags & chip.flag_mask) | STATUS_ALWAYS_SET;
}
