// The Sord M5's parts that its files share.
#pragma once

#include "core/machine.h"
#include "media/cassette_image.h"
#include "media/image.h"

namespace sord {

/// Tapes kept as the bytes of their blocks.
extern const CassetteFormat sordm5_cas_format;

// The M5, which the model with the floppy unit builds on.
void sord_construct_m5(MachineDescription& machine);
void sord_machine_init();
void sord_device_config(DeviceConfigBlock& config);

// The M5 with the PI5 interface and the FD5 floppy unit.
void sord_construct_fd5(MachineDescription& machine);
void sord_device_config_fd5(DeviceConfigBlock& config);

} // namespace sord
