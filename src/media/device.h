// The image devices that a system declares: cartridge slots, disk drives, tape decks, printers and the rest.
#pragma once

#include "base/types.h"
#include "host/files.h"
#include "media/option_resolution.h"

#include <any>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Bitmap;
struct FileHandle;
struct ImageSlot;
struct SystemDriver;

enum DeviceType : u8 {
    DEVICE_CARTRIDGE,
    DEVICE_FLOPPY,
    DEVICE_HARDDISK,
    DEVICE_CYLINDER,
    DEVICE_CASSETTE,
    DEVICE_PUNCHCARD,
    DEVICE_PUNCHTAPE,
    DEVICE_PRINTER,
    DEVICE_SERIAL,
    DEVICE_PARALLEL,
    DEVICE_SNAPSHOT,
    DEVICE_QUICKLOAD,
};

constexpr int DEVICE_TYPE_COUNT = 12;
constexpr int MAX_DEVICE_SLOTS = 5;

enum DeviceFlag : u32 {
    DEVICE_RESET_ON_LOAD = 0x01,  ///< a load during the run resets the machine
    DEVICE_MUST_BE_LOADED = 0x02, ///< the system does not start unless every slot has an image
    DEVICE_LOAD_EARLY = 0x04,     ///< loaded before the driver's init routine, and unloaded last
};

/// How an image file is opened.
enum ImageOpenMode : u8 {
    IMAGE_READ,
    IMAGE_WRITE,
    IMAGE_RW,
    IMAGE_RW_CREATE,
    IMAGE_RW_OR_READ,
    IMAGE_RW_OR_READ_OR_CREATE,
    IMAGE_READ_OR_WRITE,
};

/// Takes a whole file, or on a device with a reach as much of it as that. To turn it down: `return image_refuse(image,
/// "why");`. The bytes stay valid for the run.
using ImageLoader = bool (*)(ImageSlot& image, std::span<const u8> file);

/// A format in which a new image can be made.
struct CreateFormat {
    std::string_view extensions;
    std::string_view description;
    std::string_view option_spec;
};

/// One device of a system. Every routine is optional.
struct DeviceDescriptor {
    DeviceType type = DEVICE_CARTRIDGE;
    int count = 1;            ///< slots, 1 to MAX_DEVICE_SLOTS
    std::string extensions{}; ///< separated by spaces: "bin rom"
    u32 flags = 0;
    ImageOpenMode open_mode = IMAGE_READ;
    /// The longest file that the device's formats allow; a longer one is refused before any of it is read. 0 for no
    /// limit but the general one of a device that takes files whole.
    u64 max_size = 0;
    /// Stands in for `max_size` on a device whose formats allow files of different lengths: the longest that the
    /// formats of the extension allow (an empty extension for a name without one), 0 for no limit but the general one.
    u64 (*max_size_for)(const DeviceDescriptor& device, std::string_view extension) = nullptr;
    /// The most of a file that the loader reads, on a device that takes a longer file and leaves the rest of it: such
    /// a file is read only this far, and its loader given these first bytes, while image_length tells it the file's
    /// own length. 0 for a device that is given the whole of what it takes. A device with a reach has no `max_size`:
    /// only the general limit on any file refuses a file for its length.
    u64 reach = 0;
    /// Stands in for `reach` on a device whose formats are read to different lengths, as `max_size_for` does.
    u64 (*reach_for)(const DeviceDescriptor& device, std::string_view extension) = nullptr;

    void (*init)(ImageSlot&) = nullptr; ///< for every slot, at the start of the run
    void (*exit)(ImageSlot&) = nullptr;
    ImageLoader load = nullptr; ///< for devices that take the file whole (empty when it has just been created)
    bool (*load_file)(ImageSlot&, FileHandle&) = nullptr; ///< for devices that work on the open file
    /// Stands in for the loaders when the file has just been created. Null options mean the format's defaults.
    bool (*create)(ImageSlot&, FileHandle&, int format, ResolvedOptions*) = nullptr;
    void (*unload)(ImageSlot&) = nullptr; ///< the file is still open
    bool (*verify)(std::span<const u8> file) = nullptr;

    int (*open)(ImageSlot&, int mode, int argument) = nullptr;
    void (*close)(ImageSlot&) = nullptr;
    int (*status)(ImageSlot&, std::optional<int> new_status) = nullptr;
    int (*seek)(ImageSlot&, int offset, SeekFrom) = nullptr;
    int (*tell)(ImageSlot&) = nullptr;
    int (*input)(ImageSlot&) = nullptr;
    void (*output)(ImageSlot&, int value) = nullptr;

    /// The CRC under which the software database knows a file, for formats whose header is left out of it. On a device
    /// with a reach it is taken of the bytes that the device was given and, where the file is longer, continued over
    /// the rest as a plain CRC: it must be a plain CRC of all that follows a header.
    u32 (*partialcrc)(std::span<const u8> file) = nullptr;
    void (*display)(ImageSlot&, Bitmap&) = nullptr; ///< for every slot, once a frame

    std::any settings{}; ///< belongs to the generic device that made this descriptor
    OptionGuide create_option_guide{};
    std::vector<CreateFormat> create_formats{};
};

/// What a system's device-configuration constructor fills. A derived system calls its parent's constructor first.
///
/// The constructor fills the whole list in one run, where it would be run again for every question, with the index of
/// the device wanted counted down to the one that fills its record, and would append RAM options only to an array that
/// the caller sized: a list asks no order of the constructor and no run for each device. Nor is there a capacity of
/// 16 RAM options or of 16 create formats, which a system that declared more would run past; extensions are one text
/// separated by spaces, where they would be a list of NUL-ended names.
///
///     void device_config_example(DeviceConfigBlock& config) {
///         config.add(cartslot_specify({.extensions = "rom bin", .load = load_cartridge}));
///         config.add(cassette_device_specify());
///         config.add_ram({16_KiB, 32_KiB, 48_KiB}, 48_KiB);
///     }
struct DeviceConfigBlock {
    std::vector<DeviceDescriptor> devices;
    std::vector<u32> ram_options; ///< in bytes
    u32 default_ram = 0;

    /// Names a slot for the user; an empty name leaves it the usual one.
    std::string (*custom_name)(const ImageSlot&) = nullptr;
    /// The system's own way to take typed text; returns how many characters it took.
    int (*queue_chars)(std::span<const char32_t>) = nullptr;
    bool (*accept_char)(char32_t) = nullptr;

    /// The reference holds until the next device is added.
    DeviceDescriptor& add(DeviceDescriptor device);
    void add_ram(std::initializer_list<u32> sizes, u32 default_size);
    void add_ram(u32 only_size) { add_ram({only_size}, only_size); }

    /// The first device of a type, or null.
    DeviceDescriptor* find(DeviceType type);
};

/// What any system declares.
DeviceConfigBlock device_config(const SystemDriver& driver);

// The running system. Only the first device of each type has slots.

std::span<const DeviceDescriptor> running_devices();
const DeviceDescriptor* device_find(DeviceType type);
int device_count(DeviceType type);
/// Empty when the device is absent or has fewer extensions.
std::string_view device_file_extension(DeviceType type, int n);

// Names.

/// The type with this long or short name, in any case.
std::optional<DeviceType> device_typeid(std::string_view name);
const char* device_typename(int type);
const char* device_brieftypename(int type);
/// The name of one slot for the user, such as "Floppy Disk #2".
std::string device_typename_id(const ImageSlot& image);

/// The names of an extension list, one by one.
std::vector<std::string_view> extension_names(std::string_view list);
/// Whether the list holds the extension, in any case.
bool findextension(std::string_view list, std::string_view extension);
/// Appends those of `more` that the list lacks as they are written: one in other capitals is added.
void specify_extension(std::string& list, std::string_view more);

// The routines of a slot's device. Without one they give 0 or false, or do nothing.

/// 1 for a device that has no `open` of its own.
int device_open(ImageSlot& image, int mode, int argument);
void device_close(ImageSlot& image);
int device_seek(ImageSlot& image, int offset, SeekFrom origin);
int device_tell(ImageSlot& image);
int device_status(ImageSlot& image, std::optional<int> new_status = {});
/// From a cassette, the level under the head as a 16-bit sample.
int device_input(ImageSlot& image);
/// To a cassette, the level to record as a 16-bit sample; to a printer, a byte.
void device_output(ImageSlot& image, int value);

/// Lets every slot of every device draw over the frame.
void devices_display(Bitmap& bitmap);

/// What the devices need of the user interface, which fills this in.
struct DeviceUiHooks {
    std::string (*type_name)(DeviceType) = nullptr; ///< in the user's language; English without it
    void (*draw_text)(Bitmap&, std::string_view text, int x, int y) = nullptr; ///< in the UI area's coordinates
};

inline DeviceUiHooks device_ui_hooks;
