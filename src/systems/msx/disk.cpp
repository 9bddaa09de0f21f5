// The disk cartridge: a WD179x and two latches, for disks of 80 tracks with nine sectors.
#include "base/bits.h"
#include "chips/disk/wd179x.h"
#include "files/file.h"
#include "media/basicdsk_device.h"
#include "systems/msx/machine.h"
#include "video/screen.h"

namespace msx {
namespace {

// Offsets within an 8 KB half, so CONTROLLER's four registers appear at 0x7FF8 to 0x7FFB when the
// ROM's upper half lies at 0x6000.
enum DiskRegister : Offset { CONTROLLER = 0x1FF8, SIDE = 0x1FFC, DRIVE = 0x1FFD, REQUESTS = 0x1FFF };
enum Request : u8 { NO_INTERRUPT = 0x40, NO_DATA_REQUEST = 0x80 };

struct Disk {
    std::span<u8> rom; ///< the latches read back from their places in it
    u8 requests = 0x7F;
} disk;

bool is_controller(Offset offset) { return offset >= CONTROLLER && offset < SIDE; }

void msx_wd179x_int(Wd179xEvent event) {
    const bool is_interrupt = event == WD179X_IRQ_CLR || event == WD179X_IRQ_SET;
    // Both bits are active low: a CLR event sets its bit and a SET event clears it.
    set_bits(disk.requests, is_interrupt ? NO_INTERRUPT : NO_DATA_REQUEST,
             event == WD179X_IRQ_CLR || event == WD179X_DRQ_CLR);
}

} // namespace

void msx_disk_init() {
    wd179x_init(WD_TYPE_179X, msx_wd179x_int);
    wd179x_set_density(DENSITY_FM_HI);
    // This also drops the ROM's span, so msx_disk_set_rom has to come afterwards.
    disk = {};
}

void msx_disk_set_rom(std::span<u8> upper_half) { disk.rom = upper_half; }

// Unlike the write handler, this needs a ROM to have been set for offsets outside the controller
// and REQUESTS.
u8 msx_disk_page1_r(Offset offset) {
    if (is_controller(offset)) return wd179x_r(offset);
    return offset == REQUESTS ? disk.requests : disk.rom[offset];
}

u8 msx_disk_page2_r(Offset offset) { return offset >= CONTROLLER ? msx_disk_page1_r(offset) : 0xFF; }

void msx_disk_w(Offset offset, u8 data) {
    if (disk.rom.empty()) return;
    if (is_controller(offset)) {
        wd179x_w(offset, data);
    } else if (offset == SIDE) {
        wd179x_set_side(data & 1);
        // Only bit 0 reads back as written: 0 gives 0xFE and 1 gives 0xFF.
        disk.rom[SIDE] = data | 0xFE;
    } else if (offset == DRIVE) {
        wd179x_set_drive(data & 1);
        // The latch still holds the previous value here, so the LED is touched only when bit 1
        // changes. Storing first would hide the change.
        if (bit(data ^ disk.rom[DRIVE], 1)) set_led_status(DISK_LED, !bit(data, 1));
        disk.rom[DRIVE] = data | 0x7C;
    }
}

bool device_load_msx_floppy(ImageSlot& drive, FileHandle& file) {
    for (const u8 heads : {1, 2}) {
        const RawDiskGeometry geometry = {
            .tracks = 80, .heads = heads, .sectors = 9, .sector_length = 512, .first_sector_id = 1};
        // 80 tracks of 9 sectors of 512 bytes make 368,640 bytes for one head and twice that for
        // two.
        if (kalp_fsize(file) != geometry.size()) continue;
        if (!device_load_basicdsk_floppy(drive, file)) return false;
        basicdsk_set_geometry(drive, geometry);
        return true;
    }
    return image_refuse(drive, "a disk has 368,640 or 737,280 bytes");
}

} // namespace msx
