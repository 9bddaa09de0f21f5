// The start and the end of a run, for the devices.
#pragma once

#include "media/device.h"

/// Between a successful devices_init and devices_exit.
inline bool devices_inited = false;

/// The working directory at the start of the run, with its trailing separator.
inline std::string dorv_path;

constexpr std::size_t MAX_IMAGE_NAMES = 32;

/// Adds an image to those that the next run starts with.
bool register_device(int type, std::string_view name);

/// Checks the registered images against the system, sets up its RAM and gives every slot to its device.
bool devices_init(const SystemDriver& driver);

/// Mounts the registered images: the load-early devices' before the driver's init routine, the others after it.
bool devices_initialload(const SystemDriver& driver, bool early);

/// Unmounts everything and frees the RAM. Harmless after a start that failed half-way, or without one.
void devices_exit();

void showdorvdisclaimer();
void showdorvinfo();
