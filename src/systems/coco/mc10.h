// The MC-10, the Color Computer's small relative.
#pragma once

#include "core/driver.h"

namespace coco {

extern const SystemDriver driver_mc10;

} // namespace coco
