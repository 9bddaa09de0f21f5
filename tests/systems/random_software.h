// Firmware and images of seeded random bytes, with which any system can be started.
#pragma once

#include "core/driver.h"
#include "media/device.h"

/// Writes the system's ROM files, and an image for each cartridge slot and each device that must have one, into the
/// working directory. Returns the options that name them.
std::vector<std::string> make_random_software(const SystemDriver& system, u32 seed);

/// The file that `make_random_software` makes for the first slot of a device.
std::string random_image_name(const DeviceDescriptor& device);
