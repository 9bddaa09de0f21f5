// Which system the user means, and which devices the images are meant for.
#pragma once

#include "core/driver.h"
#include "host/options.h"

namespace frontend {

/// The system of that short name, in any case; or null.
const SystemDriver* find_system(DriverList systems, std::string_view name);

/// The system whose description comes closest to spelling `name`; null only when there are no systems.
const SystemDriver* find_closest_system(DriverList systems, std::string_view name);

constexpr std::size_t MAX_IMAGE_NAMES = 32;

/// Adds an image to those that the run starts with (`config.startup.image_list`), or says why it cannot.
bool register_device(int type, std::string_view name);

/// Moves each image given as a cartridge to the last of the system's devices that takes its extension.
void assign_images_to_devices(const SystemDriver& system, std::span<ImageFileOption> images);

} // namespace frontend
