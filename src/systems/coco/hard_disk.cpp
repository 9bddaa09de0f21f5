// The virtual hard disk: a file of 256-byte sectors, which a command moves to or from the RAM at once.
#include "base/bits.h"
#include "base/spans.h"
#include "files/file.h"
#include "media/image.h"
#include "systems/coco/cartridge.h"
#include "systems/coco/gime.h"

namespace coco {
namespace {

// Turns writes to a few I/O addresses into sector transfers between an image file and the
// machine's memory. coco_vhd_io_w gathers the sector number and buffer address byte by byte in the
// slot's Drive. A write to COMMAND runs execute on them and keeps its result, which coco_vhd_io_r
// returns from the same address, so sector and buffer must be set before the command.
enum Register : Offset { SECTOR_HIGH = 0x40, SECTOR_MIDDLE, SECTOR_LOW, COMMAND, BUFFER_HIGH, BUFFER_LOW };
enum Command : u8 { READ, WRITE, FLUSH };
enum Status : u8 { SUCCESS = 0, NO_IMAGE = 2, TRANSFER_ERROR = 5, UNDEFINED_COMMAND = 0xFE, JUST_LOADED = 0xFF };

constexpr u32 SECTOR_SIZE = 256;

struct Drive {
    u8 sector_high = 0;
    u16 sector_low = 0;
    u16 buffer = 0;
    Status status = NO_IMAGE;
};

Status execute(const Drive& drive, u8 command) {
    FileHandle* file = image_fp(harddisk_slot());
    if (!file) return NO_IMAGE;
    if (command == FLUSH) return SUCCESS;
    // FLUSH is the highest command, so 3 and above are undefined. Up to here the buffer address
    // has not mattered.
    if (command > FLUSH) return UNDEFINED_COMMAND;

    // The address splits into an 8K block and an offset: 0x6100 is block 3, offset 0x100.
    const PhysicalMemory memory = coco3_mmu_translate(drive.buffer / 8_KiB, drive.buffer % 8_KiB);
    const std::span<u8> buffer = slice(memory.bytes, 0, SECTOR_SIZE);
    // Reads and writes alike are refused here, before the file is touched.
    if (!memory.is_ram || buffer.size() < SECTOR_SIZE) return TRANSFER_ERROR;

    // A sector_high of 0x01 and a sector_low of 0x0002 give sector 0x010002, at byte 0x01000200.
    const u64 position = (u64{drive.sector_high} << 16 | drive.sector_low) * SECTOR_SIZE;
    const bool done =
        command == READ ? kalp_fread_at(*file, position, buffer) : kalp_fwrite_at(*file, position, buffer);
    return done ? SUCCESS : TRANSFER_ERROR;
}

bool device_load_coco_vhd(ImageSlot& image, FileHandle&) {
    // Clears the registers too; JUST_LOADED can be read until the first command replaces it.
    image_state<Drive>(image) = {.status = JUST_LOADED};
    return true;
}

} // namespace

DeviceDescriptor coco_vhd_device() {
    return {
        .type = DEVICE_HARDDISK, .extensions = "vhd", .open_mode = IMAGE_RW_CREATE, .load_file = device_load_coco_vhd};
}

u8 coco_vhd_io_r(Offset offset) {
    if (offset != COMMAND) return 0;
    return image_slotexists(harddisk_slot()) ? image_state<Drive>(harddisk_slot()).status : NO_IMAGE;
}

void coco_vhd_io_w(Offset offset, u8 data) {
    if (offset < SECTOR_HIGH || !image_slotexists(harddisk_slot())) return;
    Drive& drive = image_state<Drive>(harddisk_slot());
    switch (offset) {
    case SECTOR_HIGH: drive.sector_high = data; break;
    case SECTOR_MIDDLE: set_high_byte(drive.sector_low, data); break;
    case SECTOR_LOW: set_low_byte(drive.sector_low, data); break;
    case COMMAND: drive.status = execute(drive, data); break;
    case BUFFER_HIGH: set_high_byte(drive.buffer, data); break;
    case BUFFER_LOW: set_low_byte(drive.buffer, data); break;
    default: break;
    }
}

} // namespace coco
