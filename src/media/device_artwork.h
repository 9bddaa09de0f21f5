// The devices' say in artwork: a cartridge can bring its own overlay.
#pragma once

#include "media/image.h"
#include "video/artwork.h"
#include "video/png.h"

/// For video_open.
extern const ArtworkCallbacks dorv_artwork_callbacks;

/// For this run, looks for artwork named after the image, and then for `default_name`, instead of the system's.
void artwork_use_device_art(const ImageSlot& image, std::string_view default_name);

enum class InputScreen { CONTROLLER, KEYBOARD };

struct InputHotSpot {
    u32 port_type;
    Rect area;
};

/// A picture of a controller or keyboard, and the places on it that stand for inputs.
struct InputScreenPicture {
    PngInfo picture;
    std::vector<InputHotSpot> hot_spots;
};

InputScreenPicture artwork_get_inputscreen_customizations(InputScreen screen);
