// PC floppy disks: plain sector dumps, known by their size.
#pragma once

#include "media/floppy_image.h"

extern const FloppyFormat floppyoptions_pc[1];
