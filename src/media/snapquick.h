// Snapshots and quickloads: files that are put into the running machine once, and then unmounted.
#pragma once

#include "media/image.h"

/// `load` gets the file, never an empty one, `delay` seconds of emulated time after it was mounted.
DeviceDescriptor snapquick_specify(DeviceType type, std::string_view extensions, ImageLoader load, double delay = 0);
