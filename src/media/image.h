// Image slots: the places where a device holds a file.
#pragma once

#include "base/text.h"
#include "media/device.h"
#include "media/tag_pool.h"

/// Text for the user: to the run's output hook, or to standard output.
[[gnu::format(printf, 1, 2)]] void dorv_printf(const char* format, ...);

// Finding slots. Any index is safe, a guest's too: one outside the device gives a slot that stays empty.

ImageSlot& image_from_devtype_and_index(DeviceType type, int index);
ImageSlot& image_from_device_and_index(const DeviceDescriptor& device, int index);
ImageSlot& image_from_absolute_index(int index);

inline ImageSlot& cartridge_slot(int index = 0) { return image_from_devtype_and_index(DEVICE_CARTRIDGE, index); }
inline ImageSlot& floppy_slot(int index = 0) { return image_from_devtype_and_index(DEVICE_FLOPPY, index); }
inline ImageSlot& harddisk_slot(int index = 0) { return image_from_devtype_and_index(DEVICE_HARDDISK, index); }
inline ImageSlot& cassette_slot(int index = 0) { return image_from_devtype_and_index(DEVICE_CASSETTE, index); }
inline ImageSlot& printer_slot(int index = 0) { return image_from_devtype_and_index(DEVICE_PRINTER, index); }

DeviceType image_devtype(const ImageSlot& image);
int image_index_in_device(const ImageSlot& image);
inline int image_index_in_devtype(const ImageSlot& image) { return image_index_in_device(image); }
int image_absolute_index(const ImageSlot& image);
/// The running system's device of the slot's type, or null.
const DeviceDescriptor* image_device(const ImageSlot& image);
bool image_slotexists(const ImageSlot& image);

// Mounting. A failure is explained to the user and leaves the slot empty. An empty name only unloads.

bool image_load(ImageSlot& image, std::string name);

/// The name that state slots take: the base name, without its extension, of the first image mounted, in the order of
/// the devices; empty when there is none.
std::string image_state_name();
/// A CRC of the CRCs of the images mounted read only, in the order of the devices; 0 when there are none. Images that
/// are written, as disks are, change as the machine runs.
u32 image_state_crc();
/// Whether the name is there to be mounted in the slot, in a folder or in an archive, or is one that its device would
/// create; a slot keeps its image for a name that is neither.
bool image_found(const ImageSlot& image, const std::string& name);
/// Never replaces a file that exists, except on a device that only writes.
bool image_create(ImageSlot& image, std::string name, int format = 0, ResolvedOptions* create_options = nullptr);
void image_unload(ImageSlot& image);
void image_unload_all(bool early);

/// For a loader that will not take its file: tells the user "NAME: why" and returns false.
[[gnu::format(printf, 2, 3)]] bool image_refuse(ImageSlot& image, const char* format, ...);
/// Tells the user "NAME: what" about a mounted image, on the screen too.
[[gnu::format(printf, 2, 3)]] void image_complain(const ImageSlot& image, const char* format, ...);
/// Says that what the guest wrote is not in the file; only the first time for each mounted image. The reason is the
/// host's, where `reason` gives none.
void image_write_failed(ImageSlot& image, std::string_view reason = {});

void image_set_open_mode_callback(ImageSlot& image, ImageOpenMode (*choose)(const ImageSlot&));
ImageOpenMode image_get_open_mode(const ImageSlot& image);
/// For a device whose first slot is a reader and the rest punches: reading in the first, writing in the others.
ImageOpenMode image_open_reader_then_punches(const ImageSlot& image);

// The mounted file. Texts are empty where there is nothing to tell.

bool image_exists(const ImageSlot& image);
FileHandle* image_fp(const ImageSlot& image);
u32 image_length(const ImageSlot& image);
bool image_is_writable(const ImageSlot& image);
bool image_has_been_created(const ImageSlot& image);
void image_make_readonly(ImageSlot& image);

const std::string& image_filename(const ImageSlot& image);
std::string image_basename(const ImageSlot& image);
/// The extension, without its dot.
std::string image_filetype(const ImageSlot& image);
/// The extension of a file's name, as image_filetype gives the mounted file's.
std::string name_extension(std::string_view name);
inline bool image_has_extension(const ImageSlot& image, std::string_view list) {
    return findextension(list, image_filetype(image));
}
/// The directory that holds the file, or the archive it is in.
std::string image_filedir(const ImageSlot& image);

// What the software database knows of the file. Writable images have CRC 0 and no entry.

u32 image_crc(ImageSlot& image);
const std::string& image_longname(ImageSlot& image);
const std::string& image_manufacturer(ImageSlot& image);
const std::string& image_year(ImageSlot& image);
const std::string& image_playable(ImageSlot& image);
const std::string& image_extrainfo(ImageSlot& image);

/// Reads the battery file named after the image, and clears what it does not fill. False when there is none.
bool image_battery_load(const ImageSlot& image, std::span<u8> memory);
/// The same, but without a file the memory is left as it is: for a caller that knows it clear already.
bool image_battery_read(const ImageSlot& image, std::span<u8> memory);
/// Writes the battery file; a failure is told once for each image, and the old file is kept.
bool image_battery_save(ImageSlot& image, std::span<const u8> memory);
void image_battery_save_failed(ImageSlot& image);

/// Memory for the image being mounted, filled with `fill`, which goes with it when it is unloaded or refused, after its
/// device's unload. No bank shows it by then; anything else that points into it, the device must have let go of in its
/// unload.
std::span<u8> image_malloc(ImageSlot& image, std::size_t size, u8 fill = 0);

TagPool& image_tags(ImageSlot& image);

/// A device's own record for a slot, one for each type `State`: made on first use, kept across loads, and gone with
/// the run.
template <typename State> State& image_state(ImageSlot& image) { return image_tags(image).get<State>(); }
