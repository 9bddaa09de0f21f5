// The mechanical side of a floppy drive.
#include "media/floppy_drive.h"

#include "base/bits.h"
#include "core/timer.h"

#include <algorithm>

namespace {

constexpr double INDEX_PERIOD = time_in_hz(300);

struct Drive {
    FloppyDriveInterface disk;
    u8 flags = 0;
    int tracks = 83;
    int sides = 2;
    int head_track = 1; // so that a controller looking for track 0 has a step to make
    int disk_track = 0; // the same from the first seek on; a machine that never seeks reads track 0
    int id_index = 0;
    Timer index_timer;
    void (*on_index_pulse)(ImageSlot&) = nullptr;
    void (*on_ready_change)(ImageSlot&, bool ready) = nullptr;
};

Drive& state_of(ImageSlot& drive) { return image_state<Drive>(drive); }

void index_pulse(int slot_index) {
    ImageSlot& drive = image_from_absolute_index(slot_index);
    if (const auto callback = state_of(drive).on_index_pulse) callback(drive);
}

/// Calls one of the device's routines for the track under the head, if there is a disk and such a routine.
template <typename Result, typename... Parameters>
Result on_disk(Result (*FloppyDriveInterface::*routine)(ImageSlot&, FloppyTrack, Parameters...), ImageSlot& drive,
               int side, std::type_identity_t<Parameters>... arguments) {
    const Drive& state = state_of(drive);
    if (!image_exists(drive) || !(state.disk.*routine)) return Result();
    return (state.disk.*routine)(drive, {state.disk_track, side}, arguments...);
}

} // namespace

void floppy_drive_init(ImageSlot& drive, const FloppyDriveInterface& interface) {
    Drive& state = state_of(drive);
    timer_remove(state.index_timer);
    state = {.disk = interface, .index_timer = timer_alloc(index_pulse, TimerLife::run)};
}

void floppy_drive_set_disk_image_interface(ImageSlot& drive, const FloppyDriveInterface& interface) {
    state_of(drive).disk = interface;
}

void floppy_drive_set_geometry(ImageSlot& drive, FloppyDriveGeometry geometry) {
    if (geometry == FLOPPY_DRIVE_SS_40) floppy_drive_set_geometry_absolute(drive, 42, 1);
    if (geometry == FLOPPY_DRIVE_DS_80) floppy_drive_set_geometry_absolute(drive, 83, 2);
}

/// A drive of no tracks would put its head on track -1 at the next seek, a place no device has; here it keeps one
/// track, track 0, as the head has to stand somewhere.
void floppy_drive_set_geometry_absolute(ImageSlot& drive, int tracks, int sides) {
    state_of(drive).tracks = std::max(tracks, 1);
    state_of(drive).sides = sides;
}

void floppy_drive_set_index_pulse_callback(ImageSlot& drive, void (*on_pulse)(ImageSlot&)) {
    state_of(drive).on_index_pulse = on_pulse;
}

void floppy_drive_set_ready_state_change_callback(ImageSlot& drive, void (*on_change)(ImageSlot&, bool ready)) {
    state_of(drive).on_ready_change = on_change;
}

u8 floppy_drive_get_flag_state(ImageSlot& drive, u8 mask) {
    u8 flags = state_of(drive).flags;
    if (!image_is_writable(drive)) flags |= FLOPPY_WRITE_PROTECTED;
    if (!image_slotexists(drive)) flags &= ~FLOPPY_TRACK_0;
    return flags & mask;
}

void floppy_drive_set_flag_state(ImageSlot& drive, u8 mask, bool state) {
    Drive& mechanism = state_of(drive);
    const u8 before = mechanism.flags;
    set_bits(mechanism.flags, mask, state);
    if ((mask & FLOPPY_READY) && ((before ^ mechanism.flags) & mask) && mechanism.on_ready_change)
        mechanism.on_ready_change(drive, state);
}

int floppy_status(ImageSlot& drive, std::optional<int> new_status) {
    if (new_status) floppy_drive_set_flag_state(drive, FLOPPY_WRITE_PROTECTED, *new_status & FLOPPY_WRITE_PROTECTED);
    return floppy_drive_get_flag_state(drive);
}

void floppy_drive_set_motor_state(ImageSlot& drive, bool on) {
    Drive& state = state_of(drive);
    const bool runs = on && image_exists(drive);
    if (runs != ((state.flags & FLOPPY_MOTOR_ON) != 0))
        timer_adjust(state.index_timer, TIME_NOW, image_absolute_index(drive), runs ? INDEX_PERIOD : 0);
    set_bits(state.flags, FLOPPY_MOTOR_ON, runs);
}

void floppy_drive_set_ready_state(ImageSlot& drive, bool ready, bool check) {
    const bool turning = image_exists(drive) && (state_of(drive).flags & FLOPPY_MOTOR_ON);
    floppy_drive_set_flag_state(drive, FLOPPY_READY, ready && (turning || !check));
}

/// The drive would tell the device of a seek only while a disk is in, so that a device kept the track of the last seek
/// made with a disk. Here the track that a device reads follows every seek, also without a disk, as the floppy image
/// device's own record of it is to do: a disk that goes in is read where the head stands. The devices for raw sector
/// dumps and d88 files start a disk they take at track 0 instead, as they are meant to.
void floppy_drive_seek(ImageSlot& drive, int steps) {
    Drive& state = state_of(drive);
    state.head_track = state.disk_track = std::clamp<s64>(s64{state.head_track} + steps, 0, state.tracks - 1);
    set_bits(state.flags, FLOPPY_TRACK_0, state.head_track == 0);
    state.id_index = 0;
}

int floppy_drive_get_current_track(ImageSlot& drive) { return state_of(drive).head_track; }

void floppy_drive_set_disk_track(ImageSlot& drive, int track) { state_of(drive).disk_track = track; }

std::optional<SectorId> floppy_drive_get_next_id(ImageSlot& drive, int side) {
    Drive& state = state_of(drive);
    const int count = on_disk(&FloppyDriveInterface::get_sectors_per_track, drive, side);
    // The other side, or the disk before, may have had more sectors. The drive would ask the device for the id at an
    // index beyond the track then, which it has not got; here the turn starts again at the track's first id.
    const int index = state.id_index < count ? state.id_index : 0;
    const bool last = index + 1 >= count;
    set_bits(state.flags, FLOPPY_INDEX, last);
    state.id_index = last ? 0 : index + 1;
    if (count <= 0) return std::nullopt;
    return on_disk(&FloppyDriveInterface::get_id, drive, side, index);
}

/// The drive would hand the controller whatever the device left in the buffer; here it says whether the device filled
/// it, so that a sector that could not be read reaches the guest as a failed read. Without a disk, or a device that
/// reads no sectors, nothing is filled.
bool floppy_drive_read_sector_data(ImageSlot& drive, int side, int data_id, std::span<u8> buffer) {
    return on_disk(&FloppyDriveInterface::read_sector_data, drive, side, data_id, buffer);
}

bool floppy_drive_write_sector_data(ImageSlot& drive, int side, int data_id, std::span<const u8> data, bool deleted) {
    // Without a disk nothing is written, as the controller can tell from the drive's lines.
    if (!image_exists(drive) || !state_of(drive).disk.write_sector_data) return true;
    return on_disk(&FloppyDriveInterface::write_sector_data, drive, side, data_id, data, deleted);
}

void floppy_drive_read_track_data_info_buffer(ImageSlot& drive, int side, std::span<u8> buffer) {
    on_disk(&FloppyDriveInterface::read_track_data, drive, side, buffer);
}

bool floppy_drive_write_track_data_info_buffer(ImageSlot& drive, int side, std::span<const u8> data) {
    if (!image_exists(drive) || !state_of(drive).disk.write_track_data) return true;
    return on_disk(&FloppyDriveInterface::write_track_data, drive, side, data);
}

void floppy_drive_format_sector(ImageSlot& drive, int side, int index, const SectorId& id, u8 filler) {
    on_disk(&FloppyDriveInterface::format_sector, drive, side, index, id, filler);
}

int floppy_drive_get_datarate_in_us(int density) {
    switch (density) {
    case DENSITY_FM_LO: return 128;
    case DENSITY_FM_HI: return 64;
    case DENSITY_MFM_HI: return 16;
    default: return 32;
    }
}
