// The Enterprise's parts that its files share: the Dave chip of sound, interrupts and paging registers, the Nick
// video chip, and the machine's keyboard.
#pragma once

#include "core/handlers.h"
#include "input/port_definitions.h"
#include "sound/sound.h"
#include "video/bitmap.h"

#include <span>

namespace enterprise {

// ---- Dave.

/// What a machine makes of Dave's registers. The callbacks are optional.
struct DaveInterface {
    void (*reg_read)(int offset) = nullptr;           ///< before a register is read
    void (*reg_write)(int offset, u8 data) = nullptr; ///< after a register is written
    void (*interrupt)(bool wanted) = nullptr;         ///< whenever the interrupt output is worked out
};

/// At machine init: clears the registers and the interrupts, and starts the 1 ms timer.
void Dave_Init();
void Dave_SetIFace(const DaveInterface& interface);
void Dave_reg_w(Offset offset, u8 data);
u8 Dave_reg_r(Offset offset);
/// A register's stored value, without side effects; for the interface.
void Dave_setreg(int offset, u8 data);
u8 Dave_getreg(int offset);
/// Lines 0 and 1 latch their interrupt on a rise.
void Dave_SetExternalIntState(int line, bool state);
bool Dave_sh_start(const SoundSlot& slot);

// ---- Nick.

/// Nick reads the first 64 KB of the machine's RAM.
void palette_init_nick(std::span<u16> color_table, std::span<const u8>);
bool Nick_vh_start();
void Nick_reg_w(Offset offset, u8 data);
void Nick_DoScreen(Bitmap& bitmap);

// ---- The machine.

extern const std::span<const PortDefinitionEntry> controls;
constexpr int JOYSTICK_PORT = 10;

} // namespace enterprise
