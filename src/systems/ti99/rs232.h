// The RS232 card: two TMS9902s, of which the first sends to the serial image, and a parallel port that writes to the
// parallel image.
#pragma once

#include "media/device.h"

namespace ti99 {

DeviceDescriptor ti99_serial_device();
DeviceDescriptor ti99_parallel_device();

void ti99_rs232_init();
void ti99_rs232_cleanup();

} // namespace ti99
