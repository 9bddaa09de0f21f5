// Yamaha YM2413 (OPLL): nine FM channels that share fifteen fixed instruments and one of the program's own, or six
// channels and five drums.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

constexpr int MAX_YM2413 = 4;

/// The chip has an output for each.
struct Ym2413Wiring {
    MixerLevel melody_level = 0;
    MixerLevel rhythm_level = 0;
};

struct Ym2413Interface {
    static constexpr SoundType sound_type = SOUND_YM2413;
    int clock = 0;
    ChipList<Ym2413Wiring, MAX_YM2413> chips;
};

bool YM2413_sh_start(const SoundSlot& slot);
void YM2413_sh_stop();
void YM2413_sh_reset();
void YM2413ResetChip(int which);

/// An even address selects a register and an odd one writes to it. A chip that is not there ignores both.
void YM2413Write(int which, Offset address, u8 data);
/// The chip has nothing to tell.
constexpr u8 YM2413Read(int, Offset address) { return address % 2 == 0 ? 0 : 3; }

inline void YM2413_register_port_w(int which, Offset, u8 data) { YM2413Write(which, 0, data); }
inline void YM2413_data_port_w(int which, Offset, u8 data) { YM2413Write(which, 1, data); }

// Each of the four chips, and on the low byte of a 16-bit bus.
inline constexpr auto YM2413_register_port_0_w = bound<YM2413_register_port_w, 0>;
inline constexpr auto YM2413_data_port_0_w = bound<YM2413_data_port_w, 0>;
inline constexpr auto YM2413_register_port_0_lsb_w = lane_w<YM2413_register_port_0_w, 0>;
inline constexpr auto YM2413_data_port_0_lsb_w = lane_w<YM2413_data_port_0_w, 0>;
inline constexpr auto YM2413_register_port_1_w = bound<YM2413_register_port_w, 1>;
inline constexpr auto YM2413_data_port_1_w = bound<YM2413_data_port_w, 1>;
inline constexpr auto YM2413_register_port_1_lsb_w = lane_w<YM2413_register_port_1_w, 0>;
inline constexpr auto YM2413_data_port_1_lsb_w = lane_w<YM2413_data_port_1_w, 0>;
inline constexpr auto YM2413_register_port_2_w = bound<YM2413_register_port_w, 2>;
inline constexpr auto YM2413_data_port_2_w = bound<YM2413_data_port_w, 2>;
inline constexpr auto YM2413_register_port_2_lsb_w = lane_w<YM2413_register_port_2_w, 0>;
inline constexpr auto YM2413_data_port_2_lsb_w = lane_w<YM2413_data_port_2_w, 0>;
inline constexpr auto YM2413_register_port_3_w = bound<YM2413_register_port_w, 3>;
inline constexpr auto YM2413_data_port_3_w = bound<YM2413_data_port_w, 3>;
inline constexpr auto YM2413_register_port_3_lsb_w = lane_w<YM2413_register_port_3_w, 0>;
inline constexpr auto YM2413_data_port_3_lsb_w = lane_w<YM2413_data_port_3_w, 0>;
