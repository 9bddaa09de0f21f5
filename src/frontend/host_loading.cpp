// The host's part in loading: it reports each ROM, and leaves images to the program's own file manager.
#include "frontend/streams.h"
#include "host/files.h"

namespace {

int roms_announced = 0;

} // namespace

bool osd_display_loading_rom_message(std::string_view name) {
    if (name.empty()) {
        std::fputs("done\n", stderr_file);
        // The count would go on over every call for as long as the process lives; a process runs one system, whose
        // ROMs load once, so that starting again here changes nothing for a user, and a test that runs several
        // systems in one process sees each numbered from 0.
        roms_announced = 0;
    } else {
        std::fprintf(stderr_file, "loading rom %d: %-12s\n", roms_announced++, std::string(name).c_str());
    }
    std::fflush(stderr_file);
    return true;
}

std::optional<std::string> osd_select_file(ImageSlot*) { return std::nullopt; }

void osd_image_load_status_changed(ImageSlot*, bool) {}

void osd_begin_final_unloading() {}
