// Pitch, envelopes, modulation and drums of the two-operator chips.
#include "chips/sound/fm/opl.h"

#include "base/bits.h"
#include "base/tables.h"
#include "sound/sums.h"

namespace fm {

namespace {

constexpr EnvelopeModel OPL2_ENVELOPE = {.coarseness = 1, .slowest_shift = 12, .first_fast = 52};
constexpr EnvelopeModel OPLL_ENVELOPE = {.coarseness = 2, .slowest_shift = 13, .first_fast = 52};

enum CharacterBit { RATE_SCALING = 4, SUSTAINED, VIBRATO, TREMOLO };
constexpr int DAMP_RATE = 13;

/// In halves.
constexpr u8 multiples[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

/// How much softer the notes of the top octave are at the steepest key scaling, by the top of the F-number.
constexpr int top_octave_levels[16] = {0, 192, 256, 296, 320, 344, 360, 376, 384, 400, 408, 416, 424, 432, 440, 448};

/// A triangle with a longer stay at the bottom and a shorter one at the top.
constexpr auto tremolo_wave = tabulate<u8, 210>([](int i) { return std::max(std::min(i - 3, 213 - i), 0) / 4; });

constexpr int vibrato_offset(int depth, int phase) {
    const int quarter = phase % 4;
    const int offset = quarter == 0 ? depth : quarter == 2 ? 0 : depth / 2;
    return phase >= 3 && phase <= 5 ? -offset : offset;
}

void advance(OplChannel& channel) {
    for (OplOperator& op : channel.operators) op.phase += op.step;
}

s32 play(const OplOperator& op, u32 place, const Moment& now) {
    return op.output(place, now.tremolo, waves[op.waveform]);
}

} // namespace

void OplChannel::set_pitch(u16 value, bool note_select) {
    if (value == pitch) return;
    pitch = value;
    key_code = static_cast<u8>((pitch >> 10) * 2 + bit(pitch, note_select ? 8 : 9));
}

OplEngine::OplEngine(OplModel chip_model, int clock, int sample_rate)
    : model(chip_model), envelope_model(is_opll() ? OPLL_ENVELOPE : OPL2_ENVELOPE),
      base(frequency_base(clock, OPL_CLOCK_DIVIDER, sample_rate)) {
    for (OplChannel& channel : channels)
        for (OplOperator& op : channel.operators) op.envelope = envelope_model.silence();
}

void OplEngine::set_key(OplChannel& channel, KeySource source, bool on) const {
    for (OplOperator& op : channel.operators) op.set_key(source, on, first_state());
}

void OplEngine::set_rhythm(u8 value) {
    drums_on = bit(value, 5);
    const u8 keys = drums_on ? value : 0;
    set_key(channels[BASS_DRUM], KEY_RHYTHM, bit(keys, 4));
    channels[HAT_AND_SNARE].modulator().set_key(KEY_RHYTHM, bit(keys, 0), first_state());
    channels[HAT_AND_SNARE].carrier().set_key(KEY_RHYTHM, bit(keys, 3), first_state());
    channels[TOM_AND_CYMBAL].modulator().set_key(KEY_RHYTHM, bit(keys, 2), first_state());
    channels[TOM_AND_CYMBAL].carrier().set_key(KEY_RHYTHM, bit(keys, 1), first_state());
}

bool OplEngine::is_silent(const OplChannel& channel, bool as_drum) const {
    const auto& [modulator, carrier] = channel.operators;
    const bool is_frozen = is_opll() && !as_drum && modulator.state == RELEASE;
    return carrier.is_spent(envelope_model) && (is_frozen || modulator.is_spent(envelope_model));
}

void OplEngine::prepare(OplChannel& channel, bool as_drum) const {
    const int octaves_down = 7 - (channel.pitch >> 10);
    const int scaled_level = std::max(top_octave_levels[bits(channel.pitch, 6, 4)] - 64 * octaves_down, 0);

    for (OplOperator& op : channel.operators) {
        const int softer = op.level_scaling == 0 ? 0 : scaled_level >> (3 - op.level_scaling);
        op.total_level = (8 * op.level + softer) >> envelope_model.coarseness;
        op.set_tremolo(bit(op.character, TREMOLO));
        op.follow_envelope(envelope_model);

        const int sustain = op.sustain_release >> 4;
        op.sustain_level = (sustain == 15 && !is_opll() ? 31 : sustain) * 32 >> envelope_model.coarseness;

        const int scaling = channel.key_code >> (bit(op.character, RATE_SCALING) ? 0 : 2);
        const auto rate = [&](int value) { return envelope_model.rate(4 * value, scaling); };
        const bool is_sustained = bit(op.character, SUSTAINED);
        op.rates[ATTACK] = envelope_model.attack_rate(4 * (op.attack_decay >> 4), scaling);
        op.rates[DECAY] = rate(op.attack_decay & 0x0F);
        op.rates[RELEASE] = rate(op.sustain_release & 0x0F);
        op.rates[SUSTAIN] = is_sustained ? Rate{} : op.rates[RELEASE];
        op.rates[DAMP] = rate(DAMP_RATE);
        if (is_opll() && (!is_sustained || channel.sustain)) op.rates[RELEASE] = rate(op.fixed_release);
    }
    // The OPLL's melodies keep their timbre while they fade.
    if (is_opll() && !as_drum) channel.modulator().rates[RELEASE] = {};
}

void OplEngine::tune(OplChannel& channel, int vibrato) const {
    const int offset = vibrato_offset(bits(channel.pitch, 7, 3) >> vibrato_shift, vibrato);
    for (OplOperator& op : channel.operators) {
        const int pitch = channel.pitch + (bit(op.character, VIBRATO) ? offset : 0);
        const u32 step = truncate(bits(pitch, 0, 10) * 4096 * base) >> (7 - bits(pitch, 10, 3));
        op.step = step * multiples[op.character & 0x0F];
    }
}

RestMask OplEngine::tick(OplChannel& channel, u32 tick_number) const {
    RestMask rest = LONG_REST;
    for (OplOperator& op : channel.operators) {
        rest &= op.tick(tick_number, envelope_model);
        op.follow_envelope(envelope_model);
    }
    return rest;
}

Block OplEngine::run_clocks(std::span<Moment> moments) {
    constexpr u32 TREMOLO_PERIOD = tremolo_wave.size() << 24;
    const u32 step = truncate(base * 0x10000);
    const u32 tremolo_step = truncate(base * 0x40000), vibrato_step = truncate(base * 0x4000);
    const int tremolo_gain = ATTENUATION_PER_LEVEL << envelope_model.coarseness;

    const Block block = {counter + 1, moments};
    for (Moment& moment : moments) {
        tremolo_position = (tremolo_position + tremolo_step) % TREMOLO_PERIOD;
        vibrato_position += vibrato_step;
        const u32 ticks = chip_samples.advance(step);
        counter += ticks;
        moment = {
            .counter = counter,
            .tremolo = static_cast<u16>((tremolo_wave[tremolo_position >> 24] >> tremolo_shift) * tremolo_gain),
            .vibrato = static_cast<s8>(bits(vibrato_position, 24, 3)),
            .noise = bit(noise, 0),
        };
        // The noise is heard only through the drums, and stands still while they are off; where it starts again in
        // its sequence cannot be heard.
        for (u32 i = 0; drums_on && i < ticks; ++i) noise = (bit(noise, 0) ? noise ^ 0x800302 : noise) >> 1;
    }
    return block;
}

void OplEngine::add_channel(OplChannel& channel, const Block& block, std::span<s32> sums, bool as_drum) const {
    // The chip turns the phases and feedback of every channel at every sample; here a channel whose carrier is spent
    // and whose modulator is spent or held is skipped, and its feedback begins again from nothing. Nothing of it is
    // heard until its next key-on, and that restarts both phases, the OPLL's held modulator at the end of its damp:
    // only the few milliseconds of that modulator's fading tone start from another place.
    if (is_silent(channel, as_drum)) {
        channel.feedback.history = {};
        return;
    }
    prepare(channel, as_drum);
    const auto& [modulator, carrier] = channel.operators;
    const Wave &modulator_wave = waves[modulator.waveform], &carrier_wave = waves[carrier.waveform];
    const int modulation = channel.additive ? 0 : is_opll() ? 2 : 1;
    const int modulator_gain = channel.additive && !as_drum, carrier_gain = as_drum ? 2 : 1;

    EnvelopeSchedule schedule = {block.first_tick};
    int vibrato = -1;
    for (s32* sum = sums.data(); const Moment& now : block.moments) {
        const s32 first = channel.feedback.run(modulator, now.tremolo, modulator_wave);
        const s32 second = carrier.output(carrier.position() + first * modulation, now.tremolo, carrier_wave);
        *sum++ += first * modulator_gain + second * carrier_gain;

        schedule.run_to(now.counter, [&](u32 number) { return tick(channel, number); });
        if (now.vibrato != vibrato) [[unlikely]]
            tune(channel, vibrato = now.vibrato);
        advance(channel);
    }
}

/// The tom-tom is a plain tone. The other three jump between fixed places of their waves, led by the noise and by
/// bits of two of the phases.
void OplEngine::add_percussion(const Block& block, std::span<s32> sums) {
    const auto pair = std::span(channels).subspan<HAT_AND_SNARE>();
    if (is_silent(pair[0], true) && is_silent(pair[1], true)) return;
    for (OplChannel& channel : pair) prepare(channel, true);
    const auto& [hat, snare] = pair[0].operators;
    const auto& [tom, cymbal] = pair[1].operators;

    EnvelopeSchedule schedule = {block.first_tick};
    int vibrato = -1;
    for (s32* sum = sums.data(); const Moment& now : block.moments) {
        const u32 low = hat.position(), high = cymbal.position();
        const bool high_ring = is_opll() ? bit(high, 3) || bit(high, 5) : bit(high, 3) != bit(high, 5);
        const bool ring = bit(low, 2) != bit(low, 7) || bit(low, 3) || high_ring;
        const u32 hat_place = (ring ? 0x200 : 0) | (ring == now.noise ? 0xD0 : 0x34);
        const u32 snare_place = (bit(low, 8) ? 0x200 : 0x100) ^ (now.noise ? 0x100 : 0);
        *sum++ += 2 * (play(hat, hat_place, now) + play(snare, snare_place, now) + play(tom, tom.position(), now) +
                       play(cymbal, ring ? 0x300 : 0x100, now));

        schedule.run_to(now.counter, [&](u32 number) { return tick(pair[0], number) & tick(pair[1], number); });
        if (now.vibrato != vibrato) [[unlikely]] {
            vibrato = now.vibrato;
            for (OplChannel& channel : pair) tune(channel, vibrato);
        }
        for (OplChannel& channel : pair) advance(channel);
    }
}

void OplEngine::render_block(std::span<s16> melody, std::span<s16> drums) {
    std::array<Moment, Block::CAPACITY> moments;
    const Block block = run_clocks(std::span(moments).first(melody.size()));

    std::array<s32, Block::CAPACITY> melody_sums{}, drum_sums{};
    for (int i = 0; i < (drums_on ? BASS_DRUM : OPL_CHANNELS); ++i) add_channel(channels[i], block, melody_sums, false);
    if (drums_on) {
        auto& sums = drums.empty() ? melody_sums : drum_sums;
        add_channel(channels[BASS_DRUM], block, sums, true);
        add_percussion(block, sums);
    }
    for (std::size_t i = 0; i < melody.size(); ++i) melody[i] = clip_sample(melody_sums[i]);
    for (std::size_t i = 0; i < drums.size(); ++i) drums[i] = clip_sample(drum_sums[i]);
}

void OplEngine::render(std::span<s16> melody, std::span<s16> drums) {
    // Most programs never touch these chips, so the clocks of a silent one stand still.
    bool is_heard = false;
    for (int i = 0; i < OPL_CHANNELS; ++i) is_heard |= !is_silent(channels[i], drums_on && i >= BASS_DRUM);
    if (!is_heard) {
        std::ranges::fill(melody, 0);
        std::ranges::fill(drums, 0);
        return;
    }
    for (std::size_t start = 0; start < melody.size(); start += Block::CAPACITY) {
        const std::size_t length = std::min(Block::CAPACITY, melody.size() - start);
        render_block(melody.subspan(start, length), drums.empty() ? drums : drums.subspan(start, length));
    }
}

} // namespace fm
