// Chooses the artwork description of a run, and reads the pictures of controllers and keyboards.
#include "media/device_artwork.h"

#include "core/driver.h"
#include "host/options.h"
#include "input/keywords.h"
#include "media/slot.h"
#include "media/utilities.h"

#include <cstdio>

using media::run;

namespace {

bool double_small_screens(const DisplayParams& params) {
    if (params.width >= options.min_width || params.height >= options.min_height) return false;
    options.artwork_resolution = 2;
    return true;
}

FilePtr open_description(const SystemDriver*& driver, std::string& file_name) {
    for (; driver; driver = driver->parent) {
        if (!*driver->name) continue;
        const std::vector<std::string> own_name = {driver->name};
        for (const std::string& name : run.artwork_names.empty() ? own_name : run.artwork_names) {
            file_name = name + ".art";
            if (FilePtr file =
                    kalp_fopen(driver->name, file_name, FT_ARTWORK, FileMode::READ, ARTWORK_LONGEST_DESCRIPTION))
                return file;
        }
    }
    return nullptr;
}

/// A line such as "BUTTON1 (10,20)-(30,40)".
std::optional<InputHotSpot> parse_hot_spot(const std::string& line) {
    std::array<char, 65> keyword{};
    int left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(line.c_str(), "%64s (%9d,%9d)-(%9d,%9d)", keyword.data(), &left, &top, &right, &bottom) != 5)
        return std::nullopt;
    if (left <= 0 || left >= right || top <= 0 || top >= bottom) return std::nullopt;

    for (const InputKeywordEntry& entry : input_keywords()) {
        std::string_view name = entry.name;
        if (name.starts_with("P1_")) name.remove_prefix(3);
        if (entry.kind != KeywordKind::CODE && name == keyword.data())
            return InputHotSpot{entry.value, Rect::sized(left, top, right - left, bottom - top)};
    }
    return std::nullopt;
}

} // namespace

const ArtworkCallbacks dorv_artwork_callbacks = {.activate = double_small_screens, .load = open_description};

void artwork_use_device_art(const ImageSlot& image, std::string_view default_name) {
    run.artwork_names.clear();
    if (image_exists(image)) run.artwork_names.push_back(strip_extension(image_basename(image)));
    run.artwork_names.emplace_back(default_name);
}

/// The hot spots are a list as long as the file has lines for them, with no capacity from the caller and no end record,
/// and lines are read whole, where they would be cut at 1000 characters.
InputScreenPicture artwork_get_inputscreen_customizations(InputScreen screen) {
    const std::string name = screen == InputScreen::CONTROLLER ? "ctrlr" : "keyboard";
    InputScreenPicture result;
    if (const FilePtr file = kalp_fopen(run.driver->name, name + ".png", FT_ARTWORK, FileMode::READ, PNG_LONGEST_FILE))
        png_read_file(*file, result.picture);

    // The hot spots are read to the file's end, and so are held to the length of an artwork description, where a file
    // of gigabytes would be read through at every start.
    const std::string spots = name + ".ini";
    FilePtr file = kalp_fopen(run.driver->name, spots, FT_ARTWORK, FileMode::READ, ARTWORK_LONGEST_DESCRIPTION);
    if (file && !kalp_fwithin(*file, ARTWORK_LONGEST_DESCRIPTION, "artwork file " + (run.driver->name + ('/' + spots))))
        file.reset();
    for (std::string line; file && kalp_fgets(*file, line);)
        if (const auto spot = parse_hot_spot(line.substr(0, line.find("//")))) result.hot_spots.push_back(*spot);
    return result;
}
