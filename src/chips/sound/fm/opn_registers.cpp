// The OPN engine as a program sees it: registers, timers and status, and their return from a saved state.
#include "chips/sound/fm/opn.h"

#include "base/text.h"
#include "chips/sound/ay8910.h"
#include "core/machine.h"
#include "core/state.h"

namespace fm {

namespace {

constexpr u8 TIMER_FLAGS = 0x03, STATUS_BUSY = 0x80;

struct Prescaler {
    int fm, ssg;
};
constexpr Prescaler prescalers[4] = {{24, 1}, {24, 1}, {72, 4}, {36, 2}};
constexpr u8 DEFAULT_PRESCALER = 2;

constexpr int tremolo_depths[4] = {0, 1, 4, 8};

} // namespace

void OpnEngine::start(const OpnSetup& chip) {
    *this = {};
    setup = chip;
    timers = {timer_alloc(chip.timer_callback), timer_alloc(chip.timer_callback)};
    register_state();
}

void OpnEngine::reset() {
    prescaler = DEFAULT_PRESCALER;
    apply_prescaler();
    if (setup.ssg >= 0) AY8910_reset(setup.ssg);

    // The registers are forgotten with the channels, where the chip's own record of them would outlive the reset: a
    // state saved after a reset would otherwise bring back the operators of before it. The keys are let go and the
    // phases start again too, so a note that was held over the reset sounds at its next key-on without a key-off
    // first. The oscillator's register and position are kept, as the reset leaves them.
    const u8 lfo = registers[OPN_LFO];
    registers = {};
    registers[OPN_LFO] = lfo;
    channels = {};
    for (int i = 0; i < OPN_CHANNELS; ++i) registers[OPN_PAN_AND_LFO + first_register(i)] = 0xC0;
    replay_channel_registers();
    block_latch = special_block_latch = 0;
    envelope_clock = {};

    busy_until = 0;
    write_timer_control(0);
    set_status(0xFF, false);
    set_irq_mask(TIMER_FLAGS);
}

/// The chips' state would also hold channel 3's own frequencies and key codes ("slot3fc", "slot3kc"), the timers'
/// values ("TIMER A", "TIMER B"), each channel's frequency step ("phasestep") and the time at which the busy flag
/// clears ("BusyExpire"): here all but the last are worked out from the register file whenever they are used, so "regs"
/// carries them and nothing is stored twice, and the busy time is not kept, as it counts on a clock that a file does
/// not bring back.
void OpnEngine::register_state() {
    StateSection(setup.model.name, setup.which)
        .add("regs", registers)
        .add("address", address)
        .add("addr_A1", in_part_b)
        .add("IRQ", irq)
        .add("IRQ MASK", irq_mask)
        .add("status", status)
        .add("mode", mode)
        .add("prescaler", prescaler)
        .add("freq latch", block_latch)
        .add("slot3fh", special_block_latch)
        .add("TIMER Acnt", timer_counts[TIMER_A])
        .add("TIMER Bcnt", timer_counts[TIMER_B]);

    for (int number = 0; number < OPN_CHANNELS; ++number) {
        const std::string module = strprintf("%s.CH%d", setup.model.name, number);
        StateSection(module, setup.which).add("feedback", channels[number].feedback.history);
        for (int slot = 0; slot < 4; ++slot) {
            Operator& op = channels[number].operators[key_order[slot]];
            StateSection(strprintf("%s.SLOT%d", module.c_str(), slot + 1), setup.which)
                .add("phasecount", op.phase)
                .add("state", op.state)
                .add("volume", op.envelope);
        }
    }
}

void OpnEngine::state_loaded() {
    apply_prescaler();
    if (setup.ssg >= 0) {
        // Selecting each register in turn to rewrite it would leave the SSG on register 15 while the chip's own
        // latch names another, and the next data write without a fresh select would reach the wrong register:
        // here the registers are rewritten directly and the latch's register is selected again.
        for (int number = 0; number < OPN_SSG_END; ++number) AYWriteReg(setup.ssg, number, registers[number]);
        if (address < OPN_SSG_END) AY8910Write(setup.ssg, 0, address);
    }
    replay_channel_registers();
    // The chips' own rebuild leaves each operator's key as the running machine had it, which need not match the
    // envelope that the file brings: here a key is down exactly where the file's envelope is sounding a note.
    for (int number = 0; number < OPN_CHANNELS; ++number) {
        configure_channel(number);
        validate(channels[number]);
        for (Operator& op : channels[number].operators) op.key = op.state > RELEASE ? KEY_REGISTER : 0;
    }

    // The clock does not come back from a file, so neither does the busy time, and a running timer starts a whole
    // period of its count again from here, a count that a file cannot take past the longest the registers give.
    busy_until = 0;
    for (const int timer : {TIMER_A, TIMER_B}) {
        timer_counts[timer] = std::clamp(timer_counts[timer], 0, 16 * 256);
        arm_timer(timer);
    }
}

void OpnEngine::apply_prescaler() {
    const Prescaler dividers = prescalers[prescaler % 4];
    const int divider = dividers.fm * setup.model.clock_divider;
    base = fm::frequency_base(setup.clock, divider, Machine->sample_rate);
    tick_seconds = divider * time_in_hz(setup.clock);
    if (setup.ssg >= 0) AY8910_set_clock(setup.ssg, 2 * setup.clock / (dividers.ssg * setup.model.clock_divider));
    for (Channel& channel : channels) channel.is_stale = true;
}

void OpnEngine::select(Offset port, u8 number) {
    address = number;
    in_part_b = bit(port, 1);
    if (setup.ssg >= 0 && selected() < OPN_SSG_END) AY8910Write(setup.ssg, 0, number);
}

void OpnEngine::select_prescaler(u8 number) {
    switch (number) {
    case 0x2D: prescaler |= 2; break;
    case 0x2E: prescaler |= 1; break;
    case 0x2F: prescaler = 0; break;
    default: return;
    }
    apply_prescaler();
}

u8 OpnEngine::read_ssg() const { return address < OPN_SSG_END ? AY8910Read(setup.ssg) : 0; }

void OpnEngine::write(int number, u8 value) {
    if (setup.ssg >= 0 && number < OPN_SSG_END) {
        registers[number] = value;
        return AY8910Write(setup.ssg, 1, value);
    }

    update_stream();
    const int row = number & 0xFC;
    const bool has_channel = number % 4 != 3;
    if (row == OPN_BLOCK) {
        if (has_channel) block_latch = value;
    } else if (row == OPN_SPECIAL_BLOCK) {
        if (has_channel && number < PART_B) special_block_latch = value;
    } else {
        registers[number] = value;
    }

    if (number < OPN_FIRST_OPERATOR) return write_mode(number, value);
    if (row < OPN_FIRST_OPERATOR || row >= OPN_END || !has_channel) return;
    if (row == OPN_FREQUENCY || row == OPN_SPECIAL_FREQUENCY) write_frequency(number);
    apply_channel_register(number);
}

void OpnEngine::write_mode(int number, u8 value) {
    if (number == OPN_TIMER_CONTROL) write_timer_control(value);
    if (number == OPN_KEYS) write_keys(value);
}

void OpnEngine::write_keys(u8 value) {
    if (value % 4 == 3) return;
    Channel& channel = channels[value % 4 + (has_six_channels && bit(value, 2) ? 3 : 0)];
    for (int i = 0; i < 4; ++i) channel.operators[key_order[i]].set_key(KEY_REGISTER, bit(value, 4 + i));
}

void OpnEngine::write_frequency(int number) {
    const bool is_special = (number & 0xFC) == OPN_SPECIAL_FREQUENCY;
    registers[number + OPN_BLOCK - OPN_FREQUENCY] = is_special ? special_block_latch : block_latch;
    if (is_special) channels[SPECIAL_CHANNEL].is_stale = true;
}

void OpnEngine::apply_channel_register(int number) {
    Channel& channel = channels[number % 4 + (number >= PART_B ? 3 : 0)];
    const u8 value = registers[number];
    channel.is_stale = true;

    if ((number & 0xF0) == OPN_SSG_ENVELOPE) {
        channel.ssg_envelopes[bits(number, 2, 2)] = {
            .enabled = bit(value, 3), .alternates = bit(value, 1), .holds = bit(value, 0), .inverted = bit(value, 2)};
    } else if ((number & 0xFC) == OPN_CONNECTION) {
        channel.set_connection(value);
    } else if ((number & 0xFC) == OPN_PAN_AND_LFO) {
        const u8 setting = setup.model.is_stereo ? value : 0xC0;
        channel.set_pan(bit(setting, 7), bit(setting, 6));
        channel.tremolo_depth = tremolo_depths[bits(setting, 4, 2)];
        channel.vibrato_depth = setting & 7;
    }
}

void OpnEngine::replay_channel_registers() {
    for (int i = 0; i < OPN_CHANNELS; ++i)
        for (int row = OPN_SSG_ENVELOPE; row < OPN_END; row += 4) apply_channel_register(row + first_register(i));
}

void OpnEngine::write_timer_control(u8 value) {
    if (mode >> 6 != value >> 6) channels[SPECIAL_CHANNEL].is_stale = true;
    mode = value;
    set_status(bits(value, TIMER_FLAG_RESET, 2), false);
    for (const int timer : {TIMER_B, TIMER_A}) {
        if (!bit(value, TIMER_RUN + timer)) {
            timer_counts[timer] = 0;
            arm_timer(timer);
        } else if (timer_counts[timer] == 0) {
            start_timer(timer);
        }
    }
}

void OpnEngine::start_timer(int timer) {
    timer_counts[timer] = timer_ticks(timer, std::span(registers).subspan<OPN_TIMER_A_HIGH, 3>());
    double duration = timer_counts[timer] * tick_seconds;
    if (const double idle = timer_get_time() - last_expiry[timer]; setup.model.timers_run_on && idle >= 50e-6)
        duration = std::max(duration - idle, 0.0);
    timer_adjust(timers[timer], duration, 2 * setup.which + timer);
}

void OpnEngine::arm_timer(int timer) {
    if (timer_counts[timer] == 0)
        timer_enable(timers[timer], false);
    else
        timer_adjust(timers[timer], timer_counts[timer] * tick_seconds, 2 * setup.which + timer);
}

void OpnEngine::timer_expired(int parameter) {
    const int timer = parameter % 2;
    last_expiry[timer] = timer_get_time();
    start_timer(timer);
    if (timer == TIMER_A) update_stream();
    if (bit(mode, TIMER_FLAG_ENABLE + timer)) set_status(1 << timer, true);
    if (timer == TIMER_A && bit(mode, TIMER_SPEECH_MODE))
        for (Operator& op : channels[SPECIAL_CHANNEL].operators) op.set_key(KEY_REGISTER, true);
}

u8 OpnEngine::read_status() const {
    return busy_until != 0 && timer_get_time() < busy_until ? status | STATUS_BUSY : status;
}

void OpnEngine::set_status(u8 flags, bool on) {
    set_bits(status, flags, on);
    update_irq();
}

void OpnEngine::set_irq_mask(u8 mask) {
    irq_mask = mask;
    update_irq();
}

void OpnEngine::update_irq() {
    const bool active = (status & irq_mask) != 0;
    if (active == irq) return;
    irq = active;
    if (setup.irq) setup.irq(active);
}

} // namespace fm
