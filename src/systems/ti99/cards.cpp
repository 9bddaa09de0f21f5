// The choice of cards in the expansion box.
#include "systems/ti99/cards.h"

#include "systems/ti99/floppy.h"
#include "systems/ti99/rs232.h"
#include "systems/ti99/ti99.h"

namespace ti99 {

void add_card_devices(DeviceConfigBlock& config) {
    config.add(ti99_floppy_device());
    config.add(ti99_parallel_device());
    config.add(ti99_serial_device());
}

void cards_install() {
    switch (ti99_state.fdc) {
    case FDC_TI: ti99_fdc_init(); break;
    case FDC_BWG: ti99_bwg_init(); break;
    default: break;
    }
    if (ti99_state.has_rs232) ti99_rs232_init();
}

void cards_stop() {
    if (ti99_state.has_rs232) ti99_rs232_cleanup();
}

} // namespace ti99
