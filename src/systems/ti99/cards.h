// The cards of the expansion box that the configuration switches choose, and the devices they bring.
#pragma once

#include "media/device.h"

namespace ti99 {

void add_card_devices(DeviceConfigBlock& config);
/// The hard disks alone: the first three are the HFDC's, a fourth the IDE card's.
void add_hard_disks(DeviceConfigBlock& config, int count);
/// At machine init, after the RAM card, in the box's order: the disk controller, the IDE card, the RS232 card.
void cards_install();
void cards_stop();

} // namespace ti99
