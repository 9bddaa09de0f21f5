// The choice of cards in the expansion box.
#include "systems/ti99/cards.h"

#include "chips/disk/smc92x4.h"
#include "media/harddisk.h"
#include "systems/ti99/floppy.h"
#include "systems/ti99/hfdc.h"
#include "systems/ti99/ide.h"
#include "systems/ti99/rs232.h"
#include "systems/ti99/ti99.h"

namespace ti99 {

namespace {

// Routes the hard disk callbacks to the IDE or the HFDC code by slot number, registers the cards'
// devices, and starts and stops the cards chosen in ti99_state, which must be filled in before
// cards_install() runs.
constexpr int IDE_SLOT = 3;

/// Slots 0-2 are the HFDC card's hard disks, slot 3 the IDE card's.
void hard_disk_init(ImageSlot& image) {
    if (image_index_in_device(image) == IDE_SLOT) ide_disk_init(image);
}

bool hard_disk_load(ImageSlot& image, FileHandle& file) {
    const int slot = image_index_in_device(image);
    if (slot == IDE_SLOT) return ide_disk_load(image);
    return smc92x4_hd_load(image, file, slot);
}

void hard_disk_unload(ImageSlot& image) {
    const int slot = image_index_in_device(image);
    if (slot == IDE_SLOT)
        ide_disk_unload(image);
    else
        smc92x4_hd_unload(image, slot);
}

} // namespace

void add_hard_disks(DeviceConfigBlock& config, int count) {
    DeviceDescriptor hard_disks = dorv_hd_specify(count, "hd");
    // These replace the descriptor's own callbacks, so that the slot decides which card's code
    // handles an image.
    hard_disks.init = hard_disk_init;
    hard_disks.load_file = hard_disk_load;
    hard_disks.unload = hard_disk_unload;
    config.add(hard_disks);
}

void add_card_devices(DeviceConfigBlock& config) {
    config.add(ti99_floppy_device());
    // Three slots for the HFDC and one for the IDE card; with a smaller count IDE_SLOT would never
    // come up.
    add_hard_disks(config, 4);
    config.add(ti99_parallel_device());
    config.add(ti99_serial_device());
}

void cards_install() {
    switch (ti99_state.fdc) {
    case FDC_TI: ti99_fdc_init(); break;
    case FDC_BWG: ti99_bwg_init(); break;
    case FDC_HFDC: ti99_hfdc_init(); break;
    default: break;
    }
    if (ti99_state.has_ide) ti99_ide_init();
    if (ti99_state.has_rs232) ti99_rs232_init();
}

void cards_stop() {
    // Tests the same flag as cards_install(), so it must not change between the two calls, or the
    // cleanup would be missed or run without an init.
    if (ti99_state.has_rs232) ti99_rs232_cleanup();
}

} // namespace ti99
