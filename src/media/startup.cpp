// Sets the devices up for a run, mounts the images that the user named, and takes it all down again.
#include "media/startup.h"

#include "base/log.h"
#include "base/version.h"
#include "core/driver.h"
#include "input/typing.h"
#include "media/ram.h"
#include "media/slot.h"

using media::run;

namespace {

/// A second device of a type has no slots, where it would set up, and load, the first one's again.
void set_up_slots() {
    for (const DeviceDescriptor& device : run.config.devices) {
        if (device_find(device.type) != &device) continue;
        for (int index = 0; index < media::SLOTS_PER_TYPE; ++index) {
            ImageSlot& image = image_from_device_and_index(device, index);
            image.device = &device;
            if (index < device.count) run.slots_in_use.push_back(&image);
        }
    }
    for (ImageSlot* image : run.slots_in_use)
        if (image->device->init) image->device->init(*image);
}

bool load_images(const DeviceDescriptor& device, std::span<const std::string> names, bool early) {
    const char* type_name = device_typename(device.type);
    if ((device.flags & DEVICE_MUST_BE_LOADED) && std::ssize(names) != device.count) {
        dorv_printf("Driver requires that device %s must have an image to load\n", type_name);
        return false;
    }
    if (early != ((device.flags & DEVICE_LOAD_EARLY) != 0)) return true;
    for (int index = 0; index < std::ssize(names); ++index) {
        // An empty name leaves its slot empty, so that `-cart "" -cart game` puts the game in the second slot, where
        // the load of a name that opens no file would fail and stop the start. A device that must have an image in
        // every slot is held to that: its empty name stops the start as a failed load.
        const std::string& name = names[index];
        if (name.empty() ? !(device.flags & DEVICE_MUST_BE_LOADED)
                         : image_load(image_from_device_and_index(device, index), name))
            continue;
        dorv_printf("Driver reports load for %s device failed\n", type_name);
        dorv_printf("Ensure image is valid and exists and (if needed) can be created\n");
        return false;
    }
    return true;
}

} // namespace

bool devices_init(const SystemDriver& driver, std::span<const ImageFileOption> images) {
    ram_exit();
    run = {.driver = &driver, .config = device_config(driver), .images = {images.begin(), images.end()}};
    dorv_path = osd_get_cwd();
    inputx_init(run.config.queue_chars, run.config.accept_char);

    for (const ImageFileOption& image : run.images) {
        if (device_find(image.type)) continue;
        dorv_printf(" ERROR: Device [%s] is not supported by this system\n", device_typename(image.type));
        return false;
    }
    if (!ram_init(driver)) return false;
    set_up_slots();
    devices_inited = true;
    return true;
}

bool devices_initialload(const SystemDriver&, bool early) {
    logerror("Distributing Images to Devices...\n");
    std::array<std::vector<std::string>, DEVICE_TYPE_COUNT> names;
    // More images than the device has slots are refused, where the third image of a device of two slots would go to a
    // slot that the device never set up. A sixth image is told by its type's number as ever; the line after it, and
    // the only one for fewer images, names the device and its option and says how many it takes.
    for (const ImageFileOption& image : run.images) {
        const int slots = device_count(image.type);
        if (std::ssize(names[image.type]) == slots) {
            if (slots == MAX_DEVICE_SLOTS) dorv_printf(" Too many devices of type %d\n", image.type);
            dorv_printf(" Too many images for device %s (-%s): this system takes %d\n", device_typename(image.type),
                        device_brieftypename(image.type), slots);
            return false;
        }
        names[image.type].push_back(image.name);
    }
    for (const DeviceDescriptor& device : run.config.devices)
        if (device_find(device.type) == &device && !load_images(device, names[device.type], early)) return false;
    return true;
}

std::vector<std::pair<ImageSlot*, std::string>> devices_initial_images() {
    std::array<int, DEVICE_TYPE_COUNT> given{};
    std::vector<std::pair<ImageSlot*, std::string>> slots;
    for (const ImageFileOption& image : run.images)
        slots.emplace_back(&image_from_devtype_and_index(image.type, given[image.type]++), image.name);
    return slots;
}

void devices_exit() {
    image_unload_all(false);
    image_unload_all(true);
    for (ImageSlot* image : run.slots_in_use)
        if (image->device->exit) image->device->exit(*image);
    inputx_close();
    ram_exit();
    run = {};
    devices_inited = false;
}

void showdorvdisclaimer() {
    dorv_printf("%s reproduces computers and consoles, and needs dumps of their firmware and software to do so.\n"
                "Such dumps are protected works. They are not distributed with this program, and only those\n"
                "who own the media that they were taken from may use them.\n",
                program_name);
}

void showdorvinfo() {
    dorv_printf("%s %s - a multi-system emulator\nMade by the %s authors\n\n", program_name, build_version,
                program_name);
    showdorvdisclaimer();
    dorv_printf("\nUsage: %s SYSTEM [-DEVICE SOFTWARE]...\n\n"
                "  -list         lists the systems\n"
                "  -listdevices  lists the devices of each system\n"
                "  -help         lists every option\n",
                program_name);
}
