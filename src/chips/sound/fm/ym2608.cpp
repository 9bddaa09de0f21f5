// How the YM2608 and the YM2610 share their bus and their status among their sections.
#include "chips/sound/fm/ym2608.h"

#include "base/log.h"
#include "chips/sound/fm/adpcm_a.h"
#include "chips/sound/fm/delta_t.h"
#include "chips/sound/fm/opn.h"
#include "chips/sound/fm/ssg.h"
#include "core/machine.h"
#include "core/state.h"

namespace {

using namespace fm;

// Joins an FM engine, an SSG section, an ADPCM-A unit and a Delta-T unit into one chip behind four
// ports. The YM2608 lives in one family table and both YM2610 types in the other, and templates on
// the family share the start, mixing and load code. Bus writes go to the FM engine first and then
// to the section that owns the register. Flags from the sample units come back by two routes: into
// the FM engine's status on the YM2608, and into end_flags on the YM2610. Each family's count
// bounds its loops and handlers.
constexpr OpnModel YM2608 = {.name = "YM2608", .output_shift = 1};
// Bits 1, 2, 4 and 5 are set, so channels 0 and 3 are the ones that generate reports when a
// program keys them.
constexpr OpnModel YM2610 = {.name = "YM2610", .output_shift = 1, .sounding = 0b11'0110};
// The name is the YM2610's, so the state sections of both types are named alike.
constexpr OpnModel YM2610B = {.name = "YM2610", .output_shift = 1};

// A data byte reaches only 0xFF, so the numbers from 0x100 up need a bit that comes from the port.
enum OpnaRegister { RHYTHM = 0x10, IRQ_ENABLE = 0x29, IDENTITY = 0xFF, OPNA_DELTA_T = 0x100, FLAG_CONTROL = 0x110 };
enum OpnbRegister { OPNB_DELTA_T = 0x10, END_FLAG_CONTROL = 0x1C, OPNB_ADPCM_A = 0x100 };

// On the YM2608, 0x1F covers five flags and 0x1C the upper three of them, which leaves bits 0 and
// 1 to the timers.
constexpr u8 FIRST_STATUS_BITS = 0x83, OPNA_FLAGS = 0x1F, OPNA_SAMPLE_FLAGS = 0x1C, OPNA_PLAYING = 0x20;
constexpr u8 OPNB_DELTA_T_ENDED = 0x80;

struct Chip {
    OpnEngine fm;
    AdpcmA adpcm_a;
    DeltaT delta_t;
    u8 masked_flags = 0; ///< the YM2608's status flags, or the YM2610's end flags
    u8 end_flags = 0;    ///< YM2610: the ADPCM-A channels, and Delta-T in bit 7
};

// The YM2610 and YM2610B share opnb, so while one type is started, starting the other fails.
struct Family {
    std::array<Chip, MAX_YM2608> chips;
    int count = 0;
    u8 sounding = 0;

    std::span<Chip> started() { return std::span(chips).first(count); }
} opna, opnb;

// A masked flag is lost, not held back: flags 0x05 under mask 0x04 add only 0x01, and clearing the
// mask later does not bring the other back.
void raise_end_flags(Chip& chip, u8 flags) { chip.end_flags |= flags & ~chip.masked_flags; }

// The status takes the flag even when it is masked; the mask acts later, on the interrupt and on
// the status read.
void set_opna_flag(int which, DeltaT::Flag flag, bool on) { opna.chips[which].fm.set_status(flag, on); }

// End flags latch, so the on/off argument is ignored: only a write to END_FLAG_CONTROL or a reset
// clears one.
void set_opnb_flag(int which, DeltaT::Flag flag, bool) {
    if (flag == DeltaT::ENDED) raise_end_flags(opnb.chips[which], OPNB_DELTA_T_ENDED);
}

// The family is a template parameter so that the stream gets a plain function that already knows
// its table.
template <Family& family> void generate(int which, StreamOutputs outputs) {
    Chip& chip = family.chips[which];
    for (int number = 0; number < OPN_CHANNELS; ++number)
        if (!bit(family.sounding, number) && chip.fm.channel(number).operators[C2].key != 0)
            logerror("YM2610-%d.CH%d is playing,Check whether the type of the chip is YM2610B\n", which, number);

    // All three sections add to the same sums. ADPCM-A returns the channels that ended as flags,
    // while Delta-T reports through its set_flag callback.
    generate_stereo(outputs, [&](std::span<Stereo> sums) {
        chip.fm.add_channels(sums);
        chip.delta_t.add_channel(sums, chip.fm.frequency_base());
        raise_end_flags(chip, chip.adpcm_a.add_channels(sums, chip.fm.frequency_base()));
    });
}

void reset_sections(Chip& chip) {
    chip.fm.reset();
    chip.adpcm_a.reset();
    chip.delta_t.reset();
    // Cleared after the sections' resets, so an end flag raised during them does not survive.
    chip.masked_flags = chip.end_flags = 0;
}

template <Family& family> void state_loaded() {
    for (Chip& chip : family.started()) {
        chip.fm.state_loaded();
        chip.adpcm_a.state_loaded();
        chip.delta_t.state_loaded();
    }
}

template <Family& family, typename Record> bool start(const SoundSlot& slot, const OpnModel& model) {
    const auto& record = sound_record<Record>(slot);
    if (family.count != 0 || !start_ssg_sections(slot, record)) return false;
    constexpr bool is_opna = Record::sound_type == SOUND_YM2608;
    family.sounding = model.sounding;

    for (const Ym2608Wiring& wiring : record.chips) {
        const int which = family.count++;
        Chip& chip = family.chips[which];
        chip.fm.start({
            .model = model,
            .which = which,
            .clock = record.clock,
            .stream = open_stereo_streams(sound_name(slot), which, wiring.left_level, wiring.right_level,
                                          Machine->sample_rate, generate<family>),
            .ssg = ay8910_index_ym + which,
            .irq = wiring.irq,
            .timer_callback = [](int parameter) { family.chips[parameter / 2].fm.timer_expired(parameter); },
        });
        // The YM2608's rhythm samples come from built-in memory, the same for each chip; the
        // YM2610's come from the region that its wiring names.
        chip.adpcm_a = is_opna ? AdpcmA(rhythm_memory(), rhythm_ranges) : AdpcmA(memory_region(wiring.adpcm_a_region));
        // The shift sets the grain of sample addresses: 5 gives steps of 32 and 8 gives steps of
        // 256.
        chip.delta_t = DeltaT({
            .memory = memory_region(wiring.delta_t_region),
            .address_shift = is_opna ? 5 : 8,
            .which = which,
            .set_flag = is_opna ? set_opna_flag : set_opnb_flag,
        });

        chip.adpcm_a.register_state(model.name, which);
        chip.delta_t.register_state(model.name);
        // The YM2608's flag mask comes back with the state, where the chip's own load keeps the mask that it had
        // before: the flags that reach the interrupt are then those of the program that was saved, not a mixture.
        StateSection(model.name, which)
            .add("six channels", chip.fm.has_six_channels)
            .add("flag mask", chip.masked_flags)
            .add("arrivedFlag", chip.end_flags);
    }
    state_save_register_func_postload(state_loaded<family>);
    // The reset goes through the sound table because the families end theirs differently. It has
    // to come after the loop, since it covers only counted chips.
    sndintf[Record::sound_type].reset();
    return true;
}

void stop(Family& family) {
    family.count = 0;
    AY8910_sh_stop_ym();
}

// The end is exclusive: with first 0x10 and count 0x10, 0x1F is inside and 0x20 is not.
bool is_among(int number, int first, int count) { return number >= first && number < first + count; }

// Ports 0 and 1 work alike in both families. Port 0 shows only bits 0, 1 and 7 of the status, so
// sample flags have to be read at port 2.
u8 read_part_a(const Chip& chip, Offset port) {
    if (!bit(port, 0)) return chip.fm.read_status() & FIRST_STATUS_BITS;
    return chip.fm.selected_address() == IDENTITY ? 1 : chip.fm.read_ssg();
}

// Combines the enable register with the flag mask, so it must run after either changes. After a
// reset, 0x1F without 0x1C leaves 0x03, the two timers, and the clear bit 7 gives three channels.
void apply_opna_irq_enable(Chip& chip) {
    const u8 enable = chip.fm.registers[IRQ_ENABLE];
    chip.fm.has_six_channels = bit(enable, 7);
    chip.fm.set_irq_mask(enable & OPNA_FLAGS & ~chip.masked_flags);
}

void write_opna(Chip& chip, int number, u8 value) {
    // This comes first because apply_opna_irq_enable reads IRQ_ENABLE back from the engine's
    // registers.
    chip.fm.write(number, value);
    if (is_among(number, RHYTHM, 0x10)) {
        chip.adpcm_a.write(number - RHYTHM, value);
    } else if (number == OPNA_DELTA_T + int{DeltaT::DAC_DATA}) {
        logerror("YM2608: write to DAC data (unimplemented) value=%02x\n", value);
    } else if (is_among(number, OPNA_DELTA_T, DeltaT::REGISTER_COUNT)) {
        chip.delta_t.write(number - OPNA_DELTA_T, value);
    } else if (number == FLAG_CONTROL && bit(value, 7)) {
        // With bit 7 set, the write clears every flag but READY, and its other bits are ignored,
        // so the mask stays as it was.
        chip.fm.set_status(0xFF ^ DeltaT::READY, false);
    } else if (number == FLAG_CONTROL || number == IRQ_ENABLE) {
        if (number == FLAG_CONTROL) chip.masked_flags = value & OPNA_FLAGS;
        apply_opna_irq_enable(chip);
    }
}

/// This Delta-T unit can only play, and only from ROM.
void write_opnb_delta_t(Chip& chip, int number, u8 value) {
    // Numbers here count from the start of the Delta-T block. The two control registers get their
    // memory and ROM bits forced on, whatever the program wrote.
    if (number == DeltaT::CONTROL_1)
        chip.delta_t.write(number, value | DeltaT::FROM_MEMORY);
    else if (number == DeltaT::CONTROL_2)
        chip.delta_t.write(number, value | DeltaT::ROM_TYPE);
    else if (is_among(number, DeltaT::START, 4) || is_among(number, DeltaT::RATE, 3))
        chip.delta_t.write(number, value);
    else
        logerror("YM2610: write to unknown deltat register %02x val=%02x\n", OPNB_DELTA_T + number, value);
}

void write_opnb(Chip& chip, int number, u8 value) {
    chip.fm.write(number, value);
    if (number == END_FLAG_CONTROL) {
        chip.masked_flags = value;
        // Each set bit masks a flag and also drops it if raised. Writing 0x80 and then 0 thus
        // acknowledges Delta-T's end and lets the next one show.
        chip.end_flags &= ~value;
    } else if (is_among(number, OPNB_DELTA_T, DeltaT::REGISTER_COUNT)) {
        write_opnb_delta_t(chip, number - OPNB_DELTA_T, value);
    } else if (is_among(number, OPNB_ADPCM_A, AdpcmA::REGISTER_COUNT)) {
        chip.adpcm_a.write(number - OPNB_ADPCM_A, value);
    }
}

} // namespace

bool YM2608_sh_start(const SoundSlot& slot) { return start<opna, Ym2608Interface>(slot, YM2608); }
bool YM2610_sh_start(const SoundSlot& slot) { return start<opnb, Ym2610Interface>(slot, YM2610); }
bool YM2610B_sh_start(const SoundSlot& slot) { return start<opnb, Ym2610BInterface>(slot, YM2610B); }

void YM2608_sh_stop() { stop(opna); }
void YM2610_sh_stop() { stop(opnb); }

void YM2608_sh_reset() {
    for (int which = 0; which < opna.count; ++which) YM2608ResetChip(which);
}

// Three channels, and only the timers can interrupt.
void YM2608ResetChip(int which) {
    if (which >= opna.count) return;
    Chip& chip = opna.chips[which];
    reset_sections(chip);
    // Set directly in the register, then applied below together with the mask, so that both are in
    // place before the interrupt mask is worked out.
    chip.fm.registers[IRQ_ENABLE] = OPNA_FLAGS;
    chip.masked_flags = OPNA_SAMPLE_FLAGS;
    apply_opna_irq_enable(chip);
}

void YM2610_sh_reset() {
    for (int which = 0; which < opnb.count; ++which) YM2610ResetChip(which);
}

void YM2610ResetChip(int which) {
    if (which >= opnb.count) return;
    reset_sections(opnb.chips[which]);
    // Set after the reset, which would otherwise have the last word; no YM2610 register write here
    // changes it.
    opnb.chips[which].fm.has_six_channels = true;
}

// The chips' handlers trust their number; here those of a chip that the record does not start drop their writes and
// read 0, so that a map that names one cannot reach outside the table.
void YM2608Write(int which, Offset port, u8 data) {
    if (which >= opna.count) return;
    Chip& chip = opna.chips[which];
    if (!bit(port, 0)) {
        chip.fm.select(port, data);
        // Only port 0 can set the prescaler; an address written to port 2 is just latched.
        if (!bit(port, 1)) chip.fm.select_prescaler(data);
    } else if (chip.fm.is_selected(port)) {
        write_opna(chip, chip.fm.selected(), data);
    }
}

u8 YM2608Read(int which, Offset port) {
    if (which >= opna.count) return 0;
    Chip& chip = opna.chips[which];
    if (!bit(port, 1)) return read_part_a(chip, port);
    // Port 2 hides masked flags and adds the playing bit: status 0x07 under mask 0x1C reads 0x03,
    // or 0x23 while Delta-T is busy.
    if (!bit(port, 0))
        return (chip.fm.read_status() & ~chip.masked_flags) | (chip.delta_t.is_busy() ? OPNA_PLAYING : 0);

    if (chip.fm.selected_address() == DeltaT::DATA) return chip.delta_t.read_data();
    if (chip.fm.selected_address() != DeltaT::ADC_DATA) return 0;
    logerror("YM2608 A/D convertion is accessed but not implemented !\n");
    return 0x80;
}

void YM2610Write(int which, Offset port, u8 data) {
    if (which >= opnb.count) return;
    Chip& chip = opnb.chips[which];
    if (!bit(port, 0))
        chip.fm.select(port, data);
    else if (chip.fm.is_selected(port))
        write_opnb(chip, chip.fm.selected(), data);
}

u8 YM2610Read(int which, Offset port) {
    if (which >= opnb.count) return 0;
    const Chip& chip = opnb.chips[which];
    if (!bit(port, 1)) return read_part_a(chip, port);
    // Port 2 gives the end flags, and reading them clears nothing; port 3 reads 0.
    return bit(port, 0) ? 0 : chip.end_flags;
}
