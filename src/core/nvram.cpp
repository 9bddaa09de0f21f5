// Battery-backed memory for machines that have just one block of it.
#include "core/nvram.h"

#include "files/file.h"

#include <algorithm>
#include <cstdio>

namespace {

void transfer(FileHandle* file, bool saving, u8 fill) {
    if (saving) {
        kalp_fwrite(*file, generic_nvram);
        return;
    }
    std::ranges::fill(generic_nvram, fill);
    if (!file) return;
    if (const u64 size = kalp_fsize(*file); size != generic_nvram.size()) {
        // The rest would be lost when the memory is next saved.
        const std::optional<std::string> copy = kalp_fbackup(*file);
        std::fprintf(stderr, "warning: the battery file holds %llu bytes, where the memory it fills has %zu; %s%s\n",
                     static_cast<unsigned long long>(size), generic_nvram.size(),
                     copy ? "the file is kept as it was in " : "no copy of it could be kept",
                     copy ? copy->c_str() : "");
    }
    kalp_fread(*file, generic_nvram);
}

} // namespace

void nvram_handler_generic_0fill(FileHandle* file, bool saving) { transfer(file, saving, 0x00); }
void nvram_handler_generic_1fill(FileHandle* file, bool saving) { transfer(file, saving, 0xFF); }
