// Hard disks, and their link to an IDE controller.
#include "media/harddisk.h"

#include <utility>

namespace {

struct MountedDisk {
    ChdPtr chd;
    HardDiskPtr disk;
    bool told_unreadable = false; ///< a damaged hunk is told of once while the disk is in
};

MountedDisk& disk_of(ImageSlot& image) { return image_state<MountedDisk>(image); }

const char* why_unreadable(ChdError error) {
    switch (error) {
    case ChdError::READ_ERROR: return "its data lie beyond the end of the file, or reading them failed";
    case ChdError::HUNK_OUT_OF_RANGE: return "its entry refers to a hunk that does not come before it";
    case ChdError::REQUIRES_PARENT: return "its data lie in a parent disk, and there is none";
    case ChdError::OUT_OF_MEMORY: return "there was no memory to expand it";
    default: return "its entry or its data are damaged";
    }
}

/// The guest finds the sectors of such a hunk failing, on a read and on a write, as a real disk's bad sectors fail;
/// the user learns why, once.
void tell_unreadable(const ChdFile& chd, u32 hunk, ChdError error) {
    for (int index = 0; index < MAX_DEVICE_SLOTS; ++index) {
        ImageSlot& image = image_from_devtype_and_index(DEVICE_HARDDISK, index);
        if (!image_exists(image) || disk_of(image).chd.get() != &chd) continue;
        if (!std::exchange(disk_of(image).told_unreadable, true))
            image_complain(image,
                           "hunk %u of the disk could not be read, as %s; the guest's reads and writes of its "
                           "sectors fail",
                           hunk, why_unreadable(error));
    }
}

void plug_in(const IdeConnection& ide, ChdFile* disk) {
    ide.attach(ide.controller, disk);
    ide.reset(ide.controller);
}

} // namespace

/// The device would name the slot's file in a text made up for it and install file routines for the compressed disks of
/// the whole run that read such names back; here the compressed disk is opened on the slot's file itself, which
/// needs neither.
bool device_load_dorv_hd(ImageSlot& image, FileHandle& file) {
    ChdPtr chd = chd_open(file, image_is_writable(image));
    // A disk that is marked read-only may well lie in a file that is not. The device would refuse it in a writable
    // slot; here the slot becomes read-only and the disk is read, as it would be from a read-only file.
    if (!chd && image_is_writable(image) && (chd = chd_open(file, false))) image_make_readonly(image);
    if (!chd) return image_refuse(image, "not a compressed hard disk, or a damaged one");

    HardDiskPtr disk = hard_disk_open(chd.get());
    if (!disk && chd_get_last_error() == ChdError::INVALID_DATA)
        return image_refuse(image, "the disk's list of metadata is damaged, or longer than any disk's");
    if (!disk) return image_refuse(image, "the disk has no usable geometry");
    chd_set_unreadable_hunk_callback(*chd, tell_unreadable);
    disk_of(image) = {std::move(chd), std::move(disk)};
    return true;
}

/// The compressed disk closes with its image, not at the end of the run: it reads and writes through the image's file,
/// which the image layer closes now.
void device_unload_dorv_hd(ImageSlot& image) {
    disk_of(image).disk.reset();
    disk_of(image).chd.reset();
}

DeviceDescriptor dorv_hd_specify(int count, std::string_view extensions) {
    return {.type = DEVICE_HARDDISK,
            .count = count,
            .extensions = std::string(extensions),
            .open_mode = IMAGE_RW_OR_READ,
            .load_file = device_load_dorv_hd,
            .unload = device_unload_dorv_hd};
}

HardDiskFile* dorv_hd_get_hard_disk_file(ImageSlot& image) { return disk_of(image).disk.get(); }
ChdFile* dorv_hd_get_chd_file(ImageSlot& image) { return disk_of(image).chd.get(); }

bool dorv_hd_is_writable(ImageSlot& image) {
    const ChdFile* chd = dorv_hd_get_chd_file(image);
    return chd && image_is_writable(image) && (chd_get_header(*chd).flags & CHD_WRITEABLE);
}

void ide_hd_init(const IdeConnection& ide) { plug_in(ide, nullptr); }

bool ide_hd_load(ImageSlot& image, const IdeConnection& ide) {
    if (!device_load_dorv_hd(image, *image_fp(image))) return false;
    plug_in(ide, dorv_hd_get_chd_file(image));
    return true;
}

/// The controller lets go of the disk before it is closed, where the device would close the hard disk first: its
/// compressed disk stayed open to the end of the run, and here it closes now.
void ide_hd_unload(ImageSlot& image, const IdeConnection& ide) {
    plug_in(ide, nullptr);
    device_unload_dorv_hd(image);
}
