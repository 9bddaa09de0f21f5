// Yamaha YM2151 (OPM): eight FM channels in stereo, a low-frequency oscillator, noise, two timers and two output pins.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

constexpr int MAX_YM2151 = 2;

struct Ym2151Wiring {
    MixerLevel left_level = 0;
    MixerLevel right_level = 0;
    void (*irq)(bool active) = nullptr;
    WriteHandler8 port_write = nullptr; ///< gets pins CT1 and CT2 in bits 0 and 1, at offset 0
};

struct Ym2151Interface {
    static constexpr SoundType sound_type = SOUND_YM2151;
    int clock = 0;
    ChipList<Ym2151Wiring, MAX_YM2151> chips;
};

bool YM2151_sh_start(const SoundSlot& slot);
void YM2151_sh_stop();
void YM2151_sh_reset();
void YM2151ResetChip(int which);

// A chip that is not there ignores writes and reads as 0.
void YM2151_register_port_w(int which, Offset, u8 data);
void YM2151_data_port_w(int which, Offset, u8 data);
u8 YM2151_status_port_r(int which, Offset);

/// Both ports: the register's number goes to offset 0.
inline void YM2151_word_w(int which, Offset offset, u8 data) {
    (offset == 0 ? YM2151_register_port_w : YM2151_data_port_w)(which, 0, data);
}

/// On a 16-bit bus, whichever lanes are written: the low byte goes to the register port at offset 0 and to the data
/// port at any other.
template <int which> void YM2151_word_port_w(Offset offset, u16 data, u16) {
    YM2151_word_w(which, offset, static_cast<u8>(data));
}
inline constexpr WriteHandler16 YM2151_word_0_w = YM2151_word_port_w<0>;
inline constexpr WriteHandler16 YM2151_word_1_w = YM2151_word_port_w<1>;

// The handlers of three chips, though two at most are started, and their forms on the low byte of a 16-bit bus.
inline constexpr auto YM2151_register_port_0_w = bound<YM2151_register_port_w, 0>;
inline constexpr auto YM2151_data_port_0_w = bound<YM2151_data_port_w, 0>;
inline constexpr auto YM2151_status_port_0_r = bound<YM2151_status_port_r, 0>;
inline constexpr auto YM2151_register_port_0_lsb_w = lane_w<YM2151_register_port_0_w, 0>;
inline constexpr auto YM2151_data_port_0_lsb_w = lane_w<YM2151_data_port_0_w, 0>;
inline constexpr auto YM2151_status_port_0_lsb_r = lane_r<YM2151_status_port_0_r, 0>;
inline constexpr auto YM2151_register_port_1_w = bound<YM2151_register_port_w, 1>;
inline constexpr auto YM2151_data_port_1_w = bound<YM2151_data_port_w, 1>;
inline constexpr auto YM2151_status_port_1_r = bound<YM2151_status_port_r, 1>;
inline constexpr auto YM2151_register_port_1_lsb_w = lane_w<YM2151_register_port_1_w, 0>;
inline constexpr auto YM2151_data_port_1_lsb_w = lane_w<YM2151_data_port_1_w, 0>;
inline constexpr auto YM2151_status_port_1_lsb_r = lane_r<YM2151_status_port_1_r, 0>;
inline constexpr auto YM2151_register_port_2_w = bound<YM2151_register_port_w, 2>;
inline constexpr auto YM2151_data_port_2_w = bound<YM2151_data_port_w, 2>;
inline constexpr auto YM2151_status_port_2_r = bound<YM2151_status_port_r, 2>;
inline constexpr auto YM2151_register_port_2_lsb_w = lane_w<YM2151_register_port_2_w, 0>;
inline constexpr auto YM2151_data_port_2_lsb_w = lane_w<YM2151_data_port_2_w, 0>;
inline constexpr auto YM2151_status_port_2_lsb_r = lane_r<YM2151_status_port_2_r, 0>;
