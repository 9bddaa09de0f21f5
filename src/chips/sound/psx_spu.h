// The PlayStation's sound processor: its registers, its RAM and its DMA channel. It makes no sound.
#pragma once

#include "sound/sound.h"

struct PsxSpuInterface {
    static constexpr SoundType sound_type = SOUND_PSX_SPU;
};

bool PSX_sh_start(const SoundSlot& slot);
void PSX_sh_stop();

u32 psx_spu_r(Offset offset, u32 mem_mask);
void psx_spu_w(Offset offset, u32 data, u32 mem_mask);
u32 psx_spu_delay_r(Offset, u32);
