// The HDC 92x4. Of its commands it does reset, drive select and deselect, restore, step, set register pointer, and
// reading and writing sectors with or without an implied seek; the others are logged and do nothing.
#include "chips/disk/smc92x4.h"

#include "base/log.h"
#include "files/hard_disk.h"
#include "media/floppy_drive.h"
#include "media/harddisk.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

constexpr int HARD_DISKS = 3, REGISTERS = 10, MAX_STEPS = 2048, REVOLUTIONS = 4;
constexpr u8 DESELECTED = 0xFF;
// unit() casts bits 2 and 3 of the selection straight to this type, so the order of the values
// matters.
enum UnitType { UNIT_NONE, UNIT_HARD_DISK, UNIT_FLOPPY, UNIT_FLOPPY2 };

// Status bits.
constexpr u8 S_INTERRUPT = 0x80, S_DONE = 0x20, S_DISK_FAULT = 0x10, S_ERROR = 0x08;
// Output register 8's bits, and the mode bits of input register 9.
constexpr u8 O_ERROR = 0x08, O_DELETED = 0x10;
constexpr u8 MODE_PROTECT = 0x04, MODE_DONE_INTERRUPT = 0x20;

struct HardDisk {
    ImageSlot* image = nullptr;
    bool write_protected = false;
    int cylinder = 0;
    HardDiskInfo geometry;
};

// The guest fills `input` through the pointer and then writes a command, which takes its
// parameters from there: the DMA address in 0 to 2, the first sector in 3, head and cylinder in 4
// and 5, the sector count in 6, and mode bits in 9. Results go to `output`, but the address and
// sector are updated in `input`, which is why registers 0 to 3 are read from there.
struct Smc92x4 {
    Smc92x4Interface interface;
    u8 status = 0;
    u8 selection = 0;
    std::array<u8, REGISTERS> input{};
    std::array<u8, REGISTERS> output{}; ///< 4-9 are used
    // Shared by data reads and writes. Each access moves it on by one until it reaches REGISTERS,
    // where accesses stop having an effect.
    int pointer = 0;
    std::array<HardDisk, HARD_DISKS> disks{};
};

Smc92x4 hdc;

struct Unit {
    UnitType type = UNIT_NONE;
    int number = -1;
};

std::optional<Unit> unit() {
    // This has to come before the decoding, which would take 0xFF for type 3, code 3.
    if (hdc.selection == DESELECTED) return std::nullopt;
    const UnitType type = UnitType(hdc.selection >> 2 & 3);
    // A selection of 5 is type 1, a hard disk, with code 1; 9 is type 2, a floppy, with code 1.
    // The board's callback may turn the code into another drive number, or refuse it with a
    // negative one.
    const int code = hdc.selection & 3;
    const int number = hdc.interface.select ? hdc.interface.select(type, code, hdc.input[7] & 15) : code;
    if (number < 0 || type == UNIT_NONE) return std::nullopt;
    if (type == UNIT_HARD_DISK && number >= HARD_DISKS) return std::nullopt;
    return Unit{type, number};
}

HardDiskFile* hard_disk_of(const HardDisk& disk) {
    return disk.image ? dorv_hd_get_hard_disk_file(*disk.image) : nullptr;
}

// The bits that the commands rely on are 0x02 for a drive that can transfer, 0x04 for write
// protection and 0x10 for track 0, where a restore stops. A hard disk without a file gives 0, so
// it fails the 0x02 test.
u8 drive_status(const Unit& u) {
    if (u.type == UNIT_HARD_DISK) {
        const HardDisk& disk = hdc.disks[std::size_t(u.number)];
        if (!hard_disk_of(disk)) return 0;
        return u8(0xA0 | (disk.cylinder == 0 ? 0x10 : 0) | (disk.write_protected ? 0x04 : 0) | 0x02);
    }
    ImageSlot& drive = floppy_slot(u.number);
    const u8 flags = floppy_drive_get_flag_state(drive);
    return u8(0x20 | (flags & FLOPPY_INDEX ? 0x40 : 0) | (flags & FLOPPY_TRACK_0 ? 0x10 : 0) |
              (flags & FLOPPY_WRITE_PROTECTED ? 0x04 : 0) | (image_exists(drive) ? 0x02 : 0));
}

// The status bit serves as the remembered level, so the callback is called only when that changes.
void set_interrupt(bool state) {
    const bool was = hdc.status & S_INTERRUPT;
    if (state == was) return;
    hdc.status = u8(state ? hdc.status | S_INTERRUPT : hdc.status & ~S_INTERRUPT);
    if (hdc.interface.interrupt) hdc.interface.interrupt(state);
}

// Adds to the status and does not replace it: drive select and set register pointer leave an
// earlier error bit standing, while the sector, restore and step commands clear the status first.
void command_done() {
    hdc.status |= S_DONE;
    if (hdc.input[9] & MODE_DONE_INTERRUPT) set_interrupt(true);
}

// Call this after the command has set output register 8 from the selection, since that assignment
// would wipe the error bit.
void fail() {
    hdc.status |= S_ERROR;
    hdc.output[8] |= O_ERROR;
}

void step(const Unit& u, int direction) {
    if (u.type == UNIT_HARD_DISK) {
        HardDisk& disk = hdc.disks[std::size_t(u.number)];
        const int last = int(disk.geometry.cylinders) - 1;
        // The inner max keeps the upper bound from falling below the lower one when the geometry
        // is empty and `last` is -1, which std::clamp does not allow.
        disk.cylinder = std::clamp(disk.cylinder + direction, 0, std::max(last, 0));
    } else {
        floppy_drive_seek(floppy_slot(u.number), direction);
    }
}

/// The first id under the head, or nothing once the index has passed four times.
std::optional<SectorId> next_floppy_id(ImageSlot& drive, int head) {
    for (int passes = 0; passes < REVOLUTIONS; ++passes)
        if (const std::optional<SectorId> id = floppy_drive_get_next_id(drive, head)) return id;
    return std::nullopt;
}

/// The cylinder under the head, as an id says it.
std::optional<int> read_id(const Unit& u, int head) {
    if (u.type == UNIT_HARD_DISK) {
        // A hard disk has no ids to read, so one is made from the tracked cylinder, split between
        // registers 4 and 5 just as the command's own parameters are.
        const int cylinder = hdc.disks[std::size_t(u.number)].cylinder;
        hdc.output[4] = u8((head & 15) | (cylinder >> 8 & 7) << 4);
        hdc.output[5] = u8(cylinder);
        hdc.output[6] = 0xFE;
        return cylinder;
    }
    const std::optional<SectorId> id = next_floppy_id(floppy_slot(u.number), head);
    if (!id) {
        fail();
        return std::nullopt;
    }
    hdc.output[5] = id->C;
    hdc.output[4] = id->H;
    hdc.output[6] = 0xFE;
    if (id->flags & SECTOR_DELETED_DATA) hdc.output[8] |= O_DELETED;
    return id->C;
}

void implied_seek(const Unit& u, int head, int cylinder) {
    const std::optional<int> current = read_id(u, head);
    if (!current) return;
    // The distance is counted from the cylinder that the id names, not from a tracked head
    // position. With 10 in the id and 12 wanted, the drive steps twice inwards.
    const int distance = cylinder - *current;
    for (int n = 0; n < std::abs(distance); ++n) step(u, distance > 0 ? 1 : -1);
}

/// The block of a hard disk's sector, or nothing after marking the failure.
std::optional<u32> hard_disk_block(HardDisk& disk, int cylinder, int head, int sector) {
    const HardDiskInfo& g = disk.geometry;
    if (cylinder >= int(g.cylinders)) {
        // A seek past the end leaves the head on the last cylinder.
        disk.cylinder = int(g.cylinders) - 1;
        fail();
        return std::nullopt;
    }
    // The head moves before the head and sector numbers are checked, so a command that fails on
    // those has still changed the cylinder.
    disk.cylinder = cylinder;
    if (head >= int(g.heads) || sector >= int(g.sectors)) {
        fail();
        return std::nullopt;
    }
    // Sectors count from 0 here. With 4 heads and 32 sectors, cylinder 2, head 1, sector 5 is
    // block (2 * 4 + 1) * 32 + 5 = 293.
    return (u32(cylinder) * g.heads + u32(head)) * g.sectors + u32(sector);
}

/// Finds the sector by its id within four turns of the disk.
std::optional<SectorId> find_floppy_sector(ImageSlot& drive, int cylinder, int head, int sector) {
    for (int passes = 0; passes < REVOLUTIONS;) {
        const std::optional<SectorId> id = floppy_drive_get_next_id(drive, head);
        if (id && id->C == cylinder && id->H == head && id->R == sector) return id;
        // Finding no id counts as a turn, so that a blank track ends the search. An id that does
        // not match costs a turn only when the index flag is up.
        if (!id || floppy_drive_get_flag_state(drive, FLOPPY_INDEX)) ++passes;
    }
    fail();
    return std::nullopt;
}

// Lowest byte first: 0x34, 0x12, 0x01 is address 0x011234.
u32 dma_address() { return u32(hdc.input[0] | hdc.input[1] << 8 | hdc.input[2] << 16); }

void set_dma_address(u32 address) {
    hdc.input[0] = u8(address);
    hdc.input[1] = u8(address >> 8);
    hdc.input[2] = u8(address >> 16);
}

void dma_out(u32& address, std::span<const u8> data) {
    for (const u8 byte : data) {
        if (hdc.interface.dma_write) hdc.interface.dma_write(address, byte);
        // The caller's address moves on with each byte, so the next sector continues where this
        // one ended. It wraps from 0xFFFFFF to 0.
        address = (address + 1) & 0xFFFFFF;
    }
}

void dma_in(u32& address, std::span<u8> data) {
    for (u8& byte : data) {
        byte = hdc.interface.dma_read ? hdc.interface.dma_read(address) : 0;
        address = (address + 1) & 0xFFFFFF;
    }
}

/// One sector moved between the disk and the DMA address; false when it failed.
bool transfer(const Unit& u, bool writing, u32& address, int cylinder, int head, int sector) {
    if (u.type == UNIT_HARD_DISK) {
        HardDisk& disk = hdc.disks[std::size_t(u.number)];
        HardDiskFile* file = hard_disk_of(disk);
        if (!file) {
            fail();
            return false;
        }
        const std::optional<u32> block = hard_disk_block(disk, cylinder, head, sector);
        if (!block) return false;
        std::vector<u8> buffer(disk.geometry.sector_bytes);
        if (writing) {
            // The data is fetched before the disk is tried, so a failed write has already moved
            // the address past the sector; a failed read leaves it alone.
            dma_in(address, buffer);
            if (hard_disk_write(*file, *block, 1, buffer) == 1) return true;
        } else if (hard_disk_read(*file, *block, 1, buffer) == 1) {
            dma_out(address, buffer);
            return true;
        }
        // Marks a failure of the data itself. A sector that is out of range or not found gives the
        // error bits without this one.
        hdc.status |= S_DISK_FAULT;
        fail();
        return false;
    }
    ImageSlot& drive = floppy_slot(u.number);
    const std::optional<SectorId> id = find_floppy_sector(drive, cylinder, head, sector);
    if (!id) return false;
    // The size comes from the id that was found. The mask limits the code to 7, and so the buffer
    // to 16384 bytes, whatever the image holds.
    std::vector<u8> buffer(std::size_t{128} << (id->N & 7));
    if (writing) dma_in(address, buffer);
    // A sector that did not reach the file, or that the disk could not give, fails as a hard disk's does; none of a
    // failed read goes to the buffer RAM.
    const bool done = writing ? floppy_drive_write_sector_data(drive, head, id->data_id, buffer, false)
                              : floppy_drive_read_sector_data(drive, head, id->data_id, buffer);
    if (!done) {
        hdc.status |= S_DISK_FAULT;
        fail();
        return false;
    }
    if (!writing) dma_out(address, buffer);
    return true;
}

void read_write_sectors(bool writing, bool seek) {
    hdc.status = 0;
    hdc.output[8] = hdc.selection & 3;
    u32 address = dma_address();
    int sector = hdc.input[3];
    // With 0x23 in register 4 and 0x34 in register 5, the head is 3 and the cylinder 0x234.
    const int head = hdc.input[4] & 15, cylinder = (hdc.input[4] >> 4 & 7) << 8 | hdc.input[5];
    const std::optional<Unit> u = unit();
    if (!u || !(drive_status(*u) & 0x02)) {
        fail();
    } else if (writing && (hdc.input[9] & MODE_PROTECT) && (drive_status(*u) & 0x04)) {
        // Only the status shows this error; output register 8 keeps its error bit clear. Without
        // the mode bit, protection is not tested here.
        hdc.status |= S_ERROR;
    } else {
        if (seek) implied_seek(*u, head, cylinder);
        // The count runs down in the register itself. It is 0 after a full transfer, so the guest
        // must write it again before the next command, and a count of 0 moves nothing yet still
        // ends as done.
        while (hdc.input[6] != 0) {
            if (!transfer(*u, writing, address, cylinder, head, sector)) break;
            // Leaves before the increment, so the sector register ends on the last sector moved,
            // or on the one that failed. Starting at 3 with a count of 2 moves 3 and 4 and leaves
            // 4.
            if (--hdc.input[6] == 0) break;
            ++sector;
        }
    }
    command_done();
    set_dma_address(address);
    hdc.input[3] = u8(sector);
    if (u) hdc.output[9] = drive_status(*u);
}

void restore_or_step(int command, bool restore) {
    hdc.status = 0;
    hdc.output[8] = hdc.selection & 3;
    const std::optional<Unit> u = unit();
    if (u) {
        if (restore) {
            // The limit ends the loop for a drive that never reports track 0. It is enough for the
            // largest hard disk accepted, which needs 2047 steps.
            for (int n = 0; n < MAX_STEPS && !(drive_status(*u) & 0x10); ++n) step(*u, -1);
        } else {
            // Commands 4 and 5 step inwards, 6 and 7 back towards track 0.
            step(*u, command & 2 ? -1 : 1);
        }
    } else if (!restore) {
        fail();
    }
    command_done();
    if (u) hdc.output[9] = drive_status(*u);
}

// The tests go upwards through the command codes, so each gives only the upper end of its range
// and their order must be kept. Commands that are merely logged return without command_done, and
// so set no done bit and raise no interrupt.
void execute(u8 command) {
    if (command == 0x00) {
        logerror("smc92x4 reset command\n");
        return smc92x4_reset();
    }
    if (command == 0x01) {
        logerror("smc92x4 drdeselect command\n");
        hdc.selection = DESELECTED;
        return command_done();
    }
    if (command <= 0x03) {
        logerror("smc92x4 restore command %X\n", command & 1);
        return restore_or_step(command, true);
    }
    if (command <= 0x07) {
        logerror("smc92x4 step command %X\n", command & 3);
        return restore_or_step(command, false);
    }
    if (command <= 0x0F) return logerror("smc92x4 tape backup command %X\n", command);
    if (command <= 0x1F) return logerror("smc92x4 polldrive command %X\n", command & 15);
    if (command <= 0x3F) {
        logerror("smc92x4 drselect command %X\n", command & 15);
        hdc.selection = command & 15;
        return command_done();
    }
    if (command <= 0x4F) {
        logerror("smc92x4 setregptr command %X\n", command & 15);
        // Values 10 to 15 are accepted, and make data reads give 0 and data writes do nothing.
        hdc.pointer = command & 15;
        return command_done();
    }
    if (command <= 0x57) return logerror("smc92x4 seekreadid command %X\n", command & 7);
    if (command <= 0x59) {
        logerror("smc92x4 read physical command %X\n", command & 1);
        return read_write_sectors(false, true);
    }
    if (command <= 0x5B) return logerror("smc92x4 read track command %X\n", command & 1);
    if (command <= 0x5F) {
        logerror("smc92x4 read logical command %X\n", command & 3);
        // 0x5C and 0x5D seek first; 0x5E and 0x5F read from the cylinder where the head is.
        return read_write_sectors(false, !(command & 2));
    }
    if (command <= 0x7F) return logerror("smc92x4 formattrack command %X\n", command & 15);
    logerror("smc92x4 write command %X\n", command & 0x7F);
    constexpr const char* forms[] = {"smc92x4 write physical command %X\n", "smc92x4 write logical command %X\n",
                                     "smc92x4 write physical command??? %X\n", "smc92x4 write logical command??? %X\n"};
    logerror(forms[command >> 5 & 3], command);
    // Bit 6 turns the implied seek off: 0x80 to 0xBF seek, 0xC0 and above do not.
    read_write_sectors(true, !(command & 0x40));
}

} // namespace

void smc92x4_init(const Smc92x4Interface& interface) {
    // The chip's record is cleared but for its hard disks: they are attached by their device, before the machine
    // starts and across its resets, and clearing them would leave the drives empty with their images mounted.
    const auto disks = hdc.disks;
    hdc = {.interface = interface, .disks = disks};
    if (hdc.interface.interrupt) hdc.interface.interrupt(false);
}

// The drive selection, the output registers and the hard disks survive this. The callback is
// called even if the line was low already.
void smc92x4_reset() {
    hdc.status = 0;
    hdc.input = {};
    hdc.pointer = 0;
    if (hdc.interface.interrupt) hdc.interface.interrupt(false);
}

u8 smc92x4_r(Offset offset) {
    if (offset & 1) {
        logerror("smc92x4 status read\n");
        // Taken before the interrupt is dropped, so the guest sees the interrupt bit in the read
        // that acknowledges it.
        const u8 value = hdc.status;
        set_interrupt(false);
        return value;
    }
    logerror("smc92x4 data read\n");
    if (hdc.pointer >= REGISTERS) return 0;
    const int at = hdc.pointer++;
    return at < 4 ? hdc.input[std::size_t(at)] : hdc.output[std::size_t(at)];
}

void smc92x4_w(Offset offset, u8 data) {
    if (offset & 1) return execute(data);
    logerror("smc92x4 data write %X\n", data);
    if (hdc.pointer >= REGISTERS) return;
    hdc.input[std::size_t(hdc.pointer++)] = data;
}

bool smc92x4_hd_load(ImageSlot& image, FileHandle& file, int unit) {
    if (unit < 0 || unit >= HARD_DISKS) return image_refuse(image, "the controller has three hard disks");
    if (!device_load_dorv_hd(image, file)) return false;
    HardDiskFile* disk = dorv_hd_get_hard_disk_file(image);
    const HardDiskInfo info = disk ? hard_disk_get_info(*disk) : HardDiskInfo{};
    // These limits are what the parameter registers can address: 11 bits of cylinder, 4 of head
    // and 8 of sector. The image is already loaded by now, so a refusal has to unload it again.
    if (!disk || info.cylinders > 2048 || info.heads > 16 || info.sectors > 256 || info.sector_bytes != 256) {
        device_unload_dorv_hd(image);
        return image_refuse(image, "the disk must have 256-byte sectors, at most 2048 cylinders, 16 heads and 256 "
                                   "sectors a track");
    }
    // Starts with the head on cylinder 0. Write protection is sampled here and not looked at again
    // while the disk is mounted.
    hdc.disks[std::size_t(unit)] = {.image = &image, .write_protected = !image_is_writable(image), .geometry = info};
    return true;
}

void smc92x4_hd_unload(ImageSlot& image, int unit) {
    if (unit < 0 || unit >= HARD_DISKS) return;
    device_unload_dorv_hd(image);
    // Drops the pointer to the image, after which the drive's status reads as 0 and transfers to
    // it fail.
    hdc.disks[std::size_t(unit)] = {};
}
