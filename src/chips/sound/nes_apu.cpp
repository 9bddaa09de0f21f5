// The 2A03's sound unit as the processor sees it, and the mix of its channels.
#include "chips/sound/nes_apu.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/text.h"
#include "chips/sound/nes_apu_channels.h"
#include "core/machine.h"
#include "sound/streams.h"
#include "sound/sums.h"

using namespace nes_apu;

namespace {

// Turns register writes into channel state, and channel state into mixed samples, for the chips
// kept in `apus`. Sound register writes and changes of settings go through `caught_up_apu`, which
// updates the stream before the state changes. When samples are wanted, `render` has
// `add_channels` sum a block of them, then smooths, doubles and clips each sum. At the start a
// chip's clock must be set before `apu_setparams` derives the timing from it, and the stream is
// opened last.
constexpr double NTSC_CLOCK = 1789772.7272727273;
constexpr Offset BASE_ADDRESS = 0x4000;
constexpr Offset SPRITE_DMA = 0x14, STATUS = 0x15; // after four registers for each channel

struct NesApu {
    int stream = NO_STREAM;
    WriteHandler8 sprite_dma = nullptr;
    double clock = NTSC_CLOCK;
    Timing timing;

    // The first square gets the borrow; the second is left at the default of 0, so its downward
    // sweeps subtract one less.
    std::array<ApuSquare, 2> squares = {ApuSquare{.sweep_borrow = 1}};
    ApuTriangle triangle;
    ApuNoise noise;
    ApuDmc dmc;
    ApuExtension extension;

    std::array<bool, APU_CHANNELS> muted{};
    ApuFilter filter = ApuFilter::average;
    // The last sum before smoothing, kept so that the filter runs on from one call to the next.
    int previous_sum = 0;
};

std::array<NesApu, MAX_NES_APUS> apus;

NesApu& caught_up_apu(int which) {
    stream_update(apus[which].stream);
    return apus[which];
}

/// Returns the level of the channels that are at rest, which it leaves out of the sums.
int add_channels(NesApu& apu, std::span<int> sums) {
    // A muted channel is not run, so its counters and wave go on from the same place when it
    // returns.
    const auto add = [&](ApuChannel name, auto& channel) {
        return apu.muted[name] ? 0 : add_samples(channel, apu.timing, sums);
    };
    if (apu.extension.process && !apu.muted[APU_EXTENSION])
        for (int& sum : sums) sum += apu.extension.process();
    return add(APU_SQUARE_0, apu.squares[0]) + add(APU_SQUARE_1, apu.squares[1]) + add(APU_TRIANGLE, apu.triangle) +
           add(APU_NOISE, apu.noise) + add(APU_DMC, apu.dmc);
}

/// In quarters.
int share_of_previous(ApuFilter filter) {
    if (filter == ApuFilter::none) return 0;
    return filter == ApuFilter::average ? 2 : 1;
}

/// Calls `store(index, sample)` for each of so many samples.
void render(NesApu& apu, std::size_t length, auto store) {
    const int smoothing = share_of_previous(apu.filter);
    int resting_level = 0, previous = apu.previous_sum;
    generate_in_blocks<int>(
        length, [&](std::span<int> sums) { resting_level = add_channels(apu, sums); },
        [&](std::size_t i, int sum) {
            sum += resting_level;
            // With a previous sum of 100 and a new one of 200, `average` gives 200 - 50 = 150 and
            // `weighted` gives 175, stored as 300 and 350. `previous` then takes the unsmoothed
            // sum, so no sample reaches further than the next one.
            store(i, clip_sample(2 * (sum + ((previous - sum) * smoothing >> 2))));
            previous = sum;
        });
    apu.previous_sum = previous;
}

void apu_write(NesApu& apu, Offset offset, u8 data) {
    const int number = offset % 4;
    switch (offset / 4) {
    case 0:
    case 1: write(apu.squares[offset / 4], number, data, apu.timing); break;
    case 2: write(apu.triangle, number, data, apu.timing); break;
    case 3: write(apu.noise, number, data, apu.timing); break;
    case 4: write(apu.dmc, number, data); break;
    }
    if (offset != STATUS) return;
    enable(apu.squares[0].length, bit(data, 0));
    enable(apu.squares[1].length, bit(data, 1));
    enable(apu.triangle, bit(data, 2));
    enable(apu.noise.length, bit(data, 3));
    enable(apu.dmc, bit(data, 4));
}

} // namespace

bool NESPSG_sh_start(const SoundSlot& slot) {
    const auto& record = sound_record<NesInterface>(slot);
    // The rate may be 0 with the sound off, and `apu_setparams` divides by it.
    const int rate = Machine->sample_rate != 0 ? Machine->sample_rate : 44100;
    apus = {};
    for (int i = 0; i < record.chips.size(); ++i) {
        NesApu& apu = apus[i];
        if (record.clock != 0) apu.clock = record.clock;
        apu.sprite_dma = record.chips[i].sprite_dma;
        apu.dmc.cpu = record.chips[i].cpu;
        apu_setparams(i, rate, static_cast<int>(Machine->description->frame_rate));
        // With the sound off the chips exist for their registers, but take no mixer channel.
        if (Machine->sample_rate != 0)
            apu.stream = stream_init(strprintf("NES APU %d", i), record.chips[i].mixing_level, rate, i, apu_process);
    }
    return true;
}

void NESPSG_sh_stop() {
    // The routines must be called before the array is cleared, which drops their pointers.
    for (const NesApu& apu : apus)
        if (apu.extension.shutdown) apu.extension.shutdown();
    apus = {};
}

void apu_reset(int which) {
    NesApu& apu = caught_up_apu(which);
    // The ascending order matters: a zero in a fourth register loads a length counter with 5
    // frames, and the last write, to `STATUS`, clears those counters again. Offset 0x14 matches no
    // channel in `apu_write`, so a reset starts no sprite DMA.
    for (Offset offset = 0; offset <= STATUS; ++offset) apu_write(apu, offset, 0);
    if (apu.extension.reset) apu.extension.reset();
}

void apu_setparams(int which, int sample_rate, int refresh_rate) {
    NesApu& apu = caught_up_apu(which);
    // With the default clock, 44100 Hz and 60 frames a second, a sample lasts about 40.58 cycles,
    // held as 2659740, and a frame 735 samples.
    apu.timing = {
        .cycles_per_sample = static_cast<int>(apu.clock * 0x10000 / sample_rate),
        .samples_per_frame = sample_rate / std::max(refresh_rate, 1),
    };
    // Lengths and delays already stored were counted in samples of the old timing, so they have to
    // be written anew.
    apu_reset(which);
}

void apu_setchan(int which, ApuChannel channel, bool on) { caught_up_apu(which).muted[channel] = !on; }

void apu_setfilter(int which, ApuFilter filter) { caught_up_apu(which).filter = filter; }

void apu_setext(int which, const ApuExtension& extension) {
    caught_up_apu(which).extension = extension;
    if (extension.init) extension.init();
}

void apu_process(int which, std::span<s16> samples) {
    render(apus[which], samples.size(), [samples](std::size_t i, s16 sample) { samples[i] = sample; });
}

void apu_process_8(int which, std::span<u8> samples) {
    // Flipping the top bit moves the signed range up: -32768 becomes 0x00, 0 becomes 0x80 and
    // 32767 becomes 0xFF.
    render(apus[which], samples.size(),
           [samples](std::size_t i, s16 sample) { samples[i] = high_byte(sample) ^ 0x80; });
}

u8 NESPSG_read(int which, Offset offset) {
    if (offset != STATUS) return high_byte(BASE_ADDRESS + offset); // what was last on the bus
    const NesApu& apu = apus[which];
    // The first square and the noise running alone read as 0x09.
    return apu.squares[0].length.is_running() | apu.squares[1].length.is_running() << 1 |
           apu.triangle.length.is_running() << 2 | apu.noise.length.is_running() << 3 | apu.dmc.enabled << 4 |
           apu.dmc.irq_occurred << 7;
}

void NESPSG_write(int which, Offset offset, u8 data) {
    // Sprite DMA changes no channel, so it is passed on without updating the stream.
    if (offset != SPRITE_DMA)
        apu_write(caught_up_apu(which), offset, data);
    else if (apus[which].sprite_dma)
        apus[which].sprite_dma(0, data);
    else
        logerror("NES apu reg %d write uncaught, data: %02x\n", offset, data);
}
