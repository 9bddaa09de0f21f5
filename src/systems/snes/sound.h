// The sound unit. Its processor runs, but makes no sound, and the main processor talks to a stand-in.
#pragma once

#include "core/memory_map.h"
#include "sound/sound.h"

namespace snes {

constexpr Offset BOOT_PROGRAM = 0xFFC0, BOOT_PROGRAM_SIZE = 64;

extern const ReadMap spc_readmem;
extern const WriteMap spc_writemem;

bool snes_sh_start(const SoundSlot&);

/// The stand-in goes through the answers that programs commonly wait for, on ports 0 to 3.
void start_fake_apu();
u8 fakespc_port_r(int port);
void fakespc_port_w(int port, u8 data);

} // namespace snes
