// Screen snapshots.
#include "video/snapshot.h"

#include "base/text.h"
#include "core/machine.h"
#include "core/message.h"
#include "files/file.h"
#include "video/artwork.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/png.h"
#include "video/screen.h"

#include <cstdio>
#include <utility>

namespace {

/// A copy of `area`, stretched so that its pixels are about square.
Bitmap cut_out(const Bitmap& bitmap, const Rect& area) {
    const u32 flags = Machine->description->video_flags;
    int scale_x = flags & VIDEO_PIXEL_ASPECT_RATIO_2_1 ? 2 : 1;
    int scale_y = flags & VIDEO_PIXEL_ASPECT_RATIO_1_2 ? 2 : 1;
    if (Machine->driver->flags & ORIENTATION_SWAP_XY) std::swap(scale_x, scale_y);

    Bitmap copy(area.width() * scale_x, area.height() * scale_y, bitmap.depth());
    for (int y = 0; y < copy.height(); ++y) {
        for (int x = 0; x < copy.width(); ++x) {
            plot_pixel(copy, x, y, read_pixel(bitmap, area.min_x + x / scale_x, area.min_y + y / scale_y));
        }
    }
    return copy;
}

} // namespace

bool save_screen_snapshot_as(FileHandle& file, const Bitmap& bitmap) {
    screen_claim(bitmap);
    const RgbComponents own_components = direct_rgb_components;
    const Bitmap* picture = &bitmap;
    Rect area = Machine->display_area;
    artwork_override_screenshot_params(picture, area, direct_rgb_components);
    const std::unique_ptr<Bitmap> turned = osd_override_snapshot(*picture, area);
    if (turned) picture = turned.get();

    const bool is_vector = Machine->description->video_flags & VIDEO_TYPE_VECTOR;
    const bool written = is_vector ? png_write_bitmap(file, *picture) : png_write_bitmap(file, cut_out(*picture, area));
    direct_rgb_components = own_components;
    return written;
}

void (*snapshot_name_chosen)(const std::string& name) = [](const std::string&) {};

bool save_screen_snapshot(const Bitmap& bitmap) {
    const std::string system{Machine->driver->name};
    std::string name = system.substr(0, 8);
    // A picture is meant to be written straight into the file of its name. Here it is made whole in memory and written
    // under a hidden name beside its own, which it is given only once it is all there: a run that is killed as it
    // writes then leaves no part of a picture under a name, which the next picture would pass over and which would be
    // kept for good. The hidden file that such a run leaves is removed by the next picture in that folder.
    FileHandle picture = {.kind = FILE_BUFFER};
    const bool made = save_screen_snapshot_as(picture, bitmap);
    // Another run that keeps its pictures in the same folder may take the free name first, as a picture or as a link,
    // before this one is opened or before it is given the name: the next free one is taken then. A name that cannot
    // be made for another reason is a picture lost.
    constexpr int MOST_TRIES = 1000;
    bool try_another = made;
    for (int tries = 0; try_another && tries < MOST_TRIES; ++tries) {
        while (kalp_faccess(name, FT_SNAPSHOT)) name = strprintf("%.4s%04d", system.c_str(), snapno++);
        FilePtr file = kalp_fopen("", name, FT_SNAPSHOT, FileMode::WRITE);
        if (!file && kalp_faccess(name, FT_SNAPSHOT)) continue;
        if (file) {
            kalp_fwrite(*file, picture.data);
            snapshot_name_chosen(name);
        }
        if (kalp_fcommit_new(std::move(file), try_another)) return true;
    }
    // A failure of the host's is counted as it comes; the others here.
    const bool host_failed = made && !try_another;
    if (!host_failed) kalp_count_failed_write();
    const std::string reason = host_failed ? kalp_save_failure() : "";
    // The picture is lost, which is told as a lost state is, and on standard error too, as the message goes by.
    const char* separator = reason.empty() ? "" : ": ";
    usrintf_showmessage("Error: Failed to save snapshot%s%s", separator, reason.c_str());
    std::fprintf(stderr, "error: the snapshot %s.png could not be saved%s%s\n", name.c_str(), separator,
                 reason.c_str());
    return false;
}
