// Zip archives: every member is listed and unpacked, and one is read in pieces as far as each read reaches.
#include "fuzz.h"

#include "files/file.h"
#include "files/zip.h"
#include "support/scratch.h"

#include <array>

std::vector<std::vector<u8>> fuzz_seeds() {
    const ScratchFolder scratch;
    write_file("stored", "abc");
    write_file("folder/deflated", std::string(300, 'x'));
    shell("zip -X seed.zip stored folder/deflated");
    return {read_file("seed.zip")};
}

void fuzz_one(std::span<const u8> input) {
    static const ScratchFolder scratch;
    const std::string path = scratch.path() + "/input.zip";
    write_file(path, input);
    gUnzipQuiet = true;
    if (const auto zip = openzip(FT_NONE, 0, path)) {
        std::vector<u8> data;
        while (const auto entry = readzip(*zip)) readuncompresszip(*zip, *entry, data);
    }
    load_zipped_file(FT_NONE, 0, path, "deflated");
    if (const FilePtr file = kalp_fopen("", path + "/deflated", FT_SOFTWARE)) {
        std::array<u8, 64> piece{};
        kalp_fread_at(*file, 250, piece);
        kalp_fread_at(*file, 0, piece);
        kalp_fgetc(*file);
        kalp_fheld(*file, 100);
        kalp_fread_all(*file, 1 << 20);
        kalp_fhash(*file);
        kalp_fread_failure(*file);
    }
    unzip_cache_clear();
}
