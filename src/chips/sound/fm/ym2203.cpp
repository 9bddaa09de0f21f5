// The YM2203's bus.
#include "chips/sound/fm/ym2203.h"

#include "base/text.h"
#include "chips/sound/fm/opn.h"
#include "chips/sound/fm/ssg.h"
#include "core/machine.h"
#include "core/state.h"

namespace {

using namespace fm;

// Runs each YM2203 as an OpnEngine for its FM channels and timers, with an AY8910 section beside
// it for the SSG. Start fills the table, registers the load hook and resets the chips. From then
// on an even write latches a register number, an odd one sends its value to the engine, and the
// stream callback mixes the FM channels into samples. The table's count bounds every loop and
// handler, so stopping only has to set it to 0.
constexpr OpnModel YM2203 = {
    .name = "YM2203", .is_stereo = false, .clock_divider = 1, .sounding = 0b111, .update_interval = 0};

struct {
    std::array<OpnEngine, MAX_YM2203> chips;
    int count = 0;
} table;

std::span<OpnEngine> started_chips() { return std::span(table.chips).first(table.count); }

// The engine mixes into stereo sums even for this mono chip, so the left side alone becomes the
// sample, clipped to 16 bits.
void generate(int which, std::span<s16> samples) {
    generate_in_blocks<Stereo>(
        samples.size(), [&](std::span<Stereo> sums) { table.chips[which].add_channels(sums); },
        [&](std::size_t i, Stereo sum) { samples[i] = clip_sample(sum.left); });
}

} // namespace

bool YM2203_sh_start(const SoundSlot& slot) {
    const auto& record = sound_record<Ym2203Interface>(slot);
    // The count is tested first, so a second start returns before it touches the SSG sections
    // already running.
    if (table.count != 0 || !start_ssg_sections(slot, record)) return false;
    for (const Ym2203Wiring& wiring : record.chips) {
        const int which = table.count++;
        const std::string name = strprintf("%s #%d FM", sound_name(slot), which);
        // A timer's parameter holds the chip in its upper bits: 6 and 7 both reach chip 3.
        table.chips[which].start({
            .model = YM2203,
            .which = which,
            .clock = record.clock,
            .stream = stream_init(name, wiring.fm_level, Machine->sample_rate, which, generate),
            .ssg = ay8910_index_ym + which,
            .irq = wiring.irq,
            .timer_callback = [](int parameter) { table.chips[parameter / 2].timer_expired(parameter); },
        });
    }
    state_save_register_func_postload([] { std::ranges::for_each(started_chips(), &OpnEngine::state_loaded); });
    // This must follow the loop, because the reset walks only the chips counted so far.
    YM2203_sh_reset();
    return true;
}

void YM2203_sh_stop() {
    table.count = 0;
    AY8910_sh_stop_ym();
}

void YM2203_sh_reset() {
    for (int which = 0; which < table.count; ++which) YM2203ResetChip(which);
}

void YM2203ResetChip(int which) {
    if (which < table.count) table.chips[which].reset();
}

// The chip's handlers trust their number; here one of a chip that was not started drops its writes and reads 0, so
// that a map that names it cannot reach outside the table.
void YM2203Write(int which, Offset port, u8 data) {
    if (which >= table.count) return;
    OpnEngine& chip = table.chips[which];
    if (bit(port, 0)) {
        chip.write(chip.selected_address(), data);
        chip.set_busy();
    } else {
        chip.select(0, data);
        // Selecting an address is enough to set the prescaler; no data write has to follow.
        chip.select_prescaler(data);
    }
}

u8 YM2203Read(int which, Offset port) {
    if (which >= table.count) return 0;
    return bit(port, 0) ? table.chips[which].read_ssg() : table.chips[which].read_status();
}
