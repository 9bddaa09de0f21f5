// The guest programs that `hoxel_guest` builds.
#include "support/guests.h"

#include "base/text.h"
#include "support/scratch.h"
#include "support/skip_reason.h"

std::string guest_path(const std::string& name) { return HOXEL_GUESTS_DIR "/" + name + ".bin"; }

std::vector<u8> read_guest(const std::string& name) {
    std::vector<u8> image = read_file(guest_path(name));
    if (!image.empty()) return image;
    // The build leaves the name of a tool that it did not find beside the image.
    const std::string tool(trim(read_text_file(HOXEL_GUESTS_DIR "/" + name + ".missing")));
    note_missing(tool.empty() ? strprintf("the guest program %s is not built: build its target guest_%s", name.c_str(),
                                          name.c_str())
                              : strprintf("the guest program %s needs %s, which is not installed: "
                                          "scripts/install-packages test, then cmake --preset default again",
                                          name.c_str(), tool.c_str()));
    return image;
}
