// Which system the user means, and which devices the images are meant for.
#include "frontend/selection.h"

#include "base/log.h"
#include "base/text.h"
#include "frontend/config.h"
#include "media/device.h"

#include <cstdio>

namespace frontend {
namespace {

/// The gaps that it takes to find the name's letters in the description, plus the letters that are not found.
int fuzzy_score(std::string_view name, std::string_view description) {
    int gaps = 0;
    bool matching = true;
    for (; !name.empty() && !description.empty(); description.remove_prefix(1)) {
        const bool matches = equal_ignoring_case(name.substr(0, 1), description.substr(0, 1));
        if (matches) name.remove_prefix(1);
        if (matching && !matches) ++gaps;
        matching = matches;
    }
    return gaps + static_cast<int>(name.size());
}

bool is_working_clone(const SystemDriver& system) {
    return system.parent && !(system.parent->flags & NOT_A_DRIVER) && !(system.flags & GAME_NOT_WORKING);
}

/// The one before ".gz", for a compressed file.
std::string extension_of(std::string_view name) {
    if (name.ends_with(".gz")) name.remove_suffix(3);
    const std::size_t dot = name.rfind('.');
    return std::string(dot == name.npos ? "" : name.substr(dot + 1));
}

} // namespace

const SystemDriver* find_system(DriverList systems, std::string_view name) {
    for (const SystemDriver* system : systems) {
        if (equal_ignoring_case(system->name, name)) return system;
    }
    return nullptr;
}

const SystemDriver* find_closest_system(DriverList systems, std::string_view name) {
    const SystemDriver* closest = nullptr;
    // A description that takes more gaps than this is no answer, nor one that takes as many unless it is a working
    // clone's, which a tie always chooses.
    int best_score = 9999;
    for (const SystemDriver* system : systems) {
        const int score = fuzzy_score(name, system->description);
        if (score < best_score || (score == best_score && is_working_clone(*system))) {
            closest = system;
            best_score = score;
        }
    }
    return closest;
}

bool register_device(int type, std::string_view name) {
    if (type < 0 || type >= DEVICE_TYPE_COUNT) {
        // The image layer's own output would take this; only a fault in the option tables can give such a type, and
        // it is told with the front end's other errors.
        std::fprintf(stderr, "register_device() failed! - device type [%d] is not valid\n", type);
        return false;
    }
    // The images of the device options and the names after the system's count against one limit, and passing it
    // either way is told with the front end's message on the standard error, where the image layer would print its
    // own "Too many image names specified!" for a device option.
    std::vector<ImageFileOption>& images = config.startup.image_list;
    if (images.size() >= MAX_IMAGE_NAMES) {
        std::fputs("error: too many image names specified!\n", stderr);
        return false;
    }
    images.push_back({std::string(name), static_cast<DeviceType>(type)});
    logerror("Image [%s] Registered for Device [%s]\n", images.back().name.c_str(), device_typename(type));
    return true;
}

void assign_images_to_devices(const SystemDriver& system, std::span<ImageFileOption> images) {
    const DeviceConfigBlock declared = device_config(system);
    for (ImageFileOption& image : images) {
        if (image.type != DEVICE_CARTRIDGE) {
            logerror("User specified %s for %s\n", device_typename(image.type), image.name.c_str());
            continue;
        }
        const std::string extension = extension_of(image.name);
        for (const DeviceDescriptor& device : declared.devices) {
            if (extension.empty() || !findextension(device.extensions, extension)) continue;
            logerror("Extension match %s [%s] for %s\n", device_typename(device.type), extension.c_str(),
                     image.name.c_str());
            image.type = device.type;
        }
    }
}

} // namespace frontend
