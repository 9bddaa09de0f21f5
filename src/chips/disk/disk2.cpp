// The Disk II controller card.
#include "chips/disk/disk2.h"

#include "core/autosave.h"
#include "media/floppy_device.h"
#include "media/formats/apple2_dsk.h"

#include <algorithm>

namespace {

constexpr int DRIVES = 2;
/// A track is written back whenever this many bytes of it have been written in a row.
constexpr u32 WRITE_BACK_STRIDE = APPLE2_RECORD_BYTES;
constexpr int LAST_HALF_TRACK = 2 * APPLE2_TRACKS - 1;
constexpr int START_TRACK = 17;

enum Switch : u8 {
    PHASE0_OFF,
    MOTOR_OFF = 8,
    MOTOR_ON,
    DRIVE1,
    DRIVE2,
    Q6_OFF, // the data register
    Q6_ON,  // the write latch, and the write protection
    Q7_OFF, // reading
    Q7_ON,  // writing
};

struct Drive {
    u8 phases = 0;       // the magnets that are on
    bool half = false;   // the head is between its track and the next
    bool loaded = false; // the buffer holds the track that it was read from
    bool written = false;
    bool refused = false; // the file would not take a track written back
    int loaded_track = 0;
    u32 position = 0;
    std::array<u8, APPLE2_TRACK_BYTES> track{};
};

struct Card {
    std::array<Drive, DRIVES> drives;
    int selected = 0;
    // The latch of the switches starts cleared, which is reading: a processor that looks at the data register first
    // must not write.
    bool read_mode = true;
    u8 write_latch = 0;
};

Card card;

ImageSlot& slot_of(int drive) { return floppy_slot(drive); }

void write_back(int index) {
    Drive& drive = card.drives[index];
    if (!drive.loaded || !drive.written) return;
    drive.written = false;
    ImageSlot& slot = slot_of(index);
    FloppyImage* disk = floppy_device_get_image(slot);
    if (!disk) return;
    const FloppyError error = floppy_write_track_data(*disk, 0, drive.loaded_track, drive.track);
    // A protected disk takes nothing, as the guest was told.
    if (!failed(error) || error == FloppyError::READ_ONLY) return;
    image_write_failed(slot);
    drive.refused = true;
}

void forget_track(int index) {
    card.drives[index].loaded = false;
    card.drives[index].written = false;
}

/// A phase magnet that comes on pulls the head half a track towards it, if it is next to the head.
void step(int index, int phase) {
    Drive& drive = card.drives[index];
    ImageSlot& slot = slot_of(index);
    const int track = floppy_drive_get_current_track(slot);
    const int half_track = 2 * track + drive.half;
    const int direction = (phase - half_track) & 3;
    if (direction != 1 && direction != 3) return;
    write_back(index);
    const int next = std::clamp(half_track + (direction == 1 ? 1 : -1), 0, LAST_HALF_TRACK);
    if (next / 2 != track) {
        floppy_drive_seek(slot, next / 2 - track);
        forget_track(index);
    }
    drive.half = next & 1;
}

u8 data_register(int index) {
    Drive& drive = card.drives[index];
    ImageSlot& slot = slot_of(index);
    FloppyImage* disk = floppy_device_get_image(slot);
    if (!disk) return 0xFF;
    if (!drive.loaded) {
        drive.loaded_track = floppy_drive_get_current_track(slot);
        drive.track.fill(0xFF);
        floppy_read_track_data(*disk, 0, drive.loaded_track, drive.track);
        drive.loaded = true;
        drive.written = false;
    }
    const u8 value = drive.track[drive.position];
    if (!card.read_mode) {
        drive.track[drive.position] = card.write_latch;
        drive.written = true;
    }
    drive.position = (drive.position + 1) % APPLE2_TRACK_BYTES;
    if (!card.read_mode && drive.position % WRITE_BACK_STRIDE == 0) write_back(index);
    return card.read_mode ? value : 0;
}

/// The card has no line for a drive's fault, and what is written goes back to the disk only a record's length later, so
/// a disk whose file would not take a track shows itself protected from then on: the guest's next write is refused
/// as on a protected disk, rather than lost as well.
u8 write_protection(int index) {
    return image_is_writable(slot_of(index)) && !card.drives[index].refused ? 0x00 : 0x80;
}

int drive_number(const ImageSlot& slot) { return std::clamp(image_index_in_device(slot), 0, DRIVES - 1); }

const DeviceDescriptor& generic_drives() {
    static const DeviceDescriptor drives = floppy_device_specify(DRIVES, floppyoptions_apple2);
    return drives;
}

/// A new disk forgets the track that the drive held, where the card would keep its buffer until the head stepped:
/// that buffer is the old disk's, and written back it would put the old disk's track on the new one.
bool load_disk(ImageSlot& slot, FileHandle& file) {
    forget_track(drive_number(slot));
    card.drives[drive_number(slot)].refused = false;
    return generic_drives().load_file(slot, file);
}

bool create_disk(ImageSlot& slot, FileHandle& file, int format, ResolvedOptions* options) {
    forget_track(drive_number(slot));
    card.drives[drive_number(slot)].refused = false;
    return generic_drives().create(slot, file, format, options);
}

void unload_disk(ImageSlot& slot) {
    write_back(drive_number(slot));
    forget_track(drive_number(slot));
    generic_drives().unload(slot);
}

/// A track written with the motor left running reaches the disk a little after the writing stops.
std::span<const u8> track_contents(int index) { return card.drives[index].track; }

} // namespace

void apple2_slot6_init() {
    card = {};
    for (int index = 0; index < DRIVES; ++index)
        autosave_watch({.contents = track_contents, .save = write_back, .unit = index});
}

u8 apple2_c0xx_slot6_r(Offset offset) {
    const int index = card.selected;
    Drive& drive = card.drives[index];
    switch (offset & 15) {
    case MOTOR_OFF:
        // The card itself writes a track back only as the head steps and every record's length of writing; it is
        // written here too as the motor stops, which changes nothing the guest sees and only makes the file
        // current sooner, so that a program that writes a sector and stops the motor has it in the file at once.
        write_back(index);
        floppy_drive_set_motor_state(slot_of(index), false);
        return 0;
    case MOTOR_ON: floppy_drive_set_motor_state(slot_of(index), true); return 0;
    case DRIVE1: card.selected = 0; return 0;
    case DRIVE2: card.selected = 1; return 0;
    case Q6_OFF: return data_register(index);
    case Q6_ON: return write_protection(index);
    case Q7_OFF: card.read_mode = true; return write_protection(index);
    case Q7_ON: card.read_mode = false; return 0;
    default: {
        const int phase = int(offset & 15) / 2;
        if (offset & 1) {
            drive.phases |= u8(1 << phase);
            step(index, phase);
        } else {
            drive.phases &= u8(~(1 << phase));
        }
        return 0;
    }
    }
}

void apple2_c0xx_slot6_w(Offset offset, u8 data) {
    if ((offset & 15) == Q6_ON)
        card.write_latch = data;
    else
        apple2_c0xx_slot6_r(offset);
}

void disk2_flush() {
    for (int index = 0; index < DRIVES; ++index) write_back(index);
}

// A reset does more than put the heads on track 17. The card's switches are a latch that the bus's reset line
// clears, so the card reads again. A buffer would otherwise still hold the track under the head before the reset
// and take the new track for it, and a write to it would put the old track's bytes on track 17: it is written back
// and read afresh, and the head is put on the whole track.
void disk2_reset_drives() {
    card.read_mode = true;
    for (int index = 0; index < DRIVES; ++index) {
        write_back(index);
        forget_track(index);
        ImageSlot& slot = slot_of(index);
        if (!image_exists(slot)) continue;
        floppy_drive_seek(slot, -999);
        floppy_drive_seek(slot, START_TRACK);
        card.drives[index].half = false;
    }
}

DeviceDescriptor disk2_floppy_specify() {
    DeviceDescriptor drives = generic_drives();
    drives.load_file = load_disk;
    drives.create = create_disk;
    drives.unload = unload_disk;
    return drives;
}
