// The choice of cards in the expansion box.
#include "systems/ti99/cards.h"

#include "systems/ti99/floppy.h"
#include "systems/ti99/ti99.h"

namespace ti99 {

void add_card_devices(DeviceConfigBlock& config) { config.add(ti99_floppy_device()); }

void cards_install() {
    switch (ti99_state.fdc) {
    case FDC_TI: ti99_fdc_init(); break;
    case FDC_BWG: ti99_bwg_init(); break;
    default: break;
    }
}

void cards_stop() {}

} // namespace ti99
