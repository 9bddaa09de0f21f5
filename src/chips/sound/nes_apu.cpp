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

constexpr double NTSC_CLOCK = 1789772.7272727273;
constexpr Offset BASE_ADDRESS = 0x4000;
constexpr Offset SPRITE_DMA = 0x14, STATUS = 0x15; // after four registers for each channel

struct NesApu {
    int stream = NO_STREAM;
    WriteHandler8 sprite_dma = nullptr;
    Timing timing;

    std::array<ApuSquare, 2> squares = {ApuSquare{.sweep_borrow = 1}};
    ApuTriangle triangle;
    ApuNoise noise;
    ApuDmc dmc;
    int previous_sum = 0;
};

std::array<NesApu, MAX_NES_APUS> apus;

// Adding each sum to the one before both smooths the output and brings it to full scale.
void apu_process(int which, std::span<s16> samples) {
    NesApu& apu = apus[which];
    int resting_level = 0, previous = apu.previous_sum;
    generate_in_blocks<int>(
        samples.size(),
        [&](std::span<int> sums) {
            resting_level = add_samples(apu.squares[0], apu.timing, sums);
            resting_level += add_samples(apu.squares[1], apu.timing, sums);
            resting_level += add_samples(apu.triangle, apu.timing, sums);
            resting_level += add_samples(apu.noise, apu.timing, sums);
            resting_level += add_samples(apu.dmc, apu.timing, sums);
        },
        [&](std::size_t i, int sum) {
            sum += resting_level;
            samples[i] = clip_sample((sum + previous) & ~1);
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
    const int rate = Machine->sample_rate != 0 ? Machine->sample_rate : 44100;
    const Timing timing = {
        .cycles_per_sample = static_cast<int>((record.clock != 0 ? record.clock : NTSC_CLOCK) * 0x10000 / rate),
        .samples_per_frame = rate / std::max(static_cast<int>(Machine->description->frame_rate), 1),
    };

    apus = {};
    for (int i = 0; i < record.chips.size(); ++i) {
        NesApu& apu = apus[i];
        apu.timing = timing;
        apu.sprite_dma = record.chips[i].sprite_dma;
        apu.dmc.cpu = record.chips[i].cpu;
        for (Offset offset = 0; offset <= STATUS; ++offset) apu_write(apu, offset, 0);
        apu.stream = stream_init(strprintf("NES APU %d", i), record.chips[i].mixing_level, rate, i, apu_process);
    }
    return true;
}

u8 NESPSG_read(int which, Offset offset) {
    if (offset != STATUS) return high_byte(BASE_ADDRESS + offset); // what was last on the bus
    const NesApu& apu = apus[which];
    return apu.squares[0].length.is_running() | apu.squares[1].length.is_running() << 1 |
           apu.triangle.length.is_running() << 2 | apu.noise.length.is_running() << 3 | apu.dmc.enabled << 4 |
           apu.dmc.irq_occurred << 7;
}

void NESPSG_write(int which, Offset offset, u8 data) {
    NesApu& apu = apus[which];
    if (offset != SPRITE_DMA) {
        stream_update(apu.stream);
        apu_write(apu, offset, data);
    } else if (apu.sprite_dma) {
        apu.sprite_dma(0, data);
    } else {
        logerror("NES apu reg %d write uncaught, data: %02x\n", offset, data);
    }
}
