// Philips SAA1099: six square waves in stereo, with two noise and two envelope generators.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

// Sizes a machine's chip list. The handlers below exist for indices 0 and 1 only, so a larger
// value needs further handlers.
constexpr int MAX_SAA1099 = 2;

struct Saa1099Interface {
    static constexpr SoundType sound_type = SOUND_SAA1099;
    struct Chip {
        int left_level = 0, right_level = 0;
    };
    ChipList<Chip, MAX_SAA1099> chips;
};

bool saa1099_sh_start(const SoundSlot& slot);

// Must come before the write it serves. The selection holds until the next one, so repeated writes
// reach the same register. Selecting an envelope register also steps each envelope set to external
// clocking.
void saa1099_select_register(int which, Offset, u8 data);
// The stream is updated first, so earlier samples keep the old setting.
void saa1099_write_register(int which, Offset, u8 data);

inline constexpr auto saa1099_control_port_0_w = bound<saa1099_select_register, 0>;
inline constexpr auto saa1099_control_port_1_w = bound<saa1099_select_register, 1>;
inline constexpr auto saa1099_write_port_0_w = bound<saa1099_write_register, 0>;
inline constexpr auto saa1099_write_port_1_w = bound<saa1099_write_register, 1>;
// On the low byte of a 16-bit bus.
inline constexpr auto saa1099_control_port_0_lsb_w = lane_w<saa1099_control_port_0_w, 0>;
inline constexpr auto saa1099_control_port_1_lsb_w = lane_w<saa1099_control_port_1_w, 0>;
inline constexpr auto saa1099_write_port_0_lsb_w = lane_w<saa1099_write_port_0_w, 0>;
inline constexpr auto saa1099_write_port_1_lsb_w = lane_w<saa1099_write_port_1_w, 0>;
