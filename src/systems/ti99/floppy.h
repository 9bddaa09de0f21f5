// The floppy side of the expansion box: sector dumps with the second side in reverse track order, and the TI and
// BwG controller cards around the WD179x.
#pragma once

#include "media/device.h"

namespace ti99 {

DeviceDescriptor ti99_floppy_device();

/// Whether the drives are 80-track drives, which step twice for each track of a 40-track disk; the controllers set it
/// and then apply the drives' geometry again.
void floppy_set_80_track(bool eighty);

void ti99_fdc_init();
void ti99_bwg_init();

} // namespace ti99
