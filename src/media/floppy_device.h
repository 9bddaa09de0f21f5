// Floppy drives that take the image formats of a list.
#pragma once

#include "media/floppy_drive.h"
#include "media/floppy_image.h"

/// A file that is missing is created in the list's first format, if that has options.
DeviceDescriptor floppy_device_specify(int count, std::span<const FloppyFormat> formats);

/// The disk in such a drive, or null.
FloppyImage* floppy_device_get_image(ImageSlot& drive);
