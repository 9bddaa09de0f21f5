// The guest programs that `hoxel_guest` builds.
#include "support/guests.h"

#include <fstream>
#include <iterator>

std::string guest_path(const std::string& name) { return HOXEL_GUESTS_DIR "/" + name + ".bin"; }

std::vector<u8> read_guest(const std::string& name) {
    std::ifstream file(guest_path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}
