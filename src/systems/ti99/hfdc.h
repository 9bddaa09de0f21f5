// The HFDC card: the HDC 92x4 with 32 KiB of buffer RAM, a 16 KiB paged DSR and an MM58274C clock, driving the
// floppy drives as 80-track drives and the first three hard disks.
#pragma once

#include "media/image.h"

namespace ti99 {

void ti99_hfdc_init();

} // namespace ti99
