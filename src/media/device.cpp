// What systems declare, the names of devices, and the way from a slot to its device's routines.
#include "media/device.h"

#include "core/driver.h"
#include "media/slot.h"

#include <algorithm>

namespace {

struct TypeNames {
    const char *name, *brief, *for_user;
};

// Indexed by DeviceType, so the rows must stay in the order of that enum.
constexpr TypeNames TYPE_NAMES[DEVICE_TYPE_COUNT] = {
    {"cartridge", "cart", "Cartridge"},    {"floppydisk", "flop", "Floppy Disk"}, {"harddisk", "hard", "Hard Disk"},
    {"cylinder", "cyln", "Cylinder"},      {"cassette", "cass", "Cassette"},      {"punchcard", "pcrd", "Punched Card"},
    {"punchtape", "ptap", "Punched Tape"}, {"printer", "prin", "Printer"},        {"serial", "serl", "Serial Port"},
    {"parallel", "parl", "Parallel Port"}, {"snapshot", "dump", "Snapshot"},      {"quickload", "quik", "Quickload"},
};

constexpr const char* UNKNOWN = "UNKNOWN";

bool is_type(int type) { return type >= 0 && type < DEVICE_TYPE_COUNT; }

/// Calls one routine of the slot's device, if it has it.
template <typename Result, typename... Arguments>
Result dispatch(Result (*DeviceDescriptor::*routine)(ImageSlot&, Arguments...), ImageSlot& image,
                Arguments... arguments) {
    // A slot without a device, or a device without the routine, gives a value-initialized result:
    // 0 for int, nothing for void.
    if (!image.device || !(image.device->*routine)) return Result();
    return (image.device->*routine)(image, arguments...);
}

} // namespace

DeviceDescriptor& DeviceConfigBlock::add(DeviceDescriptor device) {
    // Only the upper end is clamped: a count of 8 becomes 5, while 0 or less stays as it is.
    device.count = std::min(device.count, MAX_DEVICE_SLOTS);
    return devices.emplace_back(std::move(device));
}

void DeviceConfigBlock::add_ram(std::initializer_list<u32> sizes, u32 default_size) {
    // Sizes pile up over several calls, but the default is that of the last call, so a derived
    // system that adds its own after its parent's replaces the parent's default.
    ram_options.insert(ram_options.end(), sizes);
    default_ram = default_size;
}

DeviceDescriptor* DeviceConfigBlock::find(DeviceType type) {
    const auto found = std::ranges::find(devices, type, &DeviceDescriptor::type);
    // The pointer goes into the vector, so adding another device may invalidate it.
    return found == devices.end() ? nullptr : &*found;
}

DeviceConfigBlock device_config(const SystemDriver& driver) {
    // Each call builds a new block, and a driver without a constructor gets an empty one.
    DeviceConfigBlock config;
    if (driver.device_config_constructor) driver.device_config_constructor(config);
    return config;
}

std::span<const DeviceDescriptor> running_devices() { return media::run.config.devices; }

const DeviceDescriptor* device_find(DeviceType type) { return media::run.config.find(type); }

int device_count(DeviceType type) {
    const DeviceDescriptor* device = device_find(type);
    return device ? device->count : 0;
}

std::string_view device_file_extension(DeviceType type, int n) {
    const DeviceDescriptor* device = device_find(type);
    if (!device) return {};
    const auto names = extension_names(device->extensions);
    // Counts from 0: for "bin rom", 1 gives "rom" and 2 gives an empty view. The view points into
    // the device's own extension text, not into the temporary vector.
    return n >= 0 && n < std::ssize(names) ? names[n] : std::string_view();
}

std::optional<DeviceType> device_typeid(std::string_view name) {
    for (int type = 0; type < DEVICE_TYPE_COUNT; ++type)
        if (equal_ignoring_case(name, TYPE_NAMES[type].name) || equal_ignoring_case(name, TYPE_NAMES[type].brief))
            return static_cast<DeviceType>(type);
    return std::nullopt;
}

const char* device_typename(int type) { return is_type(type) ? TYPE_NAMES[type].name : UNKNOWN; }
const char* device_brieftypename(int type) { return is_type(type) ? TYPE_NAMES[type].brief : UNKNOWN; }

/// A name is a string of its own, where it would be written into the next of 40 buffers of 32 characters, cut to fit,
/// and be written over by the 40th name after it.
std::string device_typename_id(const ImageSlot& image) {
    if (!image.device) return UNKNOWN;
    // The system's own name wins and is returned as it is, without a slot number; an empty one
    // falls through to the usual name.
    if (const auto custom_name = media::run.config.custom_name)
        if (std::string name = custom_name(image); !name.empty()) return name;

    const DeviceType type = image.device->type;
    const std::string name = device_ui_hooks.type_name ? device_ui_hooks.type_name(type) : TYPE_NAMES[type].for_user;
    // The number appears only when the device has several slots, and counts from 1: index 1 of two
    // floppy drives gives "Floppy Disk #2".
    return image.device->count > 1 ? strprintf("%s #%d", name.c_str(), image_index_in_device(image) + 1) : name;
}

std::vector<std::string_view> extension_names(std::string_view list) {
    std::vector<std::string_view> names = split(list, ' ');
    // Doubled, leading or trailing spaces leave empty pieces, which would otherwise count as
    // extensions and shift the index in device_file_extension.
    std::erase(names, "");
    return names;
}

bool findextension(std::string_view list, std::string_view extension) {
    return std::ranges::any_of(extension_names(list), [&](auto name) { return equal_ignoring_case(name, extension); });
}

void specify_extension(std::string& list, std::string_view more) {
    for (const std::string_view name : extension_names(more)) {
        // Split again for every name, because the append below can move the list's text and leave
        // older views dangling. It also catches repeats within `more`: "bin" with "rom bin rom"
        // becomes "bin rom".
        const std::vector<std::string_view> held = extension_names(list);
        if (std::ranges::find(held, name) == held.end()) list.append(list.empty() ? "" : " ").append(name);
    }
}

int device_open(ImageSlot& image, int mode, int argument) {
    // Does not go through dispatch, whose answer for a missing routine would be 0 where this one
    // must be 1.
    if (!image.device || !image.device->open) return 1;
    return image.device->open(image, mode, argument);
}
void device_close(ImageSlot& image) { dispatch(&DeviceDescriptor::close, image); }
int device_tell(ImageSlot& image) { return dispatch(&DeviceDescriptor::tell, image); }
int device_input(ImageSlot& image) { return dispatch(&DeviceDescriptor::input, image); }
void device_output(ImageSlot& image, int value) { dispatch(&DeviceDescriptor::output, image, value); }

int device_seek(ImageSlot& image, int offset, SeekFrom origin) {
    return dispatch(&DeviceDescriptor::seek, image, offset, origin);
}

// An empty `new_status` is handed on unchanged, so the device's routine can tell a call without a
// status from one that passes 0.
int device_status(ImageSlot& image, std::optional<int> new_status) {
    return dispatch(&DeviceDescriptor::status, image, new_status);
}

void devices_display(Bitmap& bitmap) {
    // Relies on every slot in this list having a device, as the pointer is followed without a
    // check; only the display routine is optional.
    for (ImageSlot* image : media::run.slots_in_use)
        if (image->device->display) image->device->display(*image, bitmap);
}
