// The mechanical side of a floppy drive: head, motor, status lines and the stream of sector ids.
// Controllers talk only to the drive; the drive talks to whatever device holds the disk.
#pragma once

#include "media/image.h"

enum FloppyDriveFlag : u8 {
    FLOPPY_WRITE_PROTECTED = 0x02,
    FLOPPY_TRACK_0 = 0x04,
    FLOPPY_READY = 0x10,
    FLOPPY_INDEX = 0x20, ///< the id just read is the last of its track
    FLOPPY_MOTOR_ON = 0x40,
};

enum SectorFlag : u32 {
    SECTOR_DELETED_DATA = 0x01,
    SECTOR_ID_CRC_ERROR = 0x02,
    SECTOR_DATA_CRC_ERROR = 0x04,
};

struct SectorId {
    u8 C = 0;        ///< track
    u8 H = 0;        ///< head
    u8 R = 0;        ///< sector
    u8 N = 0;        ///< the sector has 128 << N bytes
    int data_id = 0; ///< the device's own name for the sector's data, to read or write it by
    u32 flags = 0;
};

/// The surface under one head.
struct FloppyTrack {
    int track = 0; ///< physical
    int side = 0;
};

/// What a device gives its drive; all are optional. They are only called with a disk in, and are told where the head
/// is, so a device has no position to keep. Sides and data ids come from the guest unchecked. A read is false when it
/// did not fill the buffer from the disk, as where the sector is not there or the file could not give its bytes: the
/// controller then tells the guest of a failed read, and hands over none of the buffer. A write
/// is false when what it was given did not reach the file, so that the controller can tell the guest; one that the disk
/// does not take (a protected disk, a sector that is not there) is the guest's affair, and true.
struct FloppyDriveInterface {
    int (*get_sectors_per_track)(ImageSlot&, FloppyTrack) = nullptr;
    SectorId (*get_id)(ImageSlot&, FloppyTrack, int index) = nullptr; ///< the index is below the count
    bool (*read_sector_data)(ImageSlot&, FloppyTrack, int data_id, std::span<u8>) = nullptr;
    bool (*write_sector_data)(ImageSlot&, FloppyTrack, int data_id, std::span<const u8>, bool deleted) = nullptr;
    void (*read_track_data)(ImageSlot&, FloppyTrack, std::span<u8>) = nullptr;
    bool (*write_track_data)(ImageSlot&, FloppyTrack, std::span<const u8>) = nullptr;
    void (*format_sector)(ImageSlot&, FloppyTrack, int index, const SectorId&, u8 filler) = nullptr;
};

enum FloppyDriveGeometry {
    FLOPPY_DRIVE_SS_40, ///< 42 tracks, one side
    FLOPPY_DRIVE_DS_80, ///< 83 tracks, two sides
};

enum FloppyDensity { DENSITY_FM_LO, DENSITY_FM_HI, DENSITY_MFM_LO, DENSITY_MFM_HI };

// Setting up. Every call is safe on any slot, also on one that the system lacks.

/// A double-sided 80-track drive, with its head on track 1.
void floppy_drive_init(ImageSlot& drive, const FloppyDriveInterface& interface = {});
void floppy_drive_set_disk_image_interface(ImageSlot& drive, const FloppyDriveInterface& interface);
void floppy_drive_set_geometry(ImageSlot& drive, FloppyDriveGeometry geometry);
void floppy_drive_set_geometry_absolute(ImageSlot& drive, int tracks, int sides);
void floppy_drive_set_index_pulse_callback(ImageSlot& drive, void (*on_pulse)(ImageSlot&));
void floppy_drive_set_ready_state_change_callback(ImageSlot& drive, void (*on_change)(ImageSlot&, bool ready));

// Lines.

/// A disk that cannot be written is always reported as protected.
u8 floppy_drive_get_flag_state(ImageSlot& drive, u8 mask = 0xFF);
void floppy_drive_set_flag_state(ImageSlot& drive, u8 mask, bool state);
/// A floppy device's `status` routine: takes the write-protect bit and returns every flag.
int floppy_status(ImageSlot& drive, std::optional<int> new_status = {});
/// The motor only runs with a disk in. It gives 300 index pulses a second.
void floppy_drive_set_motor_state(ImageSlot& drive, bool on);
/// With `check`, the drive is only ready while it turns a disk.
void floppy_drive_set_ready_state(ImageSlot& drive, bool ready, bool check);

// The head. Without a disk, transfers do nothing. A sector read is false when it did not fill the buffer, which the
// controller reports as the data error of its sector. A write is false when it did not reach the file: the controller
// reports a fault for it, as the user has been told.

void floppy_drive_seek(ImageSlot& drive, int steps);
int floppy_drive_get_current_track(ImageSlot& drive);
/// The track that the device is told to read, until the head next moves, wherever the head stands.
void floppy_drive_set_disk_track(ImageSlot& drive, int track);
/// The next id to pass the head; nothing on a track without sectors.
std::optional<SectorId> floppy_drive_get_next_id(ImageSlot& drive, int side);
bool floppy_drive_read_sector_data(ImageSlot& drive, int side, int data_id, std::span<u8> buffer);
bool floppy_drive_write_sector_data(ImageSlot& drive, int side, int data_id, std::span<const u8> data, bool deleted);
void floppy_drive_read_track_data_info_buffer(ImageSlot& drive, int side, std::span<u8> buffer);
bool floppy_drive_write_track_data_info_buffer(ImageSlot& drive, int side, std::span<const u8> data);
void floppy_drive_format_sector(ImageSlot& drive, int side, int index, const SectorId& id, u8 filler);

/// The microseconds that one byte takes at a FloppyDensity.
int floppy_drive_get_datarate_in_us(int density);
