// The choice of cards in the expansion box.
#include "systems/ti99/cards.h"

#include "systems/ti99/ti99.h"

namespace ti99 {

void add_card_devices(DeviceConfigBlock&) {}

void cards_install() {}

void cards_stop() {}

} // namespace ti99
