// General Instrument AY-3-8910: three square waves, noise, an envelope and two I/O ports. The Yamaha OPN chips
// contain one, as their SSG section.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

/// Plain chips and SSG sections together.
constexpr int MAX_AY8910 = 5;

/// What one chip is connected to. The handlers are called with offset 0.
struct Ay8910Wiring {
    MixerLevel mixing_level = 0; ///< of each of its three channels
    u8 (*port_a_read)(Offset) = nullptr;
    u8 (*port_b_read)(Offset) = nullptr;
    void (*port_a_write)(Offset, u8) = nullptr;
    void (*port_b_write)(Offset, u8) = nullptr;
};

struct Ay8910Interface {
    static constexpr SoundType sound_type = SOUND_AY8910;
    int clock = 0;
    ChipList<Ay8910Wiring, MAX_AY8910> chips;
};

bool AY8910_sh_start(const SoundSlot& slot);
void AY8910_sh_stop();
void AY8910_sh_reset();

/// Starts the SSG sections of a slot of Yamaha chips; the section of chip n is then chip `ay8910_index_ym + n`.
bool AY8910_sh_start_ym(const SoundSlot& slot, const Ay8910Interface& sections);
void AY8910_sh_stop_ym();
extern int ay8910_index_ym;

void AY8910_reset(int which);
/// A period follows the new clock from when it is next written.
void AY8910_set_clock(int which, int clock);
constexpr int AY8910_ALL_CHANNELS = -1;
void AY8910_set_volume(int which, int channel, int volume);

/// An even address selects a register and an odd one writes to it.
void AY8910Write(int which, Offset address, u8 data);
/// Reads the selected register.
u8 AY8910Read(int which);
void AYWriteReg(int which, int number, u8 value);
u8 AYReadReg(int which, int number);

inline void AY8910_control_port_w(int which, Offset, u8 data) { AY8910Write(which, 0, data); }
inline void AY8910_write_port_w(int which, Offset, u8 data) { AY8910Write(which, 1, data); }
inline u8 AY8910_read_port_r(int which, Offset) { return AY8910Read(which); }

// Each chip of the table has its handlers, whichever kind of chip holds its place. The word handlers put the chip on
// the low or the high byte of a 16-bit bus.
inline constexpr auto AY8910_control_port_0_w = bound<AY8910_control_port_w, 0>;
inline constexpr auto AY8910_write_port_0_w = bound<AY8910_write_port_w, 0>;
inline constexpr auto AY8910_read_port_0_r = bound<AY8910_read_port_r, 0>;
inline constexpr auto AY8910_control_port_0_lsb_w = lane_w<AY8910_control_port_0_w, 0>;
inline constexpr auto AY8910_write_port_0_lsb_w = lane_w<AY8910_write_port_0_w, 0>;
inline constexpr auto AY8910_read_port_0_lsb_r = lane_r<AY8910_read_port_0_r, 0>;
inline constexpr auto AY8910_control_port_0_msb_w = lane_w<AY8910_control_port_0_w, 8>;
inline constexpr auto AY8910_write_port_0_msb_w = lane_w<AY8910_write_port_0_w, 8>;
inline constexpr auto AY8910_read_port_0_msb_r = lane_r<AY8910_read_port_0_r, 8>;
inline constexpr auto AY8910_control_port_1_w = bound<AY8910_control_port_w, 1>;
inline constexpr auto AY8910_write_port_1_w = bound<AY8910_write_port_w, 1>;
inline constexpr auto AY8910_read_port_1_r = bound<AY8910_read_port_r, 1>;
inline constexpr auto AY8910_control_port_1_lsb_w = lane_w<AY8910_control_port_1_w, 0>;
inline constexpr auto AY8910_write_port_1_lsb_w = lane_w<AY8910_write_port_1_w, 0>;
inline constexpr auto AY8910_read_port_1_lsb_r = lane_r<AY8910_read_port_1_r, 0>;
inline constexpr auto AY8910_control_port_1_msb_w = lane_w<AY8910_control_port_1_w, 8>;
inline constexpr auto AY8910_write_port_1_msb_w = lane_w<AY8910_write_port_1_w, 8>;
inline constexpr auto AY8910_read_port_1_msb_r = lane_r<AY8910_read_port_1_r, 8>;
inline constexpr auto AY8910_control_port_2_w = bound<AY8910_control_port_w, 2>;
inline constexpr auto AY8910_write_port_2_w = bound<AY8910_write_port_w, 2>;
inline constexpr auto AY8910_read_port_2_r = bound<AY8910_read_port_r, 2>;
inline constexpr auto AY8910_control_port_2_lsb_w = lane_w<AY8910_control_port_2_w, 0>;
inline constexpr auto AY8910_write_port_2_lsb_w = lane_w<AY8910_write_port_2_w, 0>;
inline constexpr auto AY8910_read_port_2_lsb_r = lane_r<AY8910_read_port_2_r, 0>;
inline constexpr auto AY8910_control_port_2_msb_w = lane_w<AY8910_control_port_2_w, 8>;
inline constexpr auto AY8910_write_port_2_msb_w = lane_w<AY8910_write_port_2_w, 8>;
inline constexpr auto AY8910_read_port_2_msb_r = lane_r<AY8910_read_port_2_r, 8>;
inline constexpr auto AY8910_control_port_3_w = bound<AY8910_control_port_w, 3>;
inline constexpr auto AY8910_write_port_3_w = bound<AY8910_write_port_w, 3>;
inline constexpr auto AY8910_read_port_3_r = bound<AY8910_read_port_r, 3>;
inline constexpr auto AY8910_control_port_3_lsb_w = lane_w<AY8910_control_port_3_w, 0>;
inline constexpr auto AY8910_write_port_3_lsb_w = lane_w<AY8910_write_port_3_w, 0>;
inline constexpr auto AY8910_read_port_3_lsb_r = lane_r<AY8910_read_port_3_r, 0>;
inline constexpr auto AY8910_control_port_3_msb_w = lane_w<AY8910_control_port_3_w, 8>;
inline constexpr auto AY8910_write_port_3_msb_w = lane_w<AY8910_write_port_3_w, 8>;
inline constexpr auto AY8910_read_port_3_msb_r = lane_r<AY8910_read_port_3_r, 8>;
inline constexpr auto AY8910_control_port_4_w = bound<AY8910_control_port_w, 4>;
inline constexpr auto AY8910_write_port_4_w = bound<AY8910_write_port_w, 4>;
inline constexpr auto AY8910_read_port_4_r = bound<AY8910_read_port_r, 4>;
inline constexpr auto AY8910_control_port_4_lsb_w = lane_w<AY8910_control_port_4_w, 0>;
inline constexpr auto AY8910_write_port_4_lsb_w = lane_w<AY8910_write_port_4_w, 0>;
inline constexpr auto AY8910_read_port_4_lsb_r = lane_r<AY8910_read_port_4_r, 0>;
inline constexpr auto AY8910_control_port_4_msb_w = lane_w<AY8910_control_port_4_w, 8>;
inline constexpr auto AY8910_write_port_4_msb_w = lane_w<AY8910_write_port_4_w, 8>;
inline constexpr auto AY8910_read_port_4_msb_r = lane_r<AY8910_read_port_4_r, 8>;
