// The FD800 floppy controller of the 990/4: four single-sided 8-inch drives of 77 cylinders with 26 sectors of 128
// bytes, and 32 CRU bits through which the processor writes commands and data words bit by bit and reads a data word
// and the status. A transfer moves one word at each handshake, from the sector given to the end of the track.
#include "systems/ti990/ti990.h"

#include "base/bits.h"
#include "files/file.h"
#include "media/basicdsk_device.h"

#include <algorithm>
#include <array>
#include <optional>

namespace ti990 {
namespace {

constexpr int UNITS = 4, LAST_CYLINDER = 76, SECTORS = 26, SECTOR_BYTES = 128, SECTOR_WORDS = SECTOR_BYTES / 2;
constexpr RawDiskGeometry disk_geometry = {77, 1, SECTORS, SECTOR_BYTES, 1, 0, false};
constexpr int UNKNOWN = -1;

enum Status : u16 {
    DONE = 0x8000,
    WRITE_PROTECTED = 0x0800,
    ID_NOT_FOUND = 0x0200,
    DATA_CHECK = 0x0008,
    INVALID = 0x0020,
    SEEK_ERROR = 0x0010,
    NOT_READY = 0x0004,
    TRANSFERRING = 0x0002,
    SUCCESS = 0x0001,
};

enum class Buffer { idle, reading, writing };

struct Drive {
    /// Where the head is, once a restore has found track 0: every step that follows moves it, the logical seek's and
    /// the absolute seek's alike.
    int physical_cylinder = UNKNOWN;
    std::array<int, 2> logical_cylinder = {UNKNOWN, UNKNOWN};
    int sector_length = SECTOR_WORDS; ///< in words
};

struct Controller {
    u16 receive = 0, status = 0, transmit = 0, command = 0;
    bool interrupt_inhibit = true;
    LevelCallback interrupt = nullptr;
    std::array<u8, SECTOR_BYTES> buffer{};
    int position = 0; ///< in words
    Buffer mode = Buffer::idle;
    int unit = 0, head = 0, sector = 0;
    bool deleted = false;
    std::array<Drive, UNITS> drives{};
} fd;

ImageSlot& slot_of(int unit) { return floppy_slot(unit); }

void update_interrupt() {
    if (fd.interrupt) fd.interrupt((fd.status & DONE) && !fd.interrupt_inhibit);
}

bool has_disk(int unit) { return image_exists(slot_of(unit)); }

/// Nothing when the side has no ids, or none in two revolutions carries the sector.
std::optional<int> find_sector(int unit, int side, int sector) {
    ImageSlot& slot = slot_of(unit);
    for (int revolutions = 0; revolutions < 2;) {
        const std::optional<SectorId> id = floppy_drive_get_next_id(slot, side);
        if (!id) return std::nullopt;
        if (id->R == sector && id->N == 0) return id->data_id;
        if (floppy_drive_get_flag_state(slot, FLOPPY_INDEX)) ++revolutions;
    }
    return std::nullopt;
}

bool restore(int unit) {
    Drive& drive = fd.drives[std::size_t(unit)];
    if (!has_disk(unit)) {
        fd.status |= NOT_READY;
        return false;
    }
    ImageSlot& slot = slot_of(unit);
    for (int steps = 0; steps <= LAST_CYLINDER; ++steps) {
        if (floppy_drive_get_flag_state(slot, FLOPPY_TRACK_0)) {
            drive.physical_cylinder = 0;
            return true;
        }
        if (steps < LAST_CYLINDER) floppy_drive_seek(slot, -1);
    }
    drive.physical_cylinder = UNKNOWN;
    fd.status |= SEEK_ERROR;
    return false;
}

/// To the cylinder whose ids the head reads, stepping by what they say.
bool logical_seek(int unit, int side, int cylinder) {
    if (cylinder > LAST_CYLINDER) {
        fd.status |= INVALID;
        return false;
    }
    if (!has_disk(unit)) {
        fd.status |= NOT_READY;
        return false;
    }
    ImageSlot& slot = slot_of(unit);
    Drive& drive = fd.drives[std::size_t(unit)];
    int& logical = drive.logical_cylinder[std::size_t(side & 1)];
    if (logical == UNKNOWN) {
        const std::optional<SectorId> id = floppy_drive_get_next_id(slot, side);
        if (!id) {
            fd.status |= ID_NOT_FOUND;
            return false;
        }
        logical = id->C;
    }
    for (int step = 0; logical != cylinder; ++step) {
        if (step == 10) {
            fd.status |= SEEK_ERROR;
            return false;
        }
        const int distance = cylinder - logical;
        floppy_drive_seek(slot, distance);
        if (drive.physical_cylinder != UNKNOWN) drive.physical_cylinder += distance;
        const std::optional<SectorId> id = floppy_drive_get_next_id(slot, side);
        if (!id) {
            logical = UNKNOWN;
            fd.status |= ID_NOT_FOUND;
            return false;
        }
        logical = id->C;
    }
    return true;
}

/// The transfer stops: at the end of the track, or where a sector cannot be found.
void end_transfer() {
    fd.mode = Buffer::idle;
    fd.position = 0;
}

void read_sector() {
    if (fd.sector == 0 || fd.sector > SECTORS) {
        fd.status |= INVALID;
        return end_transfer();
    }
    const std::optional<int> data_id = find_sector(fd.unit, fd.head, fd.sector);
    if (!data_id) {
        fd.status |= ID_NOT_FOUND;
        return end_transfer();
    }
    // The status shows no error of a sector's data: one that the disk could not give ends the transfer with bit 3, the
    // controller's data check, and without the success bit, rather than handing over a buffer that is not the sector.
    if (!floppy_drive_read_sector_data(slot_of(fd.unit), fd.head, *data_id, fd.buffer)) {
        fd.status = u16((fd.status & ~SUCCESS) | DATA_CHECK);
        return end_transfer();
    }
    fd.position = 0;
    fd.mode = Buffer::reading;
    fd.receive = u16(fd.buffer[0] << 8 | fd.buffer[1]);
    fd.status |= SUCCESS | TRANSFERRING;
}

bool write_sector() {
    const Drive& drive = fd.drives[std::size_t(fd.unit)];
    std::fill(fd.buffer.begin() + 2 * drive.sector_length, fd.buffer.end(), 0);
    const std::optional<int> data_id = find_sector(fd.unit, fd.head, fd.sector);
    if (!data_id) {
        fd.status |= ID_NOT_FOUND;
        end_transfer();
        return false;
    }
    // The status has no bit for a fault of the drive: a sector that did not reach the disk is told as a unit that
    // may not be written, and ends the transfer.
    if (!floppy_drive_write_sector_data(slot_of(fd.unit), fd.head, *data_id, fd.buffer, fd.deleted)) {
        fd.status = u16((fd.status & ~(SUCCESS | TRANSFERRING)) | WRITE_PROTECTED);
        end_transfer();
        return false;
    }
    fd.position = 0;
    fd.status |= SUCCESS | TRANSFERRING;
    return true;
}

void finish_track() {
    fd.status = u16((fd.status & ~TRANSFERRING) | DONE | SUCCESS);
    end_transfer();
    update_interrupt();
}

/// The buffer's first byte of a word, which always lies below the sector length.
std::size_t word_byte(int word) { return 2 * std::size_t(word); }

void handshake() {
    if (fd.mode == Buffer::idle) return;
    const int length = fd.drives[std::size_t(fd.unit)].sector_length;
    if (fd.mode == Buffer::reading) {
        if (++fd.position < length) {
            fd.receive = u16(fd.buffer[word_byte(fd.position)] << 8 | fd.buffer[word_byte(fd.position) + 1]);
            return;
        }
        if (fd.sector == SECTORS) return finish_track();
        ++fd.sector;
        fd.status &= ~TRANSFERRING;
        read_sector();
        fd.status |= DONE;
        return update_interrupt();
    }
    fd.buffer[word_byte(fd.position)] = high_byte(fd.transmit);
    fd.buffer[word_byte(fd.position) + 1] = low_byte(fd.transmit);
    if (++fd.position < length) return;
    if (!write_sector()) {
        fd.status |= DONE;
        return update_interrupt();
    }
    if (fd.sector == SECTORS) return finish_track();
    ++fd.sector;
    fd.status |= DONE;
    update_interrupt();
}

void execute() {
    const u16 word = fd.command;
    const int unit = word >> 10 & 3, head = word >> 9 & 1, cylinder = word & 0x7F, sector = word & 0x1F;
    const u16 selected = u16(unit << 13);
    if (fd.mode != Buffer::idle) {
        end_transfer();
        fd.status = selected | DONE | SUCCESS;
        return update_interrupt();
    }
    const int code = word >> 12;
    if (code == 6 || code == 9 || code == 13) return;
    if (code == 10) {
        fd.interrupt_inhibit = word & 1;
        return update_interrupt();
    }
    if (code == 15) {
        fd.status = 0;
        return update_interrupt();
    }
    if (code != 12) fd.status = selected;
    Drive& drive = fd.drives[std::size_t(unit)];
    switch (code) {
    case 0:
        if (!has_disk(unit))
            fd.status |= NOT_READY;
        else if (!image_is_writable(slot_of(unit)))
            fd.status |= WRITE_PROTECTED;
        else
            fd.status |= SUCCESS;
        break;
    case 1:
        if (logical_seek(unit, head, cylinder)) fd.status |= SUCCESS;
        break;
    case 2:
        if (restore(unit)) fd.status |= SUCCESS;
        break;
    case 3:
        if (cylinder >= 1 && cylinder <= SECTOR_WORDS) {
            drive.sector_length = cylinder;
            fd.status |= SUCCESS;
        } else {
            fd.status |= INVALID;
        }
        break;
    case 4:
        fd.unit = unit;
        fd.head = head;
        fd.sector = sector;
        read_sector();
        break;
    case 5:
        if (const std::optional<SectorId> id =
                has_disk(unit) ? floppy_drive_get_next_id(slot_of(unit), head) : std::nullopt) {
            fd.receive = u16(id->C << 8 | id->R);
            fd.status |= SUCCESS;
        } else {
            fd.status |= ID_NOT_FOUND;
        }
        break;
    case 7:
    case 8:
        if (sector == 0 || sector > SECTORS) {
            fd.status |= INVALID;
            break;
        }
        fd.unit = unit;
        fd.head = head;
        fd.sector = sector;
        fd.deleted = code == 8;
        fd.position = 0;
        fd.mode = Buffer::writing;
        fd.status |= SUCCESS | TRANSFERRING;
        break;
    case 11: fd.status = selected | DONE | SUCCESS; return update_interrupt();
    case 12:
        if (cylinder > LAST_CYLINDER) {
            fd.status |= INVALID;
            break;
        }
        if (drive.physical_cylinder == UNKNOWN && !restore(unit)) break;
        floppy_drive_seek(slot_of(unit), cylinder - drive.physical_cylinder);
        drive.physical_cylinder = cylinder;
        fd.status |= SUCCESS;
        break;
    default: // 14, seek and read
        if (!logical_seek(unit, head, cylinder)) break;
        fd.unit = unit;
        fd.head = head;
        fd.sector = 1;
        read_sector();
        break;
    }
    fd.status |= DONE;
    update_interrupt();
}

// ---- The drives.

void device_init_fd800(ImageSlot& image) {
    fd.drives[std::size_t(image_index_in_device(image)) % UNITS] = {};
    device_init_basicdsk_floppy(image);
}

/// A disk has the size of its 77 tracks, or none while it is new. The controller would take a file of any size, its
/// sectors past the end reading as nothing; one of another size is not a disk of these drives, and is refused.
bool device_load_fd800(ImageSlot& image, FileHandle& file) {
    const u64 size = kalp_fsize(file);
    if (size != disk_geometry.size() && !(size == 0 && image_has_been_created(image)))
        return image_refuse(image, "a disk has %llu bytes, not %llu",
                            static_cast<unsigned long long>(disk_geometry.size()),
                            static_cast<unsigned long long>(size));
    Drive& drive = fd.drives[std::size_t(image_index_in_device(image)) % UNITS];
    drive.logical_cylinder = {UNKNOWN, UNKNOWN};
    if (!device_load_basicdsk_floppy(image, file)) return false;
    basicdsk_set_geometry(image, disk_geometry);
    return true;
}

} // namespace

void fd800_machine_init(LevelCallback interrupt_callback) {
    fd.interrupt = interrupt_callback;
    fd.status = 0;
    fd.interrupt_inhibit = true;
    end_transfer();
    update_interrupt();
}

u16 fd800_cru_r(Offset group, u16) {
    switch (group) {
    case 0: return low_byte(fd.receive);
    case 1: return high_byte(fd.receive);
    case 2: return low_byte(fd.status);
    case 3: return high_byte(fd.status);
    default: return 0;
    }
}

void fd800_cru_w(Offset bit_number, u16 data, u16) {
    const bool value = data & 1;
    if (bit_number < 16) {
        set_bits(fd.transmit, u16(1 << bit_number), value);
        if (bit_number == 15) handshake();
    } else if (bit_number < 32) {
        set_bits(fd.command, u16(1 << (bit_number - 16)), value);
        if (bit_number == 31) execute();
    }
}

DeviceDescriptor fd800_specify() {
    DeviceDescriptor device = basicdsk_floppy_specify(UNITS, "dsk", device_load_fd800, IMAGE_RW_OR_READ_OR_CREATE);
    device.max_size = disk_geometry.size();
    device.init = device_init_fd800;
    return device;
}

} // namespace ti990
