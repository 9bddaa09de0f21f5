// Snapshots and quickloads: files that are put into the running machine once, and then unmounted.
#pragma once

#include "media/image.h"

/// `load` gets the file, never an empty one, `delay` seconds of emulated time after it was mounted.
DeviceDescriptor snapquick_specify(DeviceType type, std::string_view extensions, ImageLoader load, double delay = 0);

/// Takes every file in as soon as it is mounted, without the delay, when `at_once`: for a harness that searches the
/// loaders, which need not wait for a machine's firmware to start.
void snapquick_take_at_once(bool at_once);
