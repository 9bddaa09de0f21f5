// The artwork layer stands between the emulated screen and the host's display. It places the screen among backdrops,
// overlays and bezels; without any, frames pass through it untouched.
#pragma once

#include "host/display.h"

#include <memory>
#include <string>
#include <string_view>

struct FileHandle;
struct SystemDriver;

/// A description file would be read however long it is. One longer than this, far longer than any that describes
/// pictures, is refused unread with a word, as reading a gigabyte of it would take seconds.
inline constexpr u64 ARTWORK_LONGEST_DESCRIPTION = 16_MiB;

/// Opens the description file of `driver` or of its nearest parent that has one, and leaves `driver` on that record
/// and `name` on the file's name, or null. A file in an archive that is longer than ARTWORK_LONGEST_DESCRIPTION opens
/// empty, with its length as its size.
std::unique_ptr<FileHandle> artwork_load_artwork_file(const SystemDriver*& driver, std::string& name);

struct ArtworkCallbacks {
    /// Asked when there is no artwork: true composes the display all the same, at the resolution in the options.
    bool (*activate)(const DisplayParams& params) = nullptr;
    std::unique_ptr<FileHandle> (*load)(const SystemDriver*& driver, std::string& name) = artwork_load_artwork_file;
};

enum class OverlayShape { RECTANGLE, DISK };

/// A piece of coloured film on the screen. Places are fractions of the screen, or pixels when one of them exceeds 4.
struct BuiltinOverlay {
    OverlayShape shape = OverlayShape::RECTANGLE;
    u32 color = 0;                                  ///< 0xAARRGGBB, where A is the opacity
    float left = 0, top = 0, right = 0, bottom = 0; ///< of a rectangle
    float x = 0, y = 0, radius = 0;                 ///< of a disk
    bool brightest_wins = false;                    ///< does not mix, but replaces those that are more opaque or darker
};

/// Adds overlays to the next display that is created.
void artwork_set_overlay(std::span<const BuiltinOverlay> overlays);

/// Loads the running system's artwork and opens the host's display. `params` become those of that display, and
/// `rgb_components` the layout in which the system is to draw.
bool artwork_create_display(DisplayParams& params, RgbComponents& rgb_components, const ArtworkCallbacks& callbacks);

/// Lets go of the artwork, and closes the host's display if it is open.
void artwork_close_display();

void artwork_update_video_and_audio(DisplayUpdate& update);

/// While artwork is shown, puts the composed picture in the place of the screen or the user interface's bitmap.
void artwork_override_screenshot_params(const Bitmap*& bitmap, Rect& area, RgbComponents& rgb_components);

/// Where the user interface draws. What it draws over artwork lasts one frame.
Bitmap& artwork_get_ui_bitmap();
void artwork_mark_ui_dirty(int min_x, int min_y, int max_x, int max_y);

struct ScreenSize {
    int width, height;
};
ScreenSize artwork_get_screensize();

/// While disabled, the screen is shown on black.
void artwork_enable(bool enable);

/// Shows or hides every piece with this tag.
void artwork_show(std::string_view tag, bool show);
