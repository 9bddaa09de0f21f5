// The YM2612's bus and DAC.
#include "chips/sound/fm/ym2612.h"

#include "base/log.h"
#include "chips/sound/fm/opn.h"
#include "core/machine.h"
#include "core/state.h"

namespace {

using namespace fm;

constexpr OpnModel YM2612 = {.name = "YM2612", .timers_run_on = true};

enum Register { DAC_DATA = 0x2A, DAC_ENABLE = 0x2B };
constexpr int DAC_CHANNEL = 5;
constexpr u8 DAC_ZERO = 0x80;

struct {
    std::array<OpnEngine, MAX_YM2612> chips;
    int count = 0;
} table;

// The DAC's switch is read as its samples are made, and the stream is brought up to date before every write, that one
// too: the switch takes hold where the program wrote it, not back at the stream's last update.
void generate(int which, StreamOutputs outputs) {
    OpnEngine& chip = table.chips[which];
    const bool has_dac = bit(chip.registers[DAC_ENABLE], 7);
    const Stereo dac = chip.channel(DAC_CHANNEL).panned((chip.registers[DAC_DATA] - DAC_ZERO) * 256);
    generate_stereo(outputs, [&](std::span<Stereo> sums) {
        if (has_dac) std::ranges::fill(sums, dac);
        chip.add_channels(sums, has_dac << DAC_CHANNEL);
    });
}

void state_loaded() {
    for (int which = 0; which < table.count; ++which) table.chips[which].state_loaded();
}

} // namespace

bool YM2612_sh_start(const SoundSlot& slot) {
    if (table.count != 0) return false;
    const auto& record = sound_record<Ym2612Interface>(slot);
    for (const auto& [left, right, irq] : record.chips) {
        const int which = table.count++;
        OpnEngine& chip = table.chips[which];
        chip.start({
            .model = YM2612,
            .which = which,
            .clock = record.clock,
            .stream = open_stereo_streams(sound_name(slot), which, left, right, Machine->sample_rate, generate),
            .irq = irq,
            .timer_callback = [](int parameter) { table.chips[parameter / 2].timer_expired(parameter); },
        });
        chip.has_six_channels = true;
        // The chip would start with its DAC's output at 0 but its register at 0, from which a state load works the
        // output out again, as -32,768: a machine that enables the DAC before writing a sample would then click.
        // The output is only ever taken from the register here, so the register starts at the value of silence.
        chip.registers[DAC_DATA] = DAC_ZERO;
    }
    state_save_register_func_postload(state_loaded);
    YM2612_sh_reset();
    return true;
}

void YM2612_sh_stop() { table.count = 0; }

void YM2612_sh_reset() {
    for (int which = 0; which < table.count; ++which) YM2612ResetChip(which);
}

void YM2612ResetChip(int which) {
    if (which >= table.count) return;
    OpnEngine& chip = table.chips[which];
    const u8 dac = chip.registers[DAC_DATA];
    chip.reset();
    chip.registers[DAC_DATA] = dac;
}

// A chip that the machine's record does not start has no state for the documented bus to reach: its writes are
// dropped and its reads give 0.
void YM2612Write(int which, Offset port, u8 data) {
    if (which >= table.count) return;
    OpnEngine& chip = table.chips[which];
    if (!bit(port, 0))
        chip.select(port, data);
    else if (chip.is_selected(port))
        chip.write(chip.selected(), data);
}

u8 YM2612Read(int which, Offset port) {
    if (port % 4 != 0) logerror("YM2612 #%d:A=%d read unmapped area\n", which, port);
    return which < table.count ? table.chips[which].read_status() : 0;
}
