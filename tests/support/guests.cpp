// The guest programs that `hoxel_guest` builds.
#include "support/guests.h"

#include "support/scratch.h"

std::string guest_path(const std::string& name) { return HOXEL_GUESTS_DIR "/" + name + ".bin"; }

std::vector<u8> read_guest(const std::string& name) { return read_file(guest_path(name)); }
