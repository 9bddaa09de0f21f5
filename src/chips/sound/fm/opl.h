// The engine of the YM3812 (OPL2) and of its small sister, the YM2413 (OPLL): nine channels of a modulator and a
// carrier, the last three of which can be five drums instead.
#pragma once

#include "chips/sound/fm/operator.h"

namespace fm {

constexpr int OPL_CLOCK_DIVIDER = 72;
constexpr int OPL_CHANNELS = 9;
enum OplDrumChannel { BASS_DRUM = 6, HAT_AND_SNARE, TOM_AND_CYMBAL };

enum class OplModel { opl2, opll };

/// The settings are kept as they are written; the engine works out the rest when it renders.
struct OplOperator : Operator {
    u8 character = 0; ///< tremolo, vibrato, sustained, rate scaling and four bits of multiple
    u8 level_scaling = 0;
    u8 level = 0; ///< in steps of 0.75 dB
    u8 attack_decay = 0;
    u8 sustain_release = 0;
    Waveform waveform = SINE;
    u8 fixed_release = 0; ///< OPLL: the rate that can stand in for the instrument's

    /// Two bits of scaling and six of level.
    void set_scaled_level(u8 value) {
        level_scaling = value >> 6;
        level = value & 0x3F;
    }
};

struct OplChannel {
    std::array<OplOperator, 2> operators;
    Feedback feedback;
    u16 pitch = 0; ///< three bits of block and ten of F-number
    u8 key_code = 0;
    bool additive = false;
    bool sustain = false; ///< OPLL: the pedal

    OplOperator& modulator() { return operators[0]; }
    OplOperator& carrier() { return operators[1]; }

    /// Key scaling goes by the block and by one bit of the F-number, the top one unless `note_select` is set.
    void set_pitch(u16 value, bool note_select = false);
};

class OplEngine {
public:
    OplEngine() = default;
    OplEngine(OplModel model, int clock, int sample_rate);

    void set_feedback(OplChannel& channel, int depth) const { channel.feedback.set_depth(depth, envelope_model); }
    void set_key(OplChannel& channel, KeySource source, bool on) const;
    /// Bit 5 turns the drums on, and bits 0-4 are their keys.
    void set_rhythm(u8 value);
    bool has_drums() const { return drums_on; }

    /// Without a buffer of their own the drums join the melody.
    void render(std::span<s16> melody, std::span<s16> drums = {});

    std::array<OplChannel, OPL_CHANNELS> channels;
    int tremolo_shift = 0; ///< 0 for the full depth
    int vibrato_shift = 0;

private:
    bool is_opll() const { return model == OplModel::opll; }
    EnvelopeState first_state() const { return is_opll() ? DAMP : ATTACK; }
    bool is_silent(const OplChannel& channel, bool as_drum) const;

    void prepare(OplChannel& channel, bool as_drum) const;
    void tune(OplChannel& channel, int vibrato) const;
    RestMask tick(OplChannel& channel, u32 counter) const;
    Block run_clocks(std::span<Moment> moments);
    void add_channel(OplChannel& channel, const Block& block, std::span<s32> sums, bool as_drum) const;
    void add_percussion(const Block& block, std::span<s32> sums);
    void render_block(std::span<s16> melody, std::span<s16> drums);

    OplModel model = OplModel::opl2;
    EnvelopeModel envelope_model{};
    double base = 0;
    bool drums_on = false;

    Divider chip_samples;
    u32 counter = 0;
    u32 tremolo_position = 0, vibrato_position = 0; ///< with 24 bits of fraction
    u32 noise = 1;
};

} // namespace fm
