// Battery-backed memory for machines that have just one block of it.
#include "core/nvram.h"

#include "files/file.h"

#include <algorithm>

namespace {

void transfer(FileHandle* file, bool saving, u8 fill) {
    if (saving) {
        kalp_fwrite(*file, generic_nvram);
        return;
    }
    std::ranges::fill(generic_nvram, fill);
    if (file) kalp_fread(*file, generic_nvram);
}

} // namespace

void nvram_handler_generic_0fill(FileHandle* file, bool saving) { transfer(file, saving, 0x00); }
void nvram_handler_generic_1fill(FileHandle* file, bool saving) { transfer(file, saving, 0xFF); }
