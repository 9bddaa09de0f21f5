// Delta-T, or ADPCM-B: one channel of samples at any rate, from memory or fed by the program. On the YM2608 the
// program reaches that memory through the unit too.
#pragma once

#include "chips/sound/fm/operator.h"
#include "sound/sums.h"

namespace fm {

class DeltaT {
public:
    enum Register {
        CONTROL_1,
        CONTROL_2,
        START,
        END = 4,
        DATA = 8,
        RATE,
        LEVEL = 0x0B,
        LIMIT,
        DAC_DATA = 0x0E,
        ADC_DATA,
        REGISTER_COUNT,
    };
    enum Control1 : u8 { RESET = 0x01, REPEAT = 0x10, FROM_MEMORY = 0x20, RECORD = 0x40, PLAY = 0x80 };
    static constexpr u8 ROM_TYPE = 0x01; ///< in control 2

    /// As the YM2608's status has them.
    enum Flag : u8 { ENDED = 0x04, READY = 0x08 };

    struct Setup {
        std::span<u8> memory;
        int address_shift = 0; ///< from the registers' units to bytes
        int which = 0;
        void (*set_flag)(int which, Flag flag, bool on) = nullptr;
    };

    DeltaT() = default;
    explicit DeltaT(const Setup& unit) : setup(unit) {}

    void reset();
    void write(int number, u8 value);
    u8 read_data();
    /// While the start bit stands. A write of control 1 that clears it, and a reset, end the busy time too, where a
    /// flag set at the start and cleared only at the sample's end would go on saying busy when nothing plays.
    bool is_busy() const { return (control & PLAY) != 0; }
    /// `base` is the FM section's.
    void add_channel(std::span<Stereo> sums, double base);

    void register_state(const char* chip_name);
    void state_loaded();

private:
    struct Decoder {
        s32 signal = 0, previous = 0;
        s32 step = 127;

        void decode(int nibble);
    };

    u8 mode() const { return control & (PLAY | RECORD | FROM_MEMORY); }
    void set_flag(Flag flag, bool on = true) const { setup.set_flag(setup.which, flag, on); }
    u32 register_pair(int low) const;
    u32 byte_address(int low, int units_beyond = 0) const;

    void write_control_1(u8 value);
    void check_addresses();
    void write_data(u8 value);
    u8* next_memory_byte();
    bool play_from_memory();
    void play_from_program();

    Setup setup;
    std::array<u8, REGISTER_COUNT> registers{};
    u8 control = 0;  ///< control 1, until the unit falls idle
    u32 end = 0;     ///< the last byte
    u32 address = 0; ///< in nibbles
    u8 dummy_reads = 0;
    u8 playing_byte = 0, waiting_byte = 0; ///< from the program
    Divider clock;
    Decoder decoder;
};

} // namespace fm
