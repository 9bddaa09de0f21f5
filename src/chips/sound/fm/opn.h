// The FM section of the YM2203, YM2612, YM2608 and YM2610: up to six channels, a low-frequency oscillator, two timers
// and the status with its interrupt. A chip adds its bus and its other sections.
#pragma once

#include "chips/sound/fm/four_operator.h"
#include "core/timer.h"

namespace fm {

constexpr int OPN_CHANNELS = 6;
/// Added to the number of a register that is behind the second pair of ports.
constexpr int PART_B = 0x100;

enum OpnRegister {
    OPN_SSG_END = 0x10,
    OPN_FIRST_MODE = 0x20,
    OPN_LFO = 0x22,
    OPN_TIMER_A_HIGH = 0x24,
    OPN_TIMER_A_LOW,
    OPN_TIMER_B,
    OPN_TIMER_CONTROL,
    OPN_KEYS,
    OPN_FIRST_OPERATOR = 0x30,
    OPN_SSG_ENVELOPE = 0x90,
    OPN_FREQUENCY = 0xA0,
    OPN_BLOCK = 0xA4,
    OPN_SPECIAL_FREQUENCY = 0xA8,
    OPN_SPECIAL_BLOCK = 0xAC,
    OPN_CONNECTION = 0xB0,
    OPN_PAN_AND_LFO = 0xB4,
    OPN_END = 0xB8,
};

struct OpnModel {
    const char* name = "";
    bool is_stereo = true;      ///< which brings the low-frequency oscillator too
    int clock_divider = 2;      ///< in front of the prescaler
    int output_shift = 0;       ///< the chips with samples make room for them
    u8 sounding = 0b11'1111;    ///< a bit for each channel
    int update_interval = 100;  ///< microseconds that the stream may lag behind a write
    bool timers_run_on = false; ///< the time since a timer last expired counts towards its next start
};

struct OpnSetup {
    OpnModel model;
    int which = 0;
    int clock = 0;
    int stream = NO_STREAM;
    int ssg = -1; ///< the number of the section among the AY-3-8910s, if the chip has one
    void (*irq)(bool active) = nullptr;
    /// Must hand its parameter to `timer_expired` of chip `parameter / 2`.
    TimerCallback timer_callback = nullptr;
};

class OpnEngine {
public:
    /// Registers the saved items, so the engine must stay where it is.
    void start(const OpnSetup& setup);
    /// The SSG section too.
    void reset();
    void state_loaded();
    void timer_expired(int parameter);
    void update_stream() const { stream_update(setup.stream, setup.model.update_interval); }

    /// The address ports are 0 and 2.
    void select(Offset port, u8 number);
    /// For the chips whose prescaler follows the selection of registers 0x2D-0x2F.
    void select_prescaler(u8 number);
    /// Whether a data port belongs with the address port that was written last.
    bool is_selected(Offset port) const { return bit(port, 1) == in_part_b; }
    int selected() const { return in_part_b * PART_B + address; }
    u8 selected_address() const { return address; }

    /// Stores any register, and acts on those of the FM and SSG sections.
    void write(int number, u8 value);
    /// The selected register if it is the SSG's, and otherwise 0.
    u8 read_ssg() const;

    u8 read_status() const;
    void set_status(u8 flags, bool on);
    void set_irq_mask(u8 mask);
    /// For one of the chip's samples.
    void set_busy() { busy_until = timer_get_time() + tick_seconds; }

    /// Adds the channels to at most a `Block` of sums. The envelopes of `muted` ones run on.
    void add_channels(std::span<Stereo> sums, u8 muted = 0);

    const FourOperatorChannel& channel(int number) const { return channels[number]; }
    double frequency_base() const { return base; }

    /// A block register counts as written when the F-number takes it up.
    std::array<u8, 2 * PART_B> registers{};
    bool has_six_channels = false;

private:
    /// The shapes of the AY-3-8910's envelope, for an operator.
    struct SsgEnvelope {
        bool enabled = false, alternates = false, holds = false;
        bool inverted = false, is_held = false;
    };

    struct Channel : FourOperatorChannel {
        std::array<SsgEnvelope, 4> ssg_envelopes;
        bool is_stale = true; ///< its registers have changed since it was configured

        bool is_idle() const;
    };

    static constexpr int SPECIAL_CHANNEL = 2;
    static int first_register(int channel) { return channel / 3 * PART_B + channel % 3; }

    void register_state();
    void apply_prescaler();
    void write_mode(int number, u8 value);
    void write_keys(u8 value);
    void write_timer_control(u8 value);
    void write_frequency(int number);
    void apply_channel_register(int number);
    void replay_channel_registers();
    void start_timer(int timer);
    void arm_timer(int timer);
    void update_irq();

    int pitch(int frequency_register) const;
    int operator_pitch(int number, int name) const;
    void configure_channel(int number);
    void tune(int number, int vibrato);
    static RestMask tick_ssg(Operator& op, SsgEnvelope& shape, u32 counter);
    static RestMask tick(Channel& channel, u32 counter);
    Block run_clocks(std::span<Moment> moments);

    OpnSetup setup;
    std::array<Channel, OPN_CHANNELS> channels;
    EnvelopeClock envelope_clock;
    u32 lfo_position = 0; ///< with 24 bits of fraction
    u8 block_latch = 0, special_block_latch = 0;
    u8 mode = 0;

    u8 address = 0;
    bool in_part_b = false;
    u8 prescaler = 0;
    double base = 0, tick_seconds = 0;

    std::array<Timer, 2> timers;
    std::array<int, 2> timer_counts{}; ///< the ticks of the period that is running; 0 when stopped
    std::array<double, 2> last_expiry{};
    u8 status = 0, irq_mask = 0;
    bool irq = false;
    double busy_until = 0;
};

} // namespace fm
