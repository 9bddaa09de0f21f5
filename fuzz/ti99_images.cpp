// What the TI-99/4A and the 99/8 mount: cartridges under each name that chooses their kind, sector-dump disks and
// hard disks, loaded into a machine with stand-in firmware.
#include "fuzz.h"

#include "base/text.h"
#include "kept_run.h"
#include "support/disk_image.h"
#include "support/firmware.h"

namespace {

struct Format {
    const char* option;
    const char* file;
};

/// Each is a variant on the 99/4A and another on the 99/8.
constexpr Format formats[] = {
    {"-cart", "./gameg.bin"}, {"-cart", "./gamec.bin"}, {"-cart", "./gamed.bin"}, {"-cart", "./gamem.bin"},
    {"-cart", "./game.brom"}, {"-cart", "./game.bin"},  {"-flop", "./disk.dsk"},  {"-hard", "./disk.hd"},
};

constexpr const char* systems[] = {"ti99_4a", "ti99_8"};

[[maybe_unused]] const bool named = fuzz::name_variants([] {
    std::vector<std::string> names;
    for (const char* system : systems)
        for (const Format& format : formats) names.push_back(std::string(system) + "_" + (format.file + 2));
    for (std::string& name : names) std::ranges::replace(name, '.', '_');
    return names;
}());

/// A hard disk of one track of 16 sectors of 256 bytes, as the HFDC card takes. Without one among the seeds the
/// machine starts afresh for each input, as none that is made at random is a disk.
std::vector<u8> hard_disk() {
    const ScratchFolder folder;
    use_plain_disk_names();
    if (chd_create("disk.hd", 16 * 256, 4096, ChdCompression::NONE) != ChdError::NONE) return {};
    if (const ChdPtr disk = chd_open("disk.hd", true)) {
        const std::string geometry = strprintf(CHD_GEOMETRY_FORMAT, 1, 1, 16, 256) + '\0';
        chd_set_metadata(*disk, CHD_TAG_GEOMETRY, 0, as_bytes(geometry));
    }
    return read_file("disk.hd");
}

} // namespace

static std::vector<std::vector<u8>> marked_seeds() {
    std::vector<u8> grom(1 + 40'960, 0xAA), page(1 + 8192, 0x10);
    grom[0] = 0;
    page[0] = 1;
    std::vector<u8> disk(1 + 92'160, 0xE5);
    disk[0] = 6;
    std::copy_n("\0\0\0\0\0\0\0\0\0\0\x01\x68\x09DSK\0\x28\x01\x01", 20, disk.begin() + 1);
    std::vector<u8> eight_page = page;
    eight_page[0] = 0x82;
    std::vector<u8> hard = hard_disk();
    hard.insert(hard.begin(), 7);
    return {{0, 0xAA, 0x55}, {2, 0x10, 0xFF}, grom, page, disk, eight_page, hard};
}

/// Each seed begins with the number of the variant that it was made for, which is left out: every variant tries all.
std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<std::vector<u8>> seeds = marked_seeds();
    for (std::vector<u8>& seed : seeds) seed.erase(seed.begin());
    return seeds;
}

void fuzz_one(std::span<const u8> input) {
    const Format& format = formats[fuzz::variant % std::size(formats)];
    const char* system = systems[fuzz::variant / std::size(formats)];
    const ScratchFolder folder;
    install_firmware(system, {}); // the loader is what is under test
    write_file(format.file, input);
    kept_run({.arguments = {system, format.option, format.file}, .frames = 1});
}
