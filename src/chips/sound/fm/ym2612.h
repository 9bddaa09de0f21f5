// Yamaha YM2612 (OPN2): six FM channels in stereo, the last of which can be an 8-bit DAC instead.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

constexpr int MAX_YM2612 = 2;

struct Ym2612Wiring {
    MixerLevel left_level = 0;
    MixerLevel right_level = 0;
    void (*irq)(bool active) = nullptr;
};

struct Ym2612Interface {
    static constexpr SoundType sound_type = SOUND_YM2612;
    int clock = 0;
    ChipList<Ym2612Wiring, MAX_YM2612> chips;
};

bool YM2612_sh_start(const SoundSlot& slot);
void YM2612_sh_stop();
void YM2612_sh_reset();
void YM2612ResetChip(int which);

/// Ports 0 and 1 are the address and the data of part A, and 2 and 3 those of part B, which has channels 4-6.
void YM2612Write(int which, Offset port, u8 data);
/// Every port gives the status.
u8 YM2612Read(int which, Offset port);

// One handler a port and chip, for maps that give every port its own.
inline constexpr auto YM2612_control_port_0_A_w = bound<at_port_w<YM2612Write, 0>, 0>;
inline constexpr auto YM2612_data_port_0_A_w = bound<at_port_w<YM2612Write, 1>, 0>;
inline constexpr auto YM2612_control_port_0_B_w = bound<at_port_w<YM2612Write, 2>, 0>;
inline constexpr auto YM2612_data_port_0_B_w = bound<at_port_w<YM2612Write, 3>, 0>;
inline constexpr auto YM2612_status_port_0_A_r = bound<at_port_r<YM2612Read, 0>, 0>;
inline constexpr auto YM2612_read_port_0_r = bound<at_port_r<YM2612Read, 1>, 0>;
inline constexpr auto YM2612_status_port_0_B_r = bound<at_port_r<YM2612Read, 2>, 0>;
inline constexpr auto YM2612_control_port_1_A_w = bound<at_port_w<YM2612Write, 0>, 1>;
inline constexpr auto YM2612_data_port_1_A_w = bound<at_port_w<YM2612Write, 1>, 1>;
inline constexpr auto YM2612_control_port_1_B_w = bound<at_port_w<YM2612Write, 2>, 1>;
inline constexpr auto YM2612_data_port_1_B_w = bound<at_port_w<YM2612Write, 3>, 1>;
inline constexpr auto YM2612_status_port_1_A_r = bound<at_port_r<YM2612Read, 0>, 1>;
inline constexpr auto YM2612_read_port_1_r = bound<at_port_r<YM2612Read, 1>, 1>;
inline constexpr auto YM2612_status_port_1_B_r = bound<at_port_r<YM2612Read, 2>, 1>;
