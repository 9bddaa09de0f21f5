// The YM2151's bus, timers and output pins.
#include "chips/sound/fm/ym2151.h"

#include "base/log.h"
#include "chips/sound/fm/opm.h"
#include "core/state.h"
#include "core/timer.h"

#include <utility>

namespace {

using namespace fm;

enum Register { TIMER_A_HIGH = 0x10, TIMER_A_LOW, TIMER_B_VALUE, TIMER_CONTROL = 0x14, PINS = 0x1B };
/// A bit for each of the first 32 registers.
constexpr u32 DOCUMENTED_REGISTERS = 0x0B17'8102;

struct Ym2151Chip {
    Ym2151Wiring wiring;
    int stream = NO_STREAM;
    std::array<Timer, 2> timers;
    OpmEngine engine;
    u8 address = 0;
    u8 status = 0;

    bool control(int position) const { return bit(engine.registers[TIMER_CONTROL], position); }
};

struct {
    std::array<Ym2151Chip, MAX_YM2151> chips;
    int count = 0;
    int clock = 0, sample_rate = 0;
} table;

void set_status(Ym2151Chip& chip, u8 status) {
    const bool was_active = std::exchange(chip.status, status) != 0;
    if (was_active != (status != 0) && chip.wiring.irq) chip.wiring.irq(!was_active);
}

/// Starts a period, or stops a timer whose run bit is clear.
void arm_timer(int which, int timer) {
    const Ym2151Chip& chip = table.chips[which];
    const int ticks = timer_ticks(timer, std::span(chip.engine.registers).subspan<TIMER_A_HIGH, 3>());
    if (chip.control(TIMER_RUN + timer))
        timer_adjust(chip.timers[timer], ticks * OPM_CLOCK_DIVIDER * time_in_hz(table.clock), 2 * which + timer);
    else
        timer_enable(chip.timers[timer], false);
}

void timer_expired(int parameter) {
    const int which = parameter / 2, timer = parameter % 2;
    Ym2151Chip& chip = table.chips[which];
    arm_timer(which, timer);
    if (chip.control(TIMER_FLAG_ENABLE + timer)) set_status(chip, chip.status | 1 << timer);
    if (timer == TIMER_A && chip.control(TIMER_SPEECH_MODE)) {
        stream_update(chip.stream);
        chip.engine.strike_keys();
    }
}

void write_register(int which, int number, u8 value) {
    Ym2151Chip& chip = table.chips[which];
    const u8 changed = chip.engine.registers[number] ^ value;
    chip.engine.write(number, value);

    if (number == TIMER_CONTROL) {
        set_status(chip, chip.status & ~bits(value, TIMER_FLAG_RESET, 2));
        for (const int timer : {TIMER_B, TIMER_A})
            if (bit(changed, TIMER_RUN + timer)) arm_timer(which, timer);
    } else if (number == PINS) {
        if (chip.wiring.port_write) chip.wiring.port_write(0, value >> 6);
    } else if (number < 32 && !bit(DOCUMENTED_REGISTERS, number)) {
        logerror("YM2151 Write %02x to undocumented register #%02x\n", value, number);
    }
}

void generate(int which, StreamOutputs outputs) {
    generate_stereo(outputs, [&](std::span<Stereo> sums) { table.chips[which].engine.add_channels(sums); });
}

// The documented items leave the timers to the machine's own, which a file does not bring back: here each running
// timer starts a whole period from its registers at the load. The address that the next data write reaches is saved
// with the status, so that a load between the two writes does not send the value elsewhere.
void state_loaded() {
    for (int which = 0; which < table.count; ++which) {
        table.chips[which].engine.state_loaded();
        for (const int timer : {TIMER_A, TIMER_B}) arm_timer(which, timer);
    }
}

} // namespace

bool YM2151_sh_start(const SoundSlot& slot) {
    if (table.count != 0) return false;
    const auto& record = sound_record<Ym2151Interface>(slot);
    table.clock = record.clock;
    // A rate of 0 is the sound switched off; it is kept, and the envelope and LFO steps stay 0. The chip's documented
    // start takes 44,100 Hz in its place, but that would only step envelopes that no sample is ever made from: the
    // timers, the status and the output pins, all that a program can see, run from the clock alone.
    table.sample_rate = stream_rate(record.clock, OPM_CLOCK_DIVIDER);

    for (const Ym2151Wiring& wiring : record.chips) {
        const int which = table.count++;
        Ym2151Chip& chip = table.chips[which];
        chip = {
            .wiring = wiring,
            .stream = open_stereo_streams(sound_name(slot), which, wiring.left_level, wiring.right_level,
                                          table.sample_rate, generate),
            .timers = {timer_alloc(timer_expired), timer_alloc(timer_expired)},
            .engine = OpmEngine(table.clock, table.sample_rate),
        };
        chip.engine.register_state(which);
        StateSection("YM2151.registers", which).add("status", chip.status).add("address", chip.address);
    }
    state_save_register_func_postload(state_loaded);
    return true;
}

void YM2151_sh_stop() { table.count = 0; }

void YM2151_sh_reset() {
    for (int which = 0; which < table.count; ++which) YM2151ResetChip(which);
}

// The flags are cleared through the timer control, which lets the interrupt go if it was active: a reset that cleared
// the status alone would leave the line held, with no flag left that the program could clear to release it.
void YM2151ResetChip(int which) {
    if (which >= table.count) return;
    write_register(which, TIMER_CONTROL, 3 << TIMER_FLAG_RESET);
    table.chips[which].engine = OpmEngine(table.clock, table.sample_rate);
    write_register(which, PINS, 0);
}

void YM2151_register_port_w(int which, Offset, u8 data) {
    if (which < table.count) table.chips[which].address = data;
}

void YM2151_data_port_w(int which, Offset, u8 data) {
    if (which >= table.count) return;
    stream_update(table.chips[which].stream);
    write_register(which, table.chips[which].address, data);
}

u8 YM2151_status_port_r(int which, Offset) { return which < table.count ? table.chips[which].status : 0; }
