// ADPCM-A: six channels of samples at a fixed rate. They are the YM2608's drums, and play from ROM on the YM2610.
#pragma once

#include "chips/sound/fm/operator.h"
#include "sound/sums.h"

namespace fm {

constexpr int ADPCM_A_CHANNELS = 6;

struct AdpcmADecoder {
    s32 signal = 0; ///< 12 bits, which wrap
    s32 step = 0;

    void decode(int nibble);
};

/// The bytes of a sample. Playing stops before the last.
struct SampleRange {
    u32 start = 0, end = 0;
};

/// The YM2608's six drums. These are synthesised, and only resemble those in the chip's ROM.
std::span<const u8> rhythm_memory();
constexpr std::array<SampleRange, ADPCM_A_CHANNELS> rhythm_ranges = {{
    {0x0000, 0x01BF}, // bass drum
    {0x01C0, 0x043F}, // snare drum
    {0x0440, 0x1B7F}, // top cymbal
    {0x1B80, 0x1CFF}, // high hat
    {0x1D00, 0x1F7F}, // tom-tom
    {0x1F80, 0x1FFF}, // rim shot
}};

class AdpcmA {
public:
    static constexpr int REGISTER_COUNT = 0x30;

    AdpcmA() = default;
    /// Without `fixed` ranges, the registers give them.
    explicit AdpcmA(std::span<const u8> sample_memory, std::span<const SampleRange> fixed = {})
        : memory(sample_memory), fixed_ranges(fixed) {}

    void reset();
    void write(int number, u8 value);
    /// `base` is the FM section's. Returns a bit for each channel that reached its end.
    u8 add_channels(std::span<Stereo> sums, double base);

    void register_state(const char* chip_name, int which);
    void state_loaded();

private:
    struct Channel {
        bool playing = false;
        u32 address = 0; ///< in nibbles
        Divider clock;
        AdpcmADecoder decoder;
    };

    SampleRange range(int number) const;
    void key_on(int number);
    bool add_channel(int number, std::span<Stereo> sums, u32 step);

    std::span<const u8> memory;
    std::span<const SampleRange> fixed_ranges;
    std::array<u8, REGISTER_COUNT> registers{};
    std::array<Channel, ADPCM_A_CHANNELS> channels;
};

/// The high half of a byte comes first. There are zeros beyond the memory.
constexpr int nibble_at(std::span<const u8> memory, u32 address) {
    return address / 2 < memory.size() ? memory[address / 2] >> (address % 2 == 0 ? 4 : 0) & 0x0F : 0;
}

} // namespace fm
