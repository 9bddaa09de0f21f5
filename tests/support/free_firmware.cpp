// The free firmware that lies beside the project.
#include "support/free_firmware.h"

#include <fstream>
#include <iterator>

std::vector<u8> read_free_firmware(const std::string& path) {
    std::ifstream file(HOXEL_FIRMWARE_DIR "/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}
