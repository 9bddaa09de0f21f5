// The start and the end of a run, for the devices.
#pragma once

#include "host/options.h"
#include "media/device.h"

/// Between a successful devices_init and devices_exit.
inline bool devices_inited = false;

/// The working directory at the start of the run, with its trailing separator.
inline std::string dorv_path;

/// Checks the images that the run starts with against the system, sets up its RAM and gives every slot to its device.
/// Each image has its device type already; the list is kept for `devices_initialload`.
bool devices_init(const SystemDriver& driver, std::span<const ImageFileOption> images);

/// Mounts the run's images: the load-early devices' before the driver's init routine, the others after it.
bool devices_initialload(const SystemDriver& driver, bool early);

/// The slots that the run's images were given to, with the names that they were given under, in the order of the
/// command line: also those that no longer hold them, as a snapshot's once it has been taken in.
std::vector<std::pair<ImageSlot*, std::string>> devices_initial_images();

/// Unmounts everything and frees the RAM. Harmless after a start that failed half-way, or without one.
void devices_exit();

void showdorvdisclaimer();
void showdorvinfo();
