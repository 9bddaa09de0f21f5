// Yamaha YM3812 (OPL2): nine FM channels of two operators, or six and five drums, and two timers.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

constexpr int MAX_YM3812 = 2;

struct Ym3812Wiring {
    MixerLevel mixing_level = 0;
    void (*irq)(bool active) = nullptr;
};

struct Ym3812Interface {
    static constexpr SoundType sound_type = SOUND_YM3812;
    int clock = 0;
    ChipList<Ym3812Wiring, MAX_YM3812> chips;
};

bool YM3812_sh_start(const SoundSlot& slot);
void YM3812_sh_stop();
/// A reset of the machine does not reach the chips unless its driver calls this.
void YM3812_sh_reset();
void YM3812ResetChip(int which);

/// An even address selects a register and an odd one writes to it. A chip that is not there ignores both.
void YM3812Write(int which, Offset address, u8 data);
/// The status is at the even address.
u8 YM3812Read(int which, Offset address);

inline void YM3812_control_port_w(int which, Offset, u8 data) { YM3812Write(which, 0, data); }
inline void YM3812_write_port_w(int which, Offset, u8 data) { YM3812Write(which, 1, data); }
inline u8 YM3812_status_port_r(int which, Offset) { return YM3812Read(which, 0); }
inline u8 YM3812_read_port_r(int which, Offset) { return YM3812Read(which, 1); }

inline constexpr auto YM3812_control_port_0_w = bound<YM3812_control_port_w, 0>;
inline constexpr auto YM3812_write_port_0_w = bound<YM3812_write_port_w, 0>;
inline constexpr auto YM3812_status_port_0_r = bound<YM3812_status_port_r, 0>;
inline constexpr auto YM3812_read_port_0_r = bound<YM3812_read_port_r, 0>;
inline constexpr auto YM3812_control_port_1_w = bound<YM3812_control_port_w, 1>;
inline constexpr auto YM3812_write_port_1_w = bound<YM3812_write_port_w, 1>;
inline constexpr auto YM3812_status_port_1_r = bound<YM3812_status_port_r, 1>;
inline constexpr auto YM3812_read_port_1_r = bound<YM3812_read_port_r, 1>;
