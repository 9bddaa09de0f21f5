// The Saturn's system manager (SMPC), its system control unit (SCU) and the registers of its CD block.
// Each is initialised once a run, and keeps its state across resets.
#pragma once

#include "core/handlers.h"

namespace saturn {

void init_smpc();
u32 smpc_r(Offset offset, u32 mem_mask);
void smpc_w(Offset offset, u32 data, u32 mem_mask);

void init_scu();
u32 scu_r(Offset offset, u32 mem_mask);
void scu_w(Offset offset, u32 data, u32 mem_mask);

/// The sources that are emulated.
enum ScuInterrupt { VBLANK_IN, VBLANK_OUT };

/// Interrupts the first SH-2, unless the source is masked.
void saturn_scu_interrupt(ScuInterrupt source);

void init_cd_block();
u32 cd_r(Offset offset, u32 mem_mask);
void cd_w(Offset offset, u32 data, u32 mem_mask);

} // namespace saturn
