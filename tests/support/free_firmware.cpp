// The free firmware that lies beside the project.
#include "support/free_firmware.h"

#include "support/skip_reason.h"

#include <fstream>
#include <iterator>

// Reads a whole file from below HOXEL_FIRMWARE_DIR into memory. A missing file and an empty one
// look alike: for both it notes the reason and returns no bytes.
std::vector<u8> read_free_firmware(const std::string& path) {
    std::ifstream file(HOXEL_FIRMWARE_DIR "/" + path, std::ios::binary);
    std::vector<u8> contents{std::istreambuf_iterator<char>(file), {}};
    if (contents.empty())
        note_missing("the free firmware " + path +
                     " is not in " HOXEL_FIRMWARE_DIR
                     ": cmake -DHOXEL_FIRMWARE_DIR=FOLDER names the folder that holds it");
    return contents;
}
