// The Lisa 2 and the Macintosh XL with the 68000 drawing its screen through the memory unit and then waiting on the
// keyboard processor's interrupts, while the floppy processor polls its mailbox.
#include "whole_program.h"

#include "support/guests.h"
#include "support/scratch.h"

namespace {

/// The boot ROM of our own, split into its files of high and low bytes, with the screen's size in its job.
std::vector<std::string> install(const std::string& system, const std::string& boot, const std::string& io,
                                 int words_per_line, int lines) {
    std::vector<u8> rom = read_guest("lisa_firmware");
    if (rom.size() != 0x4000) return {system};
    rom[0x3005] = u8(words_per_line);
    rom[0x3006] = u8(lines >> 8);
    rom[0x3007] = u8(lines);
    std::vector<u8> high, low;
    for (std::size_t i = 0; i < rom.size(); i += 2) {
        high.push_back(rom[i]);
        low.push_back(rom[i + 1]);
    }
    const std::string folder = "bios/" + system + "/";
    write_file(folder + boot + ".hi", high);
    write_file(folder + boot + ".lo", low);
    write_file(folder + io, read_guest("lisa_fdc_firmware"));
    write_file(folder + "vidstate.rom", std::vector<u8>(256));
    return {system};
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {
        whole_program("lisa/lisa2", 819'000, [] { return install("lisa2", "booth", "ioa8.rom", 45, 364); }),
        whole_program("lisa/macxl", 830'000, [] { return install("macxl", "boot3a", "io88.rom", 38, 431); }),
    };
}
