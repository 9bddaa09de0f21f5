// Yamaha YM2203 (OPN): three FM channels, and an AY-3-8910 as its SSG section behind the same two ports.
#pragma once

#include "chips/sound/ay8910.h"

constexpr int MAX_YM2203 = 4;

struct Ym2203Wiring {
    MixerLevel fm_level = 0;
    Ay8910Wiring ssg;
    void (*irq)(bool active) = nullptr;
};

struct Ym2203Interface {
    static constexpr SoundType sound_type = SOUND_YM2203;
    int clock = 0;
    ChipList<Ym2203Wiring, MAX_YM2203> chips;
};

bool YM2203_sh_start(const SoundSlot& slot);
void YM2203_sh_stop();
void YM2203_sh_reset();
void YM2203ResetChip(int which);

/// An even port selects a register and an odd one writes to it.
void YM2203Write(int which, Offset port, u8 data);
/// An even port gives the status and an odd one the selected SSG register.
u8 YM2203Read(int which, Offset port);

/// Both ports on one handler: the register's number goes to offset 0, its value to any other.
inline void YM2203_word_w(int which, Offset offset, u8 data) { YM2203Write(which, offset == 0 ? 0 : 1, data); }

// The bus has handlers for five chips, though four at most are started: those of the fifth do nothing.
inline constexpr auto YM2203_control_port_0_w = bound<at_port_w<YM2203Write, 0>, 0>;
inline constexpr auto YM2203_write_port_0_w = bound<at_port_w<YM2203Write, 1>, 0>;
inline constexpr auto YM2203_status_port_0_r = bound<at_port_r<YM2203Read, 0>, 0>;
inline constexpr auto YM2203_read_port_0_r = bound<at_port_r<YM2203Read, 1>, 0>;
inline constexpr auto YM2203_control_port_1_w = bound<at_port_w<YM2203Write, 0>, 1>;
inline constexpr auto YM2203_write_port_1_w = bound<at_port_w<YM2203Write, 1>, 1>;
inline constexpr auto YM2203_status_port_1_r = bound<at_port_r<YM2203Read, 0>, 1>;
inline constexpr auto YM2203_read_port_1_r = bound<at_port_r<YM2203Read, 1>, 1>;
inline constexpr auto YM2203_control_port_2_w = bound<at_port_w<YM2203Write, 0>, 2>;
inline constexpr auto YM2203_write_port_2_w = bound<at_port_w<YM2203Write, 1>, 2>;
inline constexpr auto YM2203_status_port_2_r = bound<at_port_r<YM2203Read, 0>, 2>;
inline constexpr auto YM2203_read_port_2_r = bound<at_port_r<YM2203Read, 1>, 2>;
inline constexpr auto YM2203_control_port_3_w = bound<at_port_w<YM2203Write, 0>, 3>;
inline constexpr auto YM2203_write_port_3_w = bound<at_port_w<YM2203Write, 1>, 3>;
inline constexpr auto YM2203_status_port_3_r = bound<at_port_r<YM2203Read, 0>, 3>;
inline constexpr auto YM2203_read_port_3_r = bound<at_port_r<YM2203Read, 1>, 3>;
inline constexpr auto YM2203_control_port_4_w = bound<at_port_w<YM2203Write, 0>, 4>;
inline constexpr auto YM2203_write_port_4_w = bound<at_port_w<YM2203Write, 1>, 4>;
inline constexpr auto YM2203_status_port_4_r = bound<at_port_r<YM2203Read, 0>, 4>;
inline constexpr auto YM2203_read_port_4_r = bound<at_port_r<YM2203Read, 1>, 4>;
inline constexpr auto YM2203_word_0_w = bound<YM2203_word_w, 0>;
inline constexpr auto YM2203_word_1_w = bound<YM2203_word_w, 1>;
