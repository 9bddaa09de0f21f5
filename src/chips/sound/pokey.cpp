// The POKEY's registers, timers, keyboard, paddles and serial port.
#include "chips/sound/pokey.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "chips/sound/pokey_audio.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/timer.h"
#include "sound/streams.h"

#include <algorithm>
#include <cmath>

using namespace pokey;

namespace {

// Registers 0 to 7 read the pots, and write AUDF and AUDC of each channel in turn.
enum ReadRegister { ALLPOT = 8, KBCODE, RANDOM, SERIN = 13, IRQST, SKSTAT };
enum WriteRegister { AUDCTL = 8, STIMER, SKRES, POTGO, SEROUT = 13, IRQEN, SKCTL };

// SKSTAT
constexpr u8 SERIAL_BUSY = 0x02, KEY_HELD = 0x04, SHIFT_HELD = 0x08, KEYBOARD_OVERRUN = 0x20, ERRORS = 0xE0;
// SKCTL
constexpr u8 RUNNING = 0x03, FAST_POT_SCAN = 0x04;

constexpr int POTS = 8, POT_LIMIT = 228;
constexpr int TIMERS = 3;
// Timer 3 follows the fourth channel, so the third channel has no interrupt timer.
constexpr int channel_of_timer[TIMERS] = {0, 1, 3}; // timer n raises interrupt bit n

// `update_channel` moves the next expiry but passes on the stored period, so a new divider value
// sets only that one expiry. The repeat rate changes at the next STIMER write.
struct InterruptTimer {
    Timer timer;
    double period = 0; ///< as of the last STIMER write, like the parameter
    int parameter = 0;
};

/// The status registers are kept with their bits high when active, and read inverted.
struct PokeyChip {
    PokeyWiring wiring;
    int stream = NO_STREAM;
    Audio audio;

    std::array<InterruptTimer, TIMERS> timers;
    u8 irqen = 0, irqst = 0;
    u8 skctl = RUNNING, skstat = 0;
    u8 kbcode = 0x09;

    std::array<Timer, POTS> pot_timers;
    std::array<u8, POTS> pots{};
    u8 allpot = 0; ///< the pots still being converted

    Timer random_timer; ///< time that the random steps do not include yet
    u64 random_steps = 0;
};

struct Pokeys {
    std::array<PokeyChip, MAX_POKEYS> chips;
    double clock = 1;
} pokeys;

// A timer's parameter holds the chip's number and a byte.
int parameter_for(int which, u8 value) { return which << 8 | value; }
// The low byte holds interrupt sources for the interrupt timers, but a pot's number for the pot
// timers.
PokeyChip& chip_of(int parameter) { return pokeys.chips[bits(parameter, 8, 2)]; }

// A source that IRQEN masks at this moment is dropped, not kept for later: with `irqen` 0x40, a
// Break (0x80) leaves no bit in `irqst` and makes no call. The callback gets just the sources
// raised now, not those still pending.
void raise_interrupt(PokeyChip& chip, u8 sources) {
    sources &= chip.irqen;
    chip.irqst |= sources;
    if (sources != 0 && chip.wiring.interrupt) chip.wiring.interrupt(sources);
}

void interrupt_is_due(int parameter) { raise_interrupt(chip_of(parameter), low_byte(parameter)); }

// IRQEN is consulted when the time is up, not here, so a program may still enable the source in
// between.
void raise_interrupt_after(double seconds, int which, u8 source) {
    timer_set(seconds, parameter_for(which, source), interrupt_is_due);
}

void pot_is_converted(int parameter) { chip_of(parameter).allpot &= ~(1 << low_byte(parameter)); }

// The timer serves as a stopwatch: it is not meant to expire, only to be asked for its elapsed
// time.
void restart_random_timer(PokeyChip& chip) { timer_adjust(chip.random_timer, TIME_NEVER); }

void generate_samples(int which, std::span<s16> samples) {
    generate(pokeys.chips[which].audio, samples);
    restart_random_timer(pokeys.chips[which]);
}

double divider_seconds(const PokeyChip& chip, int channel) {
    return chip.audio.channels[channel].divisor / pokeys.clock;
}

// Before the first STIMER write the stored parameter is 0, so an expiry carries no source and
// raises nothing.
void update_channel(PokeyChip& chip, int channel) {
    recompute_channel(chip.audio, channel);
    if (!chip.wiring.interrupt) return;
    for (int i = 0; i < TIMERS; ++i) {
        const auto& [timer, period, parameter] = chip.timers[i];
        if (channel_of_timer[i] == channel) timer_adjust(timer, divider_seconds(chip, channel), parameter, period);
    }
}

// Even numbers are AUDF and odd ones AUDC, so 5 is AUDC of channel index 2. Writing the value
// already held returns early, which keeps the channel's timer from being set back.
void write_channel(PokeyChip& chip, int number, u8 data) {
    const int channel = number / 2;
    const bool is_control = bit(number, 0);
    u8& image = is_control ? chip.audio.channels[channel].audc : chip.audio.channels[channel].audf;
    if (data == image) return;
    image = data;
    update_channel(chip, channel);

    // In a joined pair the even channel's AUDF is the low byte of the next channel's divider, so
    // that channel must be recomputed too.
    const bool is_low_half = !is_control && channel % 2 == 0 && chip.audio.audctl & (channel ? JOIN_3_4 : JOIN_1_2);
    if (is_low_half) update_channel(chip, channel + 1);
}

void write_audctl(PokeyChip& chip, u8 data) {
    if (data == chip.audio.audctl) return;
    chip.audio.audctl = data;
    for (int channel = 0; channel < CHANNELS; ++channel) update_channel(chip, channel);
}

void start_timers(int which) {
    PokeyChip& chip = pokeys.chips[which];
    restart_dividers(chip.audio);

    // When joined, timers 1 and 2 act as one: only the second channel's timer runs, and it raises
    // both sources. With channels 3 and 4 joined, timer 4 runs only if its AUDC is above 0x0F.
    const bool joined_1_2 = chip.audio.audctl & JOIN_1_2;
    const bool timer_4_runs = !(chip.audio.audctl & JOIN_3_4) || chip.audio.channels[3].audc > 0x0F;
    const int sources[] = {
        joined_1_2 ? 0 : POKEY_IRQ_TIMER_1,
        joined_1_2 ? POKEY_IRQ_TIMER_1 | POKEY_IRQ_TIMER_2 : POKEY_IRQ_TIMER_2,
        timer_4_runs ? POKEY_IRQ_TIMER_4 : 0,
    };
    for (int i = 0; i < TIMERS; ++i) {
        InterruptTimer& timer = chip.timers[i];
        if (sources[i] != 0 && chip.audio.channels[channel_of_timer[i]].divisor > 4) {
            timer.period = divider_seconds(chip, channel_of_timer[i]);
            timer.parameter = parameter_for(which, sources[i]);
            timer_adjust(timer.timer, timer.period, timer.parameter, timer.period);
        } else {
            timer_adjust(timer.timer, TIME_NEVER);
        }
        timer_enable(timer.timer, bit(chip.irqen, i));
    }
}

/// A write that acknowledges an interrupt leaves the timers running.
void write_irqen(PokeyChip& chip, u8 data) {
    // With `irqst` and `irqen` both 0x01, writing 0 clears the pending bit and takes this branch;
    // timer 1 stays enabled while `raise_interrupt` masks its expiries. Writing 0x01 next takes
    // the other branch and enables it again.
    if (chip.irqst & ~data) {
        chip.irqst &= data;
    } else {
        for (int i = 0; i < TIMERS; ++i)
            if (bit(chip.irqen ^ data, i)) timer_enable(chip.timers[i].timer, bit(data, i));
    }
    // Stored last, since the loop above compares the old value with the new one.
    chip.irqen = data;
}

// Clearing both RUNNING bits sets IRQEN to 0 and clears the error bits. `read_random` looks at the
// same bits and yields step 0 until one of them is set.
void write_skctl(PokeyChip& chip, u8 data) {
    if (data == chip.skctl) return;
    chip.skctl = data;
    if (data & RUNNING) return;
    write_irqen(chip, 0);
    chip.skstat &= ~ERRORS;
}

void write_serout(int which, Offset offset, u8 data) {
    PokeyChip& chip = pokeys.chips[which];
    if (chip.wiring.serout_write) chip.wiring.serout_write(offset, data);
    chip.skstat |= SERIAL_BUSY;
    raise_interrupt_after(200e-6, which, POKEY_IRQ_SEROUT_NEEDED);
    raise_interrupt_after(2e-3, which, POKEY_IRQ_SEROUT_COMPLETE);
}

/// A count takes a scanline; the fast scan does all of them in two.
double pot_count_seconds(const PokeyChip& chip) {
    // With a clock of 1789790 Hz a count takes 64 µs, so a pot at 228 needs 14.6 ms, or 128 µs in
    // the fast scan. A slower clock stretches both in proportion.
    const double scanline = 64e-6 * 1789790 / pokeys.clock;
    return chip.skctl & FAST_POT_SCAN ? 2 * scanline / POT_LIMIT : scanline;
}

// A pot without a reader gets no timer here, so its bit in `allpot` stays set. Readings are
// capped: 255 becomes 228.
void start_pot_scan(int which) {
    PokeyChip& chip = pokeys.chips[which];
    chip.allpot = 0xFF;
    for (int pot = 0; pot < POTS; ++pot) {
        if (!chip.wiring.pot_read[pot]) continue;
        chip.pots[pot] = std::min<u8>(chip.wiring.pot_read[pot](pot), POT_LIMIT);
        timer_adjust(chip.pot_timers[pot], chip.pots[pot] * pot_count_seconds(chip), parameter_for(which, pot), 0);
    }
}

u8 read_pot(int which, int pot) {
    const PokeyChip& chip = pokeys.chips[which];
    if (!chip.wiring.pot_read[pot]) {
        logerror("PC %04x: warning - read p[chip] #%d POT%d\n", activecpu_get_pc(), which, pot);
        return 0;
    }
    // During the conversion the count reached so far is returned: 100 after 6.4 ms at 64 µs a
    // count. The cast goes through s64 because converting a double straight to u8 is undefined
    // when the value does not fit.
    if (!bit(chip.allpot, pot)) return chip.pots[pot];
    return static_cast<u8>(static_cast<s64>(timer_timeelapsed(chip.pot_timers[pot]) / pot_count_seconds(chip)));
}

// The counter catches up on demand: the elapsed time becomes clocks, one step each, and the
// stopwatch restarts so that they are not counted twice.
u8 read_random(PokeyChip& chip) {
    if (chip.skctl & RUNNING)
        chip.random_steps += std::llround(timer_timeelapsed(chip.random_timer) * pokeys.clock);
    else
        chip.random_steps = 0;
    restart_random_timer(chip);
    return ~random_byte(chip.audio, chip.random_steps);
}

// Offset 0x2A is chip 1, register 10: bits 3 and 4 give the chip, and bit 5 becomes bit 3 of the
// register number.
int quad_chip(Offset offset) { return bits(offset, 3, 2); }
Offset quad_register(Offset offset) { return bit(offset, 5) << 3 | bits(offset, 0, 3); }

} // namespace

bool pokey_sh_start(const SoundSlot& slot) {
    const auto& record = sound_record<PokeyInterface>(slot);
    const int rate = Machine->sample_rate;
    pokeys = {};
    pokeys.clock = record.clock;
    for (int i = 0; i < record.chips.size(); ++i) {
        PokeyChip& chip = pokeys.chips[i];
        chip.wiring = record.chips[i];
        // A rate of 0 keeps the default step and avoids a division by zero. At 1789790 Hz and
        // 44100 samples a second the step is 10389, about 40.6 clocks.
        if (rate != 0) chip.audio.sample_step = (u64(record.clock) << 8) / rate;
        chip.random_timer = timer_alloc();
        for (InterruptTimer& timer : chip.timers) timer.timer = timer_alloc(interrupt_is_due);
        for (Timer& timer : chip.pot_timers) timer = timer_alloc(pot_is_converted);
        chip.stream = stream_init(strprintf("Pokey #%d", i), chip.wiring.mixing_level, rate, i, generate_samples);
    }
    return true;
}

u8 pokey_register_r(int which, Offset offset) {
    PokeyChip& chip = pokeys.chips[which];
    const int number = offset & 0x0F;
    if (number < POTS) return read_pot(which, number);
    switch (number) {
    case ALLPOT: return chip.wiring.allpot_read ? chip.wiring.allpot_read(offset) : chip.allpot;
    case KBCODE: return chip.kbcode;
    case RANDOM: return read_random(chip);
    case SERIN: return chip.wiring.serin_read ? chip.wiring.serin_read(offset) : 0;
    case IRQST: return ~chip.irqst;
    case SKSTAT: return ~chip.skstat;
    default: return 0;
    }
}

void pokey_register_w(int which, Offset offset, u8 data) {
    PokeyChip& chip = pokeys.chips[which];
    // Samples up to now must be made with the old registers. This also advances `audio.now`, from
    // which `recompute_channel` and `restart_dividers` count.
    stream_update(chip.stream);

    const int number = offset & 0x0F;
    if (number < AUDCTL) return write_channel(chip, number, data);
    switch (number) {
    case AUDCTL: write_audctl(chip, data); break;
    case STIMER: start_timers(which); break;
    case SKRES: chip.skstat &= ~ERRORS; break;
    case POTGO: start_pot_scan(which); break;
    case SEROUT: write_serout(which, offset, data); break;
    case IRQEN: write_irqen(chip, data); break;
    case SKCTL: write_skctl(chip, data); break;
    }
}

u8 quad_pokey_r(Offset offset) { return pokey_register_r(quad_chip(offset), quad_register(offset)); }

void quad_pokey_w(Offset offset, u8 data) { pokey_register_w(quad_chip(offset), quad_register(offset), data); }

void pokey_serin_ready(int which, int clocks) {
    raise_interrupt_after(clocks / pokeys.clock, which, POKEY_IRQ_SERIN_READY);
}

void pokey_break_w(int which, bool shift) {
    set_bits(pokeys.chips[which].skstat, SHIFT_HELD, shift);
    raise_interrupt(pokeys.chips[which], POKEY_IRQ_BREAK);
}

void pokey_kbcode_w(int which, u8 code, bool pressed) {
    PokeyChip& chip = pokeys.chips[which];
    chip.kbcode = code;
    set_bits(chip.skstat, KEY_HELD, pressed);
    // A release stores the code and clears the held bit, but leaves Shift as it was.
    if (!pressed) return;
    set_bits(chip.skstat, SHIFT_HELD, bit(code, 6));
    // This must come before `raise_interrupt`, which sets the pending bit itself; after it, a
    // first key press would count as an overrun.
    if (chip.irqen & chip.irqst & POKEY_IRQ_KEYBOARD) chip.skstat |= KEYBOARD_OVERRUN;
    raise_interrupt(chip, POKEY_IRQ_KEYBOARD);
}
