// What a sample of output costs, mixer included: each chip and player with all its voices sounding, and silent.
#include "benchmark.h"

#include "base/spans.h"
#include "chips/sound/astrocade.h"
#include "chips/sound/ay8910.h"
#include "chips/sound/beep.h"
#include "chips/sound/dac.h"
#include "chips/sound/fm/ym2151.h"
#include "chips/sound/fm/ym2203.h"
#include "chips/sound/fm/ym2413.h"
#include "chips/sound/fm/ym2608.h"
#include "chips/sound/fm/ym2612.h"
#include "chips/sound/fm/ym3812.h"
#include "chips/sound/k051649.h"
#include "chips/sound/nes_apu.h"
#include "chips/sound/okim6295.h"
#include "chips/sound/pokey.h"
#include "chips/sound/qsound.h"
#include "chips/sound/saa1099.h"
#include "chips/sound/samples.h"
#include "chips/sound/sn76496.h"
#include "chips/sound/speaker.h"
#include "chips/sound/tia_sound.h"
#include "chips/sound/tms5110.h"
#include "chips/sound/tms5220.h"
#include "chips/sound/votrax.h"
#include "chips/sound/wave.h"
#include "core/timer.h"
#include "host/files.h"
#include "host/options.h"
#include "media/cassette.h"
#include "media/startup.h"
#include "sound/mixer.h"
#include "support/scratch.h"
#include "support/sound_bench.h"
#include "support/wav_file.h"

namespace {

// A frame is exactly 735 samples, so measure() can count in whole samples.
constexpr int RATE = 44100, FRAMES = 60;

using Registers = std::initializer_list<std::pair<int, int>>;

// Writes go out in the order listed, which the players rely on where a key-on or an enable must
// follow the settings it starts.
void program(auto write, Registers registers) {
    for (const auto& [number, value] : registers) write(number, value);
}

void play_beep() { beep_set_state(0, true); }

void play_sn76496() {
    // A tone takes two bytes, the low four bits of its period first: 0x8E and 0x0F give 0x0FE, or
    // 254, about 440 Hz at this clock. The last four bytes set all attenuations to none.
    for (const u8 byte : {0x8E, 0x0F, 0xA9, 0x0C, 0xCF, 0x07, 0xE4, 0x90, 0xB0, 0xD0, 0xF0}) SN76496_0_w(0, byte);
}

// One channel has the noise and one the envelope.
void play_ay8910() {
    program(bound<AYWriteReg, 0>, {{0, 254}, {2, 201}, {4, 127}, {6, 16}, {7, 0x18}, {8, 15}, {9, 16}, {10, 15}});
    // Shape 10 falls and rises for ever, so the envelope never settles into silence. The shape
    // comes last because writing it restarts the envelope.
    program(bound<AYWriteReg, 0>, {{12, 4}, {13, 10}});
}

void play_saa1099() {
    const auto write = [](int number, int value) {
        saa1099_control_port_0_w(0, number);
        saa1099_write_port_0_w(0, value);
    };
    // An octave register serves two channels, so i / 2 writes each of the three twice with the
    // same value.
    for (int i = 0; i < 6; ++i) program(write, {{i, 0xFF}, {8 + i, 40 * i}, {0x10 + i / 2, 0x34}});
    program(write, {{0x14, 0x3F}, {0x15, 0x09}, {0x16, 0x12}, {0x18, 0x8A}, {0x19, 0x86}, {0x1C, 1}});
}

void play_astrocade() {
    program(astrocade_sound1_w, {{0, 70}, {1, 27}, {2, 22}, {3, 18}, {4, 0x45}, {5, 0x3F}, {6, 0xFF}, {7, 0x81}});
}

void play_k051649() {
    // Four waves of 32 steps, each a sawtooth: steps of 8 go through 256 values in 32 bytes.
    for (int i = 0; i < 128; ++i) K051649_waveform_w(i, i * 8);
    for (int i = 0; i < 5; ++i) {
        // The periods run from 250 down to 130 and fit the low byte, so the high registers are
        // left alone.
        K051649_frequency_w(2 * i, 250 - 30 * i);
        K051649_volume_w(i, 15);
    }
    K051649_keyonoff_w(0, 0x1F);
}

void play_pokey() {
    program(pokey1_w, {{0, 72}, {1, 0xA8}, {2, 57}, {3, 0xA8}, {4, 35}, {5, 0xC8}, {6, 10}, {7, 0x88}});
}

void play_tia() { program(tia_sound_w, {{0x15, 4}, {0x16, 8}, {0x17, 20}, {0x18, 3}, {0x19, 15}, {0x1A, 15}}); }

void play_nes() {
    // Register 0x15 enables the channels before the writes to 3, 7, 0x0B and 0x0F, since a length
    // counter loads only while its channel is enabled.
    program(NESPSG_0_w, {{0x10, 0x4A}, {0x13, 0xFF}, {0x15, 0x1F}, {0, 0xBF}, {2, 253}, {3, 0}, {4, 0xA7}, {6, 169}});
    program(NESPSG_0_w, {{7, 0}, {8, 0xFF}, {0x0A, 253}, {0x0B, 0}, {0x0C, 0x3F}, {0x0E, 8}, {0x0F, 0}});
}

// The speak command has the chip fetch its own speech data, which comes from the callback given in
// benchmarks().
void play_tms5220() { tms5220_data_w(0, 0x50); }

/// Frames that never hold a stop code, for no four ones follow each other anywhere in the repeated pattern.
bool next_speech_bit() {
    static constexpr std::string_view pattern = "1100101110";
    // The position carries on from one run to the next; the pattern may be entered anywhere, since
    // even across its seam there are at most three ones in a row.
    static size_t at = 0;
    return pattern[at++ % pattern.size()] == '1';
}

void play_tms5110() {
    // The command waits on the CTL pins until PDC falls from 1 to 0, so it has to be put there
    // first.
    tms5110_CTL_w(0, 0x0A);
    tms5110_PDC_w(0, 1);
    tms5110_PDC_w(0, 0);
}

/// A 1 kHz square wave, written by the processor as the machines with one-bit sound and DACs write theirs.
template <auto write> void play_square_wave() {
    timer_adjust(timer_alloc(
                     [](int) {
                         // Static because the callback captures nothing; each instantiation of the
                         // template has its own. A later run may start on the other level, which
                         // changes only the phase.
                         static bool high;
                         write((high = !high) ? 1 : 0);
                     },
                     TimerLife::run),
                 0, 0, 0.5e-3);
}

void play_dac() {
    // The two levels lie 0x60 either side of the middle, 0x80.
    play_square_wave<[](int high) { DAC_data_w(0, high ? 0xE0 : 0x20); }>();
}

void play_speaker() {
    play_square_wave<[](int high) { speaker_level_w(0, high); }>();
}

/// A recorded 400 Hz tone of a quarter of a second, which the player and the speech chip repeat.
void write_tone(const std::string& path) {
    options.use_samples = true;
    search_paths[FT_SAMPLE] = std::string(".");
    // At 8000 samples a second, 20 to a period give the 400 Hz. The 2000 samples are 100 whole
    // periods, so the tone repeats without a jump at the seam.
    write_file(path, wav_file(sine_wave(20, 12800, 2000), 8000, 16));
}

constexpr const char* sample_names[] = {"tone"};

// Looped, as the quarter of a second would otherwise be over before measure() starts counting.
void play_samples() { sample_start(0, 0, true); }

void play_votrax() {
    // The speech chip has no sound slot here, so its mixer channel is allocated by hand once the
    // machine stands. The same code is written every 0.2 seconds, before the recording's 0.25
    // seconds are up.
    sh_votrax_start(mixer_allocate_channel(25));
    timer_adjust(timer_alloc([](int) { votrax_w(0x2B); }, TimerLife::run), 0, 0, 0.2);
}

const SystemDriver tape_deck = {
    .name = "deck",
    .device_config_constructor = [](DeviceConfigBlock& config) { config.add(cassette_device_specify()); },
};

// Runs while the machine is built. The tape itself is put in later by play_tape(), so the silent
// run measures a deck with no tape; measure() shuts the devices down afterwards.
void start_tape_deck() {
    write_file("tone.wav", wav_file(sine_wave(40, 20000, 96000), 48000));
    devices_init(tape_deck, {});
}

void play_tape() { image_load(cassette_slot(), "./tone.wav"); }

void play_okim6295() {
    // The first phrase's entry, a start of 0x000100 and an end of 0x00FFFF, laid over the random
    // bytes that measure() put there. At two samples a byte and 7576 a second it lasts some 17
    // seconds, well past the measurement.
    copy_bytes(memory_region(REGION_SOUND1), std::array<u8, 6>{0, 1, 0, 0, 0xFF, 0xFF});
    // The first byte selects phrase 0, the second starts it on all four voices without
    // attenuation.
    for (const u8 byte : {0x80, 0xF0}) OKIM6295_data_0_w(0, byte);
}

void play_qsound() {
    for (int i = 0; i < 16; ++i) {
        // Each voice has eight registers. A loop as long as the end address, 0x1000, takes the
        // voice back to the start, so it does not run out; the pitches rise from 0x800 to 0x1700.
        program(qsound_set_command, {{8 * i + 2, 0x800 + 0x100 * i}, {8 * i + 4, 0x1000}, {8 * i + 5, 0x1000}});
        program(qsound_set_command, {{0x80 + i, 0x20}, {8 * i + 6, 0x400}});
    }
}

/// Registers from 0x100 up are behind the second pair of ports.
template <auto write> void write_fm(int number, int value) {
    // The address goes to an even port and the value to the odd one after it: 0x30 uses ports 0
    // and 1, 0x130 ports 2 and 3.
    write(0, number >> 8 << 1, number);
    write(0, number >> 8 << 1 | 1, value);
}

// Every FM operator has feedback or a modulator, tremolo, vibrato and an envelope that is still falling.

void play_ym2413() {
    constexpr auto write = write_fm<YM2413Write>;
    // Registers 0 to 7 are the patch the user defines, set before bit 4 of 0x20 + i keys each
    // channel on.
    program(write, {{0, 0xE1}, {1, 0xE1}, {2, 0x10}, {3, 5}, {4, 0xF1}, {5, 0xF1}, {6, 0xF0}, {7, 0xF0}});
    for (int i = 0; i < 9; ++i) program(write, {{0x10 + i, 20 * i}, {0x20 + i, 0x19}});
}

void play_ym3812() {
    constexpr auto write = write_fm<YM3812Write>;
    for (int i = 0; i < 0x16; ++i) program(write, {{0x20 + i, 0xE1}, {0x60 + i, 0xF1}, {0x80 + i, 0xF0}});
    for (int i = 0; i < 9; ++i) program(write, {{0xC0 + i, 0x0A}, {0xA0 + i, 20 * i}, {0xB0 + i, 0x32}});
    // Turns on the rhythm mode with all its drums, and the deeper tremolo and vibrato.
    write(0xBD, 0xFF);
}

void play_ym2151() {
    constexpr auto write = write_fm<YM2151_word_w>;
    // Register 0x19 holds two depths, told apart by bit 7: 0x20 sets the tremolo's and 0xA0 the
    // vibrato's.
    program(write, {{0x18, 0xD0}, {0x19, 0x20}, {0x19, 0xA0}, {0x1B, 2}});
    for (int i = 0; i < 32; ++i)
        program(write, {{0x40 + i, 0x11}, {0x80 + i, 0x1F}, {0xA0 + i, 0x83}, {0xE0 + i, 0xF0}});
    // Channel i takes algorithm i, so all eight ways of joining the operators are heard. Register
    // 8 comes last and keys on the four operators of the channel.
    for (int i = 0; i < 8; ++i)
        program(write, {{0x20 + i, 0xE8 + i}, {0x28 + i, 0x40 + i}, {0x38 + i, 0x41}, {8, 0x78 + i}});
}

template <auto port_write, int channels> void play_opn() {
    constexpr auto write = write_fm<port_write>;
    program(write, {{0x22, 0x0B}, {0x29, 0x80}});
    for (int channel = 0; channel < channels; ++channel) {
        // Three channels to a bank: channel 4 is the second of the upper bank, 0x101. Its four
        // operators then lie 4 registers apart.
        const int first = channel / 3 * 0x100 + channel % 3;
        for (int i = first; i < first + 16; i += 4)
            program(write, {{0x30 + i, 0x11}, {0x50 + i, 0x1F}, {0x60 + i, 0x83}, {0x80 + i, 0xF0}});
        // The high part of the pitch at 0xA4 is only latched, and takes effect when the low part
        // at 0xA0 is written, so this order matters.
        program(write, {{0xA4 + first, 0x24}, {0xA0 + first, 30 * channel}, {0xB0 + first, 0x28 + channel}});
        // The key-on register skips code 3, so channels 3 to 5 are numbered 4 to 6: channel 4 is
        // keyed on by 0xF5.
        program(write, {{0xB4 + first, 0xD4}, {0x28, 0xF0 + channel + channel / 3}});
    }
}

/// The plain chip lacks the first channel of each half; writing to them does nothing.
template <auto port_write> void play_ym2610() {
    constexpr auto write = write_fm<port_write>;
    play_opn<port_write, 6>();
    // The sample ends at block 0xFF of 256 bytes, which takes in the whole 64 KiB region. Register
    // 0x10 starts it, repeating, and so comes after the others.
    program(write, {{0x11, 0xC0}, {0x14, 0xFF}, {0x1A, 0x80}, {0x1B, 0x80}, {0x10, 0x90}});
    for (int i = 0; i < 6; ++i) write(0x120 + i, 0xFF);
    // Register 0x100 keys on the six sample channels, once their ends are set.
    program(write, {{0x101, 0x30}, {0x100, 0x3F}});
}

/// What a player needs besides its slot: files and devices, made while the machine is built.
struct Setting {
    bool stereo = false;
    // Called by measure() after the sound region is filled; null when there is nothing to prepare.
    void (*prepare)() = nullptr;
};

// Builds a machine around one sound slot, checks that it is heard or silent as expected, and then
// counts one second of output. A null play leaves the chip untouched for the silent figure; a slot
// of SOUND_NONE adds no chip, for a player that finds its own channel.
u64 measure(const SoundSlot& slot, Setting setting, void (*play)()) {
    const ScratchFolder folder;
    const bool has_slot = slot.sound_type != SOUND_NONE;
    u64 samples = 0;
    {
        SoundBench bench(RATE, [&](MachineDescription& machine) {
            if (has_slot) machine_add_sound(machine, slot);
            if (setting.stereo) in_stereo(machine);
            // The seed is fixed, so each run plays the same bytes.
            copy_bytes(new_memory_region(REGION_SOUND1, 64_KiB), random_bytes(64_KiB, 1));
            if (setting.prepare) setting.prepare();
        });
        if (play) play();
        // Two seconds are run uncounted, which also takes the start-up out of the figure. A
        // mismatch leaves only a remark, which main prints beside the result; the count goes on.
        if (const bool is_heard = bench.listen(2).part(1.9).swing() != 0; is_heard != (play != nullptr))
            remark("not playing as it should");

        start_counting();
        bench.run_for(FRAMES / 60.0);
        stop_counting();
        samples = FRAMES * (RATE / 60);
    }
    if (devices_inited) devices_exit();
    options = {};
    return samples;
}

} // namespace

std::vector<Benchmark> benchmarks() {
    std::vector<Benchmark> list;
    // Each chip sounding, and silent.
    const auto add = [&](const std::string& name, double budget, double silent_budget, auto record, void (*play)(),
                         Setting setting = {}) {
        // The slot points at the record held inside this closure, which is copied into both
        // benchmarks below, so it lives for as long as they can be run.
        const auto run = [=](void (*start)()) { return measure({"chip", record.sound_type, &record}, setting, start); };
        list.push_back({"sound/" + name, "sample", budget, [=] { return run(play); }});
        list.push_back({"sound/" + name + "-silent", "sample", silent_budget, [=] { return run(nullptr); }});
    };
    add("beep", 26.9, 20, BeepInterface{{50}}, play_beep);
    add("speaker", 36.1, 20.4, SpeakerInterface{{50}}, play_speaker);
    add("dac", 35.3, 20.4, DacInterface{{50}}, play_dac);
    add("samples", 28.8, 10.7, SamplesInterface{1, 50, sample_names}, play_samples,
        {.prepare = [] { write_tone("bench/tone.wav"); }});
    // The silent run prepares its files and devices too, so the pair differs only in play_tape().
    add("wave", 48.6, 20, default_wave_interface, play_tape, {.prepare = start_tape_deck});
    add("sn76496", 87, 20, Sn76496Interface{{{3579545, 100}}}, play_sn76496);
    add("ay8910", 115, 30.1, Ay8910Interface{1789773, {{30}}}, play_ay8910);
    add("saa1099", 127, 57.2, Saa1099Interface{{{50, 50}}}, play_saa1099, {true});
    add("astrocade", 107, 20, AstrocadeInterface{1789773, {100}}, play_astrocade);
    add("k051649", 87.5, 29.6, K051649Interface{1789773, 25}, play_k051649);
    add("pokey", 55.4, 35.7, PokeyInterface{1789790, {{100}}}, play_pokey);
    add("tia", 49.7, 20.4, TiaInterface{31400, 100}, play_tia);
    add("nes", 142, 42.3, NesInterface{0, {{100}}}, play_nes);
    add("tms5110", 87.4, 40.5, Tms5110Interface{640000, 50, next_speech_bit}, play_tms5110);
    add("tms5220", 95.7, 44, Tms5220Interface{680000, 50, nullptr, [](int) { return 10; }}, play_tms5220);
    add("okim6295", 144, 35.1, Okim6295Interface{{{7576, REGION_SOUND1, 30}}}, play_okim6295);
    add("qsound", 389, 50.3, QSoundInterface{4000000, REGION_SOUND1, 100, 100}, play_qsound, {true});
    add("ym2413", 619, 25.4, Ym2413Interface{3579545, {{50, 50}}}, play_ym2413);
    add("ym3812", 615, 20.3, Ym3812Interface{3579545, {{50}}}, play_ym3812);
    add("ym2151", 1140, 90.9, Ym2151Interface{3579545, {{50, 50}}}, play_ym2151, {true});
    add("ym2203", 467, 62.4, Ym2203Interface{3993600, {{50, {20}}}}, play_opn<YM2203Write, 3>);
    add("ym2612", 878, 80.7, Ym2612Interface{7670442, {{50, 50}}}, play_opn<YM2612Write, 6>, {true});
    add("ym2608", 907, 110, Ym2608Interface{8000000, {{50, 50, {20}}}}, play_opn<YM2608Write, 6>, {true});
    add("ym2610", 1040, 109, Ym2610Interface{8000000, {{50, 50, {20}, nullptr, REGION_SOUND1, REGION_SOUND1}}},
        play_ym2610<YM2610Write>, {true});
    add("ym2610b", 1310, 110, Ym2610BInterface{8000000, {{50, 50, {20}, nullptr, REGION_SOUND1, REGION_SOUND1}}},
        play_ym2610<YM2610Write>, {true});
    // Added by hand, as there is no interface record to give add(), and without a silent twin.
    list.push_back({"sound/votrax", "sample", 28.8,
                    [] { return measure({}, {.prepare = [] { write_tone("votrax/R.wav"); }}, play_votrax); }});
    return list;
}
