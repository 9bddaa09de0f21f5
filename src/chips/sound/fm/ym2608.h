// Yamaha YM2608 (OPNA) and YM2610 (OPNB): FM in stereo, an SSG section, six ADPCM-A channels and a Delta-T channel.
// The YM2610 sounds four of the six FM channels, and the YM2610B all.
#pragma once

#include "chips/sound/ay8910.h"
#include "core/regions.h"

/// Of each kind; the YM2610 and YM2610B are one kind.
constexpr int MAX_YM2608 = 2;

struct Ym2608Wiring {
    MixerLevel left_level = 0;
    MixerLevel right_level = 0;
    Ay8910Wiring ssg;
    void (*irq)(bool active) = nullptr;
    RegionCode delta_t_region{};
    RegionCode adpcm_a_region{}; ///< the YM2608 has its drums instead
};

template <SoundType type> struct OpnaInterface {
    static constexpr SoundType sound_type = type;
    int clock = 0;
    ChipList<Ym2608Wiring, MAX_YM2608> chips;
};
using Ym2608Interface = OpnaInterface<SOUND_YM2608>;
using Ym2610Interface = OpnaInterface<SOUND_YM2610>;
using Ym2610BInterface = OpnaInterface<SOUND_YM2610B>;

bool YM2608_sh_start(const SoundSlot& slot);
void YM2608_sh_stop();
void YM2608_sh_reset();
void YM2608ResetChip(int which);

bool YM2610_sh_start(const SoundSlot& slot);
bool YM2610B_sh_start(const SoundSlot& slot);
void YM2610_sh_stop();
void YM2610_sh_reset();
void YM2610ResetChip(int which);

// Ports 0 and 1 are the address and the data of part A, and 2 and 3 those of part B; reading 0 and 2 gives the two
// status bytes. These are handlers once they are bound to a chip: `bound<YM2610Write, 0>`.
void YM2608Write(int which, Offset port, u8 data);
u8 YM2608Read(int which, Offset port);
void YM2610Write(int which, Offset port, u8 data);
u8 YM2610Read(int which, Offset port);

// One handler a port and chip, for maps that give every port its own.
inline constexpr auto YM2608_status_port_0_A_r = bound<at_port_r<YM2608Read, 0>, 0>;
inline constexpr auto YM2608_status_port_0_B_r = bound<at_port_r<YM2608Read, 2>, 0>;
inline constexpr auto YM2608_read_port_0_r = bound<at_port_r<YM2608Read, 1>, 0>;
inline constexpr auto YM2608_control_port_0_A_w = bound<at_port_w<YM2608Write, 0>, 0>;
inline constexpr auto YM2608_control_port_0_B_w = bound<at_port_w<YM2608Write, 2>, 0>;
inline constexpr auto YM2608_data_port_0_A_w = bound<at_port_w<YM2608Write, 1>, 0>;
inline constexpr auto YM2608_data_port_0_B_w = bound<at_port_w<YM2608Write, 3>, 0>;
inline constexpr auto YM2608_status_port_1_A_r = bound<at_port_r<YM2608Read, 0>, 1>;
inline constexpr auto YM2608_status_port_1_B_r = bound<at_port_r<YM2608Read, 2>, 1>;
inline constexpr auto YM2608_read_port_1_r = bound<at_port_r<YM2608Read, 1>, 1>;
inline constexpr auto YM2608_control_port_1_A_w = bound<at_port_w<YM2608Write, 0>, 1>;
inline constexpr auto YM2608_control_port_1_B_w = bound<at_port_w<YM2608Write, 2>, 1>;
inline constexpr auto YM2608_data_port_1_A_w = bound<at_port_w<YM2608Write, 1>, 1>;
inline constexpr auto YM2608_data_port_1_B_w = bound<at_port_w<YM2608Write, 3>, 1>;
inline constexpr auto YM2610_status_port_0_A_r = bound<at_port_r<YM2610Read, 0>, 0>;
inline constexpr auto YM2610_status_port_0_B_r = bound<at_port_r<YM2610Read, 2>, 0>;
inline constexpr auto YM2610_read_port_0_r = bound<at_port_r<YM2610Read, 1>, 0>;
inline constexpr auto YM2610_control_port_0_A_w = bound<at_port_w<YM2610Write, 0>, 0>;
inline constexpr auto YM2610_control_port_0_B_w = bound<at_port_w<YM2610Write, 2>, 0>;
inline constexpr auto YM2610_data_port_0_A_w = bound<at_port_w<YM2610Write, 1>, 0>;
inline constexpr auto YM2610_data_port_0_B_w = bound<at_port_w<YM2610Write, 3>, 0>;
inline constexpr auto YM2610_status_port_1_A_r = bound<at_port_r<YM2610Read, 0>, 1>;
inline constexpr auto YM2610_status_port_1_B_r = bound<at_port_r<YM2610Read, 2>, 1>;
inline constexpr auto YM2610_read_port_1_r = bound<at_port_r<YM2610Read, 1>, 1>;
inline constexpr auto YM2610_control_port_1_A_w = bound<at_port_w<YM2610Write, 0>, 1>;
inline constexpr auto YM2610_control_port_1_B_w = bound<at_port_w<YM2610Write, 2>, 1>;
inline constexpr auto YM2610_data_port_1_A_w = bound<at_port_w<YM2610Write, 1>, 1>;
inline constexpr auto YM2610_data_port_1_B_w = bound<at_port_w<YM2610Write, 3>, 1>;
// The YM2610 on the low byte of a 16-bit bus.
inline constexpr auto YM2610_status_port_0_A_lsb_r = lane_r<YM2610_status_port_0_A_r, 0>;
inline constexpr auto YM2610_status_port_0_B_lsb_r = lane_r<YM2610_status_port_0_B_r, 0>;
inline constexpr auto YM2610_read_port_0_lsb_r = lane_r<YM2610_read_port_0_r, 0>;
inline constexpr auto YM2610_control_port_0_A_lsb_w = lane_w<YM2610_control_port_0_A_w, 0>;
inline constexpr auto YM2610_control_port_0_B_lsb_w = lane_w<YM2610_control_port_0_B_w, 0>;
inline constexpr auto YM2610_data_port_0_A_lsb_w = lane_w<YM2610_data_port_0_A_w, 0>;
inline constexpr auto YM2610_data_port_0_B_lsb_w = lane_w<YM2610_data_port_0_B_w, 0>;
inline constexpr auto YM2610_status_port_1_A_lsb_r = lane_r<YM2610_status_port_1_A_r, 0>;
inline constexpr auto YM2610_status_port_1_B_lsb_r = lane_r<YM2610_status_port_1_B_r, 0>;
inline constexpr auto YM2610_read_port_1_lsb_r = lane_r<YM2610_read_port_1_r, 0>;
inline constexpr auto YM2610_control_port_1_A_lsb_w = lane_w<YM2610_control_port_1_A_w, 0>;
inline constexpr auto YM2610_control_port_1_B_lsb_w = lane_w<YM2610_control_port_1_B_w, 0>;
inline constexpr auto YM2610_data_port_1_A_lsb_w = lane_w<YM2610_data_port_1_A_w, 0>;
inline constexpr auto YM2610_data_port_1_B_lsb_w = lane_w<YM2610_data_port_1_B_w, 0>;
