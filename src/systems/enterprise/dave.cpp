// Dave: the Enterprise's chip of three square-wave tone channels mixed into a left and a right output, a 1 ms timer
// from which interrupts of 1 kHz, 50 Hz and 1 Hz come, two external interrupt inputs, and registers that the machine
// uses for paging and the keyboard. Each source's edge comes at half the rate of its name.
#include "base/log.h"
#include "core/machine.h"
#include "core/timer.h"
#include "sound/streams.h"
#include "systems/enterprise/enterprise.h"

#include <array>

namespace enterprise {
namespace {

// Keeps the chip's register file and turns it into two things: stereo samples and an interrupt
// output. Register writes update periods, masks and volumes, which generate reads for each sample;
// tick, run every millisecond, flips the timer sources and sets their latches. Both paths end in
// callbacks of the DaveInterface, through which the machine does its paging, keyboard reads and
// interrupt line. Dave_sh_start has to run before Dave_Init, which takes the tones' first periods
// from sound.base.
enum Register {
    TONE_0 = 0,
    CONTROL = 7,
    LEFT_VOLUME = 8,
    RIGHT_VOLUME = 12,
    PAGE_0 = 16,
    INTERRUPT = 20,
    KEYBOARD_LINE = 21,
    JOYSTICK = 23,
};

// Each source has a pair of bits: its present level, and just above it the latch that a rising
// edge sets. Enable bits use the level's position, so a shift by one lines them up with the
// latches.
enum InterruptBit : u8 {
    SELECTABLE_INPUT = 0x01,
    SELECTABLE_LATCH = 0x02,
    ONE_HZ_INPUT = 0x04,
    ONE_HZ_LATCH = 0x08,
    EXTERNAL_0_INPUT = 0x10,
    EXTERNAL_0_LATCH = 0x20,
    EXTERNAL_1_INPUT = 0x40,
    EXTERNAL_1_LATCH = 0x80,
};

// Edges remembered apart from the latch, so that one seen while the other source was selected
// still counts after a switch.
enum SourceFlag : u8 { FIFTY_HZ_EDGE = 0x02, ONE_KHZ_EDGE = 0x04 };

/// One sample is this many units of a tone's half period.
constexpr int SAMPLE_UNITS = 32'768;
constexpr int TONE_CLOCK = 125'000; ///< a divider of n flips the level every (n + 1) / 125,000 s
constexpr int FULL = 0xFFFF;

struct Sound {
    // Index 5, for example, is channel 2 on the right.
    std::array<int, 8> or_mask{}, and_mask{}; ///< by channel x 2 + side
    std::array<int, 8> volume{};              ///< by side x 4 + channel
    int stream = NO_STREAM;
    int base = 0; ///< a divider's period unit
};

struct Dave {
    std::array<u8, 32> registers{};
    u8 latch = 0, enable = 0, input = 0, flags = 0;
    // These flip between 0 and -1, so bit 0 gives the level. The entries of level do the same, and
    // as all ones let a volume through an AND unchanged.
    int one_khz = 0, fifty_hz = 0;
    int fifty_hz_countdown = 20, one_hz_countdown = 1000;
    int external_0_drive = 0;
    std::array<int, 3> period{}, count{};
    std::array<int, 4> level{};
    DaveInterface interface;
};

Sound sound;
Dave dave;

const char* source_name(u8 control) {
    constexpr const char* NAMES[] = {"1khz\n", "50hz\n", "tone channel 0\n", "tone channel 1\n"};
    return NAMES[control >> 5 & 3];
}

void update_interrupt() {
    logerror("int latch: %02x enable: %02x input: %02x\n", dave.latch, dave.enable, dave.input);
    // With enable 0x04 and latch 0x08, 0x04 << 1 meets the latch and the output is wanted. The
    // callback gets the state on every call, changed or not, so clearing the last enabled latch
    // also reports false.
    if (dave.interface.interrupt) dave.interface.interrupt((dave.enable << 1 & dave.latch) != 0);
}

/// Sources 2 and 3, the tone channels, give no interrupt.
void update_selectable_interrupt() {
    switch (dave.registers[CONTROL] >> 5 & 3) {
    case 0:
        // The latch is rebuilt from the flag each time, so clearing the latch alone would last
        // only until the next tick.
        dave.latch = u8((dave.latch & ~SELECTABLE_LATCH) | (dave.flags & ONE_KHZ_EDGE ? SELECTABLE_LATCH : 0));
        dave.input = u8((dave.input & ~SELECTABLE_INPUT) | (dave.one_khz & 1));
        break;
    case 1:
        dave.latch = u8((dave.latch & ~SELECTABLE_LATCH) | (dave.flags & FIFTY_HZ_EDGE ? SELECTABLE_LATCH : 0));
        dave.input = u8((dave.input & ~SELECTABLE_INPUT) | (dave.fifty_hz & 1));
        break;
    default: break;
    }
    update_interrupt();
}

void tick(int) {
    dave.one_khz = ~dave.one_khz;
    if (dave.one_khz) dave.flags |= ONE_KHZ_EDGE;
    if (--dave.fifty_hz_countdown == 0) {
        dave.external_0_drive = ~dave.external_0_drive;
        Dave_SetExternalIntState(0, dave.external_0_drive != 0);
        dave.fifty_hz_countdown = 20;
        dave.fifty_hz = ~dave.fifty_hz;
        if (dave.fifty_hz) dave.flags |= FIFTY_HZ_EDGE;
    }
    if (--dave.one_hz_countdown == 0) {
        dave.one_hz_countdown = 1000;
        dave.input ^= ONE_HZ_INPUT;
        if (dave.input & ONE_HZ_INPUT) dave.latch |= ONE_HZ_LATCH;
    }
    // Comes last, so that edges flagged in this tick reach the latch and the output at once; it
    // also reports a new 1 Hz latch.
    update_selectable_interrupt();
}

/// In D/A mode a side plays channel 0's volume as a level, and none of the tones.
void set_masks(u8 control) {
    for (int side = 0; side < 2; ++side) {
        const bool level_mode = control & (side ? 0x10 : 0x08);
        // Index side is channel 0's entry, the one channel that stays audible in D/A mode.
        sound.or_mask[side] = level_mode ? FULL : 0;
        for (int channel = 0; channel < 4; ++channel) {
            sound.and_mask[channel * 2 + side] = level_mode ? 0 : FULL;
            if (channel) sound.or_mask[channel * 2 + side] = 0;
        }
    }
}

void set_period(int channel) {
    const int low = dave.registers[TONE_0 + channel * 2], high = dave.registers[TONE_0 + channel * 2 + 1] & 0x0F;
    // The divider has 12 bits: registers 0x1F and 0x01 give 0x11F = 287, so the level flips every
    // 288 / 125,000 s, a tone of about 217 Hz. The running count is left alone, so the new period
    // starts at the next flip.
    dave.period[channel] = sound.base * ((high << 8 | low) + 1);
}

void generate(int, StreamOutputs outputs) {
    const std::span<s16> left = outputs[0], right = outputs[1];
    const u8 held = dave.registers[CONTROL];
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (int channel = 0; channel < 3; ++channel) {
            // A set bit 0-2 freezes its channel at its present level. A period of 0 must be
            // skipped, as the loop below would never end.
            if (held & 1 << channel || dave.period[channel] <= 0) continue;
            dave.count[channel] -= SAMPLE_UNITS;
            // A short period can flip several times within one sample: divider 0 at 44,100 Hz is
            // 11,560 units against 32,768. Only the last level is heard.
            while (dave.count[channel] <= 0) {
                dave.count[channel] += dave.period[channel];
                dave.level[channel] = ~dave.level[channel];
            }
        }
        std::array<int, 2> sum{};
        for (int channel = 0; channel < 4; ++channel)
            for (int side = 0; side < 2; ++side)
                sum[side] +=
                    ((dave.level[channel] & sound.and_mask[channel * 2 + side]) | sound.or_mask[channel * 2 + side]) &
                    sound.volume[side * 4 + channel];
        // Four volumes of at most 63 << 9 = 32,256 add up to 129,024; a quarter of that fits 16
        // bits again.
        left[i] = s16(sum[0] >> 2);
        right[i] = s16(sum[1] >> 2);
    }
}

} // namespace

void Dave_Init() {
    // The callbacks are kept across the clearing, since they belong to the machine and not to the
    // chip's state.
    const DaveInterface interface = dave.interface;
    dave = {};
    dave.interface = interface;
    timer_pulse(0.001, 0, tick);
    for (int channel = 0; channel < 3; ++channel) dave.period[channel] = dave.count[channel] = sound.base;
}

// Must be set before registers 16-19 are written, or the machine's paging callback misses them.
void Dave_SetIFace(const DaveInterface& interface) { dave.interface = interface; }

void Dave_reg_w(Offset offset, u8 data) {
    offset &= 31;
    logerror("dave w: %04x %02x\n", offset, data);
    // Brings the stream up to the present with the old settings before any of them change.
    stream_update(sound.stream, 0);
    dave.registers[offset] = data;
    if (offset < 6) {
        set_period(int(offset / 2));
    } else if (offset == CONTROL) {
        logerror("selectable int %s", source_name(data));
        set_masks(data);
    } else if (offset >= LEFT_VOLUME && offset < PAGE_0) {
        sound.volume[offset - LEFT_VOLUME] = (data & 0x3F) << 9;
    }
    if (offset == CONTROL) update_selectable_interrupt();
    if (offset == INTERRUPT) {
        // Every write replaces all the enables, while a 1 in a latch position clears that latch:
        // 0x0C enables 1 Hz alone and clears its latch.
        dave.enable = data & 0x55;
        dave.latch &= u8(~(data & 0xAA));
        // Without this the next tick would set the latch again from the old edge. It drops the
        // edges of both timer sources.
        if (data & SELECTABLE_LATCH) dave.flags = 0;
        update_interrupt();
    }
    if (dave.interface.reg_write) dave.interface.reg_write(int(offset), data);
}

u8 Dave_reg_r(Offset offset) {
    offset &= 31;
    logerror("dave r: %04x\n", offset);
    // Runs first so that the machine can put a fresh value in the register with Dave_setreg, as it
    // does for the keyboard.
    if (dave.interface.reg_read) dave.interface.reg_read(int(offset));
    // Reading clears nothing; a latch stays until a write to this register clears it.
    if (offset == INTERRUPT) return u8((dave.latch & 0xAA) | (dave.input & 0x55));
    if ((offset >= PAGE_0 && offset < INTERRUPT) || (offset > INTERRUPT && offset <= JOYSTICK))
        return dave.registers[offset];
    return 0xFF;
}

void Dave_setreg(int offset, u8 data) { dave.registers[offset & 31] = data; }
u8 Dave_getreg(int offset) { return dave.registers[offset & 31]; }

void Dave_SetExternalIntState(int line, bool state) {
    if (line != 0 && line != 1) return;
    const u8 input = line ? EXTERNAL_1_INPUT : EXTERNAL_0_INPUT, latch = line ? EXTERNAL_1_LATCH : EXTERNAL_0_LATCH;
    const bool rose = state && !(dave.input & input);
    dave.input = u8(state ? dave.input | input : dave.input & ~input);
    // A fall changes only the input bit, which has no part in the interrupt output, so there is
    // nothing to report.
    if (!rose) return;
    dave.latch |= latch;
    update_interrupt();
}

/// The masks and volumes are 0 until the program first sets them, and then outlast a reset.
bool Dave_sh_start(const SoundSlot&) {
    sound = {};
    // Without sound the base stays 0 and no stream is made, but the start still counts as a
    // success.
    if (Machine->sample_rate == 0) return true;
    // At 44,100 Hz this is 11,560, or about 0.35 of a sample for 8 microseconds. The 64-bit
    // product is needed from 65,536 Hz up, where 32 bits would overflow.
    sound.base = int(s64(Machine->sample_rate) * SAMPLE_UNITS / TONE_CLOCK);
    sound.stream = stream_init_multi({{"DAVE L", 50}, {"DAVE R", 50}}, Machine->sample_rate, 0, generate);
    return true;
}

} // namespace enterprise
