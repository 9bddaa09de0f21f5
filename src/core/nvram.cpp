// Battery-backed memory for machines that have just one block of it.
#include "core/nvram.h"

#include "files/file.h"

#include <algorithm>
#include <cstdio>

namespace {

// One routine serves both directions for the two public handlers, which differ only in their fill
// byte. Saving needs a file, while loading accepts null.
void transfer(FileHandle* file, bool saving, u8 fill) {
    if (saving) {
        kalp_fwrite(*file, generic_nvram);
        return;
    }
    // Filling comes before reading, so that bytes a short file does not reach, or the whole block
    // without a file, hold the fill.
    std::ranges::fill(generic_nvram, fill);
    if (file) kalp_fread(*file, generic_nvram);
}

} // namespace

void nvram_check_length(FileHandle& file, std::size_t length) {
    const u64 size = kalp_fsize(file);
    if (size == length) return;
    // The copy is tried before the warning, whose text depends on whether it succeeded.
    const std::optional<std::string> copy = kalp_fbackup(file);
    std::fprintf(stderr, "warning: the battery file holds %llu bytes, where the memory it fills has %zu; %s%s\n",
                 static_cast<unsigned long long>(size), length,
                 copy ? "the file is kept as it was in " : "no copy of it could be kept", copy ? copy->c_str() : "");
}

void nvram_handler_generic_0fill(FileHandle* file, bool saving) { transfer(file, saving, 0x00); }
void nvram_handler_generic_1fill(FileHandle* file, bool saving) { transfer(file, saving, 0xFF); }
