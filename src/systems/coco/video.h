// How the boards wire up their MC6847.
#pragma once

#include "base/types.h"

namespace coco {

// The bits of a character's code that drive pins, with the first chip and with the MC6847T1.
void dragon_charproc(u8 code);
void coco2b_charproc(u8 code);

bool video_start_dragon();
bool video_start_coco2b();

} // namespace coco
