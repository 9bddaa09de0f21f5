// What mounting reads: a plain or zipped cartridge, a hard disk, the software database and a hot-spot list.
#include "fuzz.h"

#include "media/cartslot.h"
#include "media/crc_file.h"
#include "media/device_artwork.h"
#include "media/harddisk.h"
#include "support/media_bench.h"

namespace {

// Gives the same bytes to four readers: the cartridge slot, the hard disk slot, the software
// database and the hot-spot list. The two text files are written before anything is mounted. A
// refused mount stops nothing but the long name lookup, so each input still reaches the later
// readers.
void declare_devices(DeviceConfigBlock& config) {
    constexpr CartridgeLayout LAYOUT = {REGION_USER1, 16, 0, 1000, CARTRIDGE_MIRROR | CARTRIDGE_16BIT};
    config.add(cartslot_specify({.load = cartslot_loader<LAYOUT>}));
    config.add(dorv_hd_specify(1));
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    const ScratchFolder folder;
    write_file("game.bin", "ROM!");
    shell("zip game.zip game.bin");
    // One text serves both parsers: the bracketed section and its lists for the database, the
    // BUTTON1 line for the hot spots.
    write_file("text", "[bench]\n00000000=A\\101|b|1980|c|d\nlist.0=01 02\nlist.2=03\nBUTTON1 (1,2)-(3,4) // fire\n");
    return {read_file("game.zip"), read_file("text")};
}

void fuzz_one(std::span<const u8> input) {
    MediaBench bench(declare_devices, [](MachineDescription&) { new_memory_region(REGION_USER1, 1016); });
    write_file("bench.crc", input);
    write_file("bench/ctrlr.ini", input);
    if (bench.mount(cartridge_slot(), "game.bin", input)) image_longname(cartridge_slot());
    bench.mount(harddisk_slot(), "disk.hd", input);
    if (auto database = crcfile_open("bench", "bench", FT_CRC)) crcfile_load_numbers(*database, "bench", 0, "list");
    artwork_get_inputscreen_customizations(InputScreen::CONTROLLER);
}
