// Hard disks, whose images are compressed disk files, and their link to an IDE controller.
#pragma once

#include "files/hard_disk.h"
#include "media/image.h"

bool device_load_dorv_hd(ImageSlot& image, FileHandle& file);
void device_unload_dorv_hd(ImageSlot& image);

DeviceDescriptor dorv_hd_specify(int count, std::string_view extensions = "hd");

/// Null without a disk. Ask again for each use: the disk is gone as soon as it is unmounted.
HardDiskFile* dorv_hd_get_hard_disk_file(ImageSlot& image);
ChdFile* dorv_hd_get_chd_file(ImageSlot& image);
/// Both the file and the disk in it have to allow it.
bool dorv_hd_is_writable(ImageSlot& image);

/// What a hard disk needs of the IDE controller that it is plugged into.
struct IdeConnection {
    int controller = 0;
    /// Sets the controller up with a disk, or with none. It must let go of the one before.
    void (*attach)(int controller, ChdFile* disk) = nullptr;
    void (*reset)(int controller) = nullptr;
};

// A device's init, load and unload routines call these.
void ide_hd_init(const IdeConnection& ide);
bool ide_hd_load(ImageSlot& image, const IdeConnection& ide);
void ide_hd_unload(ImageSlot& image, const IdeConnection& ide);

inline void ide_hd_machine_init(const IdeConnection& ide) { ide.reset(ide.controller); }
